#include "platform/plugins/brightness/platform_brightness.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QStyle>

namespace plugins {

PlatformBrightness& PlatformBrightness::instance() {
  static PlatformBrightness* p = new PlatformBrightness;
  return *p;
}

PlatformBrightness::PlatformBrightness() {
  QString env = qEnvironmentVariable("VARNEL_SYSTEM_THEME").toLower();
  if (env == "dark")
    override_ = true;
  else if (env == "light")
    override_ = false;
  system_ = readSystem();
}

bool PlatformBrightness::readSystem() const {
  if (!qApp) return false;
  // The style's own palette is the system's, whatever the application set on top of it.
  QPalette p = QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
  return p.color(QPalette::Window).lightness() < 128;
}

bool PlatformBrightness::isDark() const { return override_.value_or(system_); }

void PlatformBrightness::setOverride(std::optional<bool> dark) {
  bool before = isDark();
  override_ = dark;
  if (before != isDark()) emit changed();
}

void PlatformBrightness::startObserving() {
  if (observing_ || !qApp) return;
  observing_ = true;
  qApp->installEventFilter(this);
}

bool PlatformBrightness::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ThemeChange) {
    bool before = isDark();
    system_ = readSystem();
    if (before != isDark()) emit changed();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace plugins
