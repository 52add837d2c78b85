// Fixed texts of the settings' profile pages: the consent lines of the contact form, with the web
// site domain joined in.
#pragma once

#include <QString>

struct SettingsConstants {
  static const QString& checkBox1();
  static const QString& checkBox2();
  static const QString& contactUSString1();
};
