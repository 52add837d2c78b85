/*
 * Supplies the terms and conditions as HTML for the page class that the privacy policy also uses,
 * so scrolling, colours and link handling come from there. The brand and the support address are
 * the only variable parts; the wording itself is fixed in the literal below.
 */
#include "app/modules/settings/profile/terms/terms_screen.h"

#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"

// The finished text is handed to the base constructor, which keeps it for later theme changes;
// document() is not called again by this screen.
TermsScreen::TermsScreen(QWidget* parent) : LegalDocumentPage(QStringLiteral("Terms"), document(), parent) {}

// Being static, it can be called without a screen, and also while the base class is not yet
// constructed.
QString TermsScreen::document() {
  // Escaped because the brand lands between tags: a "<" in it would otherwise start a tag and
  // swallow the text that follows.
  const QString brand = EnvConfig::appName().toHtmlEscaped();
  const QString mail = AppSettings::supportEmail().toHtmlEscaped();
  return QStringLiteral(
             "<section class=\"terms\"><div class=\"container\"><div class=\"content\">"
             "<h1>Terms and Conditions</h1>"
             "<p>Welcome to %1. By using our site you accept these terms. If you do not agree with them, please "
             "stop using the site.</p>"
             "<h3>Acceptance of Terms</h3>"
             "<p>Using the site after these terms were published means you accept them. You agree not to:</p>"
             "<ul><li>try to reach parts of the site or its systems without permission;</li>"
             "<li>disrupt the site with malicious code, bots or similar means;</li>"
             "<li>knowingly give false information;</li>"
             "<li>copy our content without permission.</li></ul>"
             "<p>Violations may lead to the suspension or closing of your account and to further steps where the "
             "law allows them.</p>"
             "<h3>Intellectual Property</h3>"
             "<p>The content of the site belongs to %1 or its partners. You may use it for personal or educational "
             "purposes only.</p>"
             "<h3>Content Accuracy</h3>"
             "<p>We do our best, but we cannot guarantee that everything on the site is accurate. The site is no "
             "replacement for professional advice; you use it at your own risk.</p>"
             "<h3>Third-Party Links</h3>"
             "<p>Sites we link to have their own terms. %1 does not control them.</p>"
             "<h3>Limitation of Liability</h3>"
             "<p>%1 is not liable for damages arising from the use of the site, including outages, misread AI "
             "answers, and lost data, productivity or revenue.</p>"
             "<h3>User Contributions</h3>"
             "<p>By submitting content you grant us a licence to use it. You confirm that you have the right to "
             "share it and that it breaks no law. We may moderate or remove contributions.</p>"
             "<h3>Privacy Policy</h3>"
             "<p>Your use of the site is also subject to our privacy policy.</p>"
             "<h3>Changes to These Terms</h3>"
             "<p>We may change these terms. Changes take effect when they are published on this page.</p>"
             "<h3>Governing Law</h3>"
             "<p>These terms are governed by the law of the jurisdiction in which %1 operates.</p>"
             "<h3>Contact Us</h3>"
             "<p>Questions about these terms? Ask us:</p>"
             "<p>Email: <a href=\"mailto:%2\">%2</a></p>"
             "<p>We want %1 to be a place you can rely on, and we are always glad to hear from you.</p>"
             "<p><em>Thanks for being here \u2014 we\u2019re glad to be part of your journey.</em></p>"
             "</div></div></section>")
      .arg(brand, mail);
}
