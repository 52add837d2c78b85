// Light or dark: the user's stored choice, and in system mode the operating system's brightness.
#pragma once

#include <QCoroTask>
#include <QObject>

#include "app/data/config/app_themes.h"
#include "platform/reactive/rx.h"

enum class AppThemeMode { system, light, dark };

class ThemeService : public QObject {
  Q_OBJECT
 public:
  ThemeService();
  reactive::Rx<AppThemeMode> themeMode{AppThemeMode::system};
  reactive::Rx<bool>& isDarkMode();

  QCoro::Task<ThemeService*> init();
  void setThemeMode(AppThemeMode mode);
  void didChangePlatformBrightness();
  // light or dark, never system
  AppThemeMode appliedTheme() const;

 signals:
  // The theme was applied: every screen redraws with the new colours.
  void themeApplied(bool dark);

 private:
  QCoro::Task<> _loadThemeFromStore();
  void _applyTheme();
  std::unique_ptr<reactive::Rx<bool>> isDark_;
};

// The registered ThemeService; registers a new one permanently when none is.
ThemeService* themeService();
// The palette of the applied theme: every colour a screen shows comes from its named entries.
const AppTheme& appTheme();
