// What the tests that switch the theme read off a screen: the applied look, a pixel of the screen
// as it is drawn, the style sheets it and its children carry.
#pragma once

#include <QPoint>
#include <QRgb>
#include <QString>

#include "app/data/config/app_themes.h"

class QWidget;

namespace testing {

// Applies the dark or the light look, as the settings' switch does, and returns its entries.
const AppTheme& applyTheme(bool dark);
// The colour `w` draws at `at` now; a negative coordinate counts from the right or bottom edge
// (-1 is the last column or row).
QRgb pixelOf(QWidget* w, QPoint at);
// The style sheets of `w` and of every widget under it, one after the other.
QString styleSheetsUnder(const QWidget* w);

}  // namespace testing
