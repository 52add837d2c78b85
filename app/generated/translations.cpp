/*
 * Builds the translation maps for three locales from one shared table and hands them to the
 * AppTranslations instance found in Deps. The locales differ only in the text of `home_view`.
 */
#include "app/generated/translations.h"

#include "platform/reactive/deps.h"

namespace {
// A key added here appears in every locale with the same English text; a text that varies by
// locale has to become a parameter, as `homeView` is.
QMap<QString, QString> common(const QString& homeView) {
  return {{"buttons_login", "Login"},
          {"buttons_sign_in", "Sign-in"},
          {"buttons_logout", "Logout"},
          {"buttons_sign_in_fb", "Sign-in with Facebook"},
          {"buttons_sign_in_google", "Sign-in with Google"},
          {"buttons_sign_in_apple", "Sign-in with Apple"},
          {"snackbar_login_error", "Login error"},
          {"home_view", homeView},
          {"settings_system", "System"},
          {"settings_light", "Light"},
          {"settings_dark", "Dark"},
          {"settings_theme", "Theme"}};
}
}  // namespace

reactive::Translations::Map AppTranslation::translations() {
  return {{"en_UK", common("HomeView is working in en_UK")},
          {"en_US", common("HomeView is working")},
          {"hi_IN", common("HomeView test text")}};
}

void TranslationApi::loadTranslations() {
  reactive::Deps::find<AppTranslations>()->setKeys(AppTranslation::translations());
}
