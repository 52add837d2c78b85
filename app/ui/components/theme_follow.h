// Light or dark for views that pick their colours themselves, and following theme changes.
#pragma once

#include <QColor>
#include <functional>

class QObject;
struct AppTheme;

// The applied theme is dark.
bool isDarkTheme();
// The look applied now.
const AppTheme& currentTheme();
// `dark` in the dark theme, `light` in the light one.
inline QColor themed(const QColor& dark, const QColor& light) { return isDarkTheme() ? dark : light; }
// Calls `apply` every time a theme is applied, while `context` lives.
void followTheme(QObject* context, std::function<void()> apply);
