/*
 * Switches the look through the shared theme service, then reads widgets back as drawn or styled.
 */
#include "tests/support/theme_check.h"

#include <QImage>
#include <QWidget>

#include "app/data/config/app_themes.h"
#include "app/data/config/theme_service.h"

namespace testing {

const AppTheme& applyTheme(bool dark) {
  themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
  return AppThemes::of(dark);
}

QRgb pixelOf(QWidget* w, QPoint at) {
  // The image is in device pixels: at a pixel ratio of 2, a widget 100 wide gives columns 0 to
  // 199, and -1 reads 199.
  const QImage shot = w->grab().toImage();
  const int x = at.x() < 0 ? shot.width() + at.x() : at.x();
  const int y = at.y() < 0 ? shot.height() + at.y() : at.y();
  return shot.pixelColor(x, y).rgb();
}

QString styleSheetsUnder(const QWidget* w) {
  QString sheets = w->styleSheet();
  for (const QWidget* child : w->findChildren<QWidget*>()) sheets += child->styleSheet();
  return sheets;
}

}  // namespace testing
