#include "app/modules/chat/controllers/frame_throttle.h"

#include <algorithm>

FrameThrottle::FrameThrottle(int intervalMs, std::function<void()> onPublish)
    : intervalMs_(intervalMs), publish_(std::move(onPublish)) {
  timer_.setObjectName(QStringLiteral("framePublish"));
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { publish(); });
}

void FrameThrottle::request() {
  pending_ = true;
  if (timer_.isActive()) return;
  const qint64 since = sincePublish_.isValid() ? sincePublish_.elapsed() : intervalMs_;
  timer_.start(int(std::max<qint64>(0, intervalMs_ - since)));
}

void FrameThrottle::flush() {
  if (pending_) publish();
}

void FrameThrottle::cancel() {
  timer_.stop();
  pending_ = false;
}

void FrameThrottle::publish() {
  timer_.stop();
  pending_ = false;
  sincePublish_.start();
  publish_();
}
