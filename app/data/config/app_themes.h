// The two looks of the application: palettes, colours and the style sheet that carries the
// per-control settings (buttons, menus, fields).
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

struct AppTheme {
  bool dark = false;
  QString fontFamily;
  QColor pageBackground, appBarBackground, appBarIcons;
  QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface;
  QColor fabBackground, menuHover, snackBarBackground, snackBarAction, icons;
  QColor popupBackground, textColor, plainButtonText, textButtonForeground;
  QColor raisedBackground, raisedForeground, raisedDisabled, unselectedControl;
  QColor inputBorder, inputEnabled, inputFocused, inputError, prefixText;
  int popupRadius = 12, plainButtonRadius = 8, raisedRadius = 100, inputRadius = 8;

  QPalette palette() const;
  QString styleSheet() const;
};

class AppThemes {
 public:
  static const AppTheme& lightTheme();
  static const AppTheme& darkTheme();
};
