// How a widget follows the theme: it takes its colours from the named entries of appTheme() and
// re-applies them in a followTheme() callback. Nothing else listens to the theme service.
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
