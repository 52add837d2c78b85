// How a widget follows the theme: it takes its colours from the named entries of appTheme() and
// re-applies them in a followTheme() callback, to itself and to the child widgets it coloured
// (their style sheets, label and button colours). Colours read in paintEvent need nothing more:
// the theme service repaints every window. Nothing else listens to the theme service.
#pragma once

#include <QColor>
#include <functional>

#include "app/data/config/theme_service.h"

class QObject;

// The applied theme is dark.
bool isDarkTheme();
// The look applied now: appTheme() under its older name.
inline const AppTheme& currentTheme() { return appTheme(); }
// `dark` in the dark theme, `light` in the light one.
inline QColor themed(const QColor& dark, const QColor& light) { return isDarkTheme() ? dark : light; }
// Calls `apply` every time a theme is applied, while `context` lives.
void followTheme(QObject* context, std::function<void()> apply);
