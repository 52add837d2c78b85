/*
 * Supplies the privacy policy as HTML and leaves showing it, theming it and opening its links to
 * LegalDocumentPage. The text is put together once, when the screen is constructed, so a later
 * change of the app name or support address shows only on a new screen.
 */
#include "app/modules/settings/profile/privacy/privacy_screen.h"

#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"

// document() runs before the base class exists, which works because it is static and touches no
// member.
PrivacyScreen::PrivacyScreen(QWidget* parent) : LegalDocumentPage(QStringLiteral("Privacy"), document(), parent) {}

QString PrivacyScreen::document() {
  // Both values go into markup, so they are escaped first: a name such as "A & B" becomes "A &amp;
  // B" and is shown as written.
  const QString brand = EnvConfig::appName().toHtmlEscaped();
  // The address also stands inside a quoted href; escaping turns a double quote into an entity, so
  // it cannot end the attribute early.
  const QString mail = AppSettings::supportEmail().toHtmlEscaped();
  // The adjacent literals are joined with nothing between them, so a line that breaks inside a
  // sentence must keep its trailing space. %1 is the brand and %2 the address, which appears both
  // as the link target and as its visible text. The class names do not change the look, since the
  // page's style sheet has a rule for links only. A percent sign directly followed by a digit
  // would be read as a place marker, so avoid that in new text.
  return QStringLiteral(
             "<section class=\"privacy\"><div class=\"container\"><div class=\"content\">"
             "<h1>Privacy Policy</h1>"
             "<p>At %1, we care about the people who use our product and about their data. This policy explains "
             "what we collect, why we collect it and what we do with it. By using our site you accept this "
             "policy.</p>"
             "<h3>Information We Collect</h3>"
             "<p>We collect what you give us, such as your name and e-mail address when you sign up, your contact "
             "details when you ask for support, and the feedback and messages you send us.</p>"
             "<p>We also gather some information automatically: the pages you visit, the time you spend on them, "
             "your device and browser, and your general location. Both kinds of information help us improve the "
             "site.</p>"
             "<h3>How We Use Your Information?</h3>"
             "<ul><li>To run the site and keep it working.</li><li>To personalise what you see.</li>"
             "<li>To handle your account.</li><li>To answer your questions.</li>"
             "<li>To send occasional updates, if you agreed to receive them.</li></ul>"
             "<p>We do not sell your data. Our partners receive it only where they need it to run the site.</p>"
             "<h3>Third-Party Services</h3>"
             "<p>Outside services such as hosting, e-mail delivery and analytics receive only the information "
             "they need for their task, anonymised wherever possible.</p>"
             "<h3>Information Security</h3>"
             "<p>We protect your data with encryption, secure servers and up-to-date software. Please help us by "
             "choosing a strong password and keeping it to yourself.</p>"
             "<h3>Your Rights</h3>"
             "<ul><li>See the data we hold about you.</li><li>Change or delete your data.</li>"
             "<li>Unsubscribe from our e-mails.</li><li>Close your account.</li></ul>"
             "<h3>Links to External Sites</h3>"
             "<p>Our site links to other sites. Their own privacy policies apply there.</p>"
             "<h3>Changes to This Privacy Policy</h3>"
             "<p>When this policy changes, the changes appear on this page. Using the site after a change means "
             "you accept it.</p>"
             "<h3>Get in Touch With Us</h3>"
             "<p>Questions about your privacy or this policy? Write to us:</p>"
             "<p>Email: <a href=\"mailto:%2\">%2</a></p>"
             "<p>At %1, your trust matters to us, and we work every day to keep your information safe.</p>"
             "<p><em>Thanks for being here.</em></p>"
             "</div></div></section>")
      .arg(brand, mail);
}
