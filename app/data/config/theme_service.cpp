/*
 * Keeps the chosen theme mode, works out whether the dark or the light look applies, and puts that
 * look on the application. Start-up, a user's choice and a change of the system's brightness all
 * end in the same apply step, which updates the observable dark flag that colour lookups read.
 */
#include "app/data/config/theme_service.h"

#include <QApplication>
#include <QWidget>

#include "app/data/config/app_themes.h"
#include "app/data/local/store/local_store.h"
#include "platform/plugins/brightness/platform_brightness.h"
#include "platform/reactive/deps.h"

ThemeService::ThemeService() = default;

reactive::Rx<bool>& ThemeService::isDarkMode() {
  if (!isDark_) isDark_ = std::make_unique<reactive::Rx<bool>>(appliedTheme() == AppThemeMode::dark);
  return *isDark_;
}

QCoro::Task<ThemeService*> ThemeService::init() {
  auto& brightness = plugins::PlatformBrightness::instance();
  // Connected before observing starts, so a change reported during the wait is not missed; the
  // unique connection keeps a repeated init from applying twice.
  connect(&brightness, &plugins::PlatformBrightness::changed, this, &ThemeService::didChangePlatformBrightness,
          Qt::UniqueConnection);
  co_await brightness.startObserving();
  co_await _loadThemeFromStore();
  co_return this;
}

QCoro::Task<> ThemeService::_loadThemeFromStore() {
  int stored = LocalStore::themeMode()().value_or(0);
  // Values outside 0 to 2 were never written by the client; they read as the system choice.
  themeMode.set(stored == 1 ? AppThemeMode::light : stored == 2 ? AppThemeMode::dark : AppThemeMode::system);
  _applyTheme();
  co_return;
}

void ThemeService::setThemeMode(AppThemeMode mode) {
  themeMode.set(mode);
  // The enum's order is the stored format: system 0, light 1, dark 2, as the loader reads it back.
  LocalStore::themeMode()(int(mode));
  _applyTheme();
}

void ThemeService::didChangePlatformBrightness() {
  if (themeMode.value() == AppThemeMode::system) _applyTheme();
}

AppThemeMode ThemeService::appliedTheme() const {
  if (themeMode.value() != AppThemeMode::system) return themeMode.value();
  return plugins::PlatformBrightness::instance().isDark() ? AppThemeMode::dark : AppThemeMode::light;
}

void ThemeService::_applyTheme() {
  const bool dark = appliedTheme() == AppThemeMode::dark;
  const AppTheme& theme = dark ? AppThemes::darkTheme() : AppThemes::lightTheme();
  // Palette and style sheet need a widget application; under a plain core application only the
  // observable state changes.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
  }
  themeMode.refresh();
  // Set before the signal, so that slots calling appTheme() already get the new look.
  isDarkMode().set(dark);
  emit themeApplied(dark);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    for (QWidget* w : QApplication::topLevelWidgets()) w->update();
}

ThemeService* themeService() {
  if (auto* s = reactive::Deps::tryFind<ThemeService>()) return s;
  return reactive::Deps::put(new ThemeService, {}, true);
}

const AppTheme& appTheme() {
  return themeService()->isDarkMode().value() ? AppThemes::darkTheme() : AppThemes::lightTheme();
}
