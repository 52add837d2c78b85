// Light or dark for views that pick their colours themselves, and following theme changes.
#pragma once

#include <QColor>
#include <functional>

class QObject;

// The applied theme is dark.
bool isDarkTheme();
// `dark` in the dark theme, `light` in the light one.
inline QColor themed(const QColor& dark, const QColor& light) { return isDarkTheme() ? dark : light; }
// Calls `apply` every time a theme is applied, while `context` lives.
void followTheme(QObject* context, std::function<void()> apply);
