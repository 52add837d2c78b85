/*
 * Small helpers that build fixed-size spacer widgets and format integers; the spacers come back
 * without a parent, so the caller has to place them in one.
 */
#include "app/utils/int_ext.h"

#include <QLocale>
#include <cmath>

namespace NumExt {

QWidget* horizontalSpace(int width) {
  auto* w = new QWidget;
  w->setFixedWidth(width);
  w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
  return w;
}

QWidget* verticalSpace(int height) {
  auto* w = new QWidget;
  w->setFixedHeight(height);
  w->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  return w;
}

QString toSmartDollarString(qint64 value) {
  double dollars = double(value) / 1000.0;
  if (value % 1000 == 0) return QStringLiteral("$") + QString::number(value / 1000);
  // Rounds to cents: 1234 gives "$1.23", and 1999 gives "$2.00" although it is not a whole amount.
  return QStringLiteral("$") + QString::number(dollars, 'f', 2);
}

QString inIndianFormat(qint64 value) {
  QLocale en(QLocale::English, QLocale::UnitedStates);
  return en.toString(value);
}

}  // namespace NumExt
