#include "platform/plugins/brightness/platform_brightness.h"

namespace plugins {

PlatformBrightness& PlatformBrightness::instance() {
  // Lives for the whole run, like the application it reports to.
  static PlatformBrightness* p = new PlatformBrightness;
  return *p;
}

void PlatformBrightness::ensureSource() const {
  if (source_) return;
  source_ = createSystemColorScheme();
  connect(source_.get(), &SystemColorScheme::changed, this, &PlatformBrightness::changed);
}

bool PlatformBrightness::isDark() const {
  ensureSource();
  return source_->prefersDark();
}

SystemColorScheme* PlatformBrightness::source() const {
  ensureSource();
  return source_.get();
}

void PlatformBrightness::setSource(std::unique_ptr<SystemColorScheme> source) {
  const bool before = source_ && source_->prefersDark();
  source_ = std::move(source);
  started_ = false;
  if (!source_) return;
  connect(source_.get(), &SystemColorScheme::changed, this, &PlatformBrightness::changed);
  if (before != source_->prefersDark()) emit changed();
}

QCoro::Task<> PlatformBrightness::startObserving() {
  ensureSource();
  if (started_) co_return;
  started_ = true;
  // A first reading that differs from light comes through the source's changed signal.
  co_await source_->start();
}

}  // namespace plugins
