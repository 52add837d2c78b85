/*
 * Joins the web site domain into the consent texts of the contact form. Each text is built at its
 * first call and handed out by reference for the rest of the run, so a domain setting changed
 * after that does not show in it.
 */
#include "app/data/config/settings_constants.h"

#include "app/data/config/env_config.h"

const QString& SettingsConstants::checkBox1() {
  static const QString text = QStringLiteral("I agree to receive other communications from ") + EnvConfig::extension();
  return text;
}

const QString& SettingsConstants::checkBox2() {
  static const QString text = QStringLiteral("I agree to allow ") + EnvConfig::extension() +
                              QStringLiteral(" to store and process my personal data.*");
  return text;
}

const QString& SettingsConstants::contactUSString1() {
  // The domain opens this sentence, so the literal after it starts with a space.
  static const QString text =
      EnvConfig::extension() +
      QStringLiteral(
          " is committed to protecting and respecting your privacy, and we'll only use your personal information "
          "to administer your account and to provide the products and services you requested from us. From time "
          "to time, we would like to contact you about our products and services, as well as other content that "
          "may be of interest to you. If you consent to us contacting you for this purpose, please tick below to "
          "say how you would like us to contact you:");
  return text;
}
