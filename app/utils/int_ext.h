// Integer helpers of the screens.
#pragma once

#include <QString>
#include <QWidget>

namespace NumExt {
// An empty box that many logical pixels wide (no height) / high (no width).
QWidget* horizontalSpace(int width);
QWidget* verticalSpace(int height);
// Thousandths of a dollar as a dollar amount: 2000 -> "$2", 1500 -> "$1.50".
QString toSmartDollarString(qint64 value);
// Thousands grouped with commas: 1234567 -> "1,234,567".
QString inIndianFormat(qint64 value);
}  // namespace NumExt
