#include "app/modules/chat/controllers/frame_throttle.h"

FrameThrottle::FrameThrottle(int intervalMs, std::function<void()> onPublish)
    : intervalMs_(intervalMs), publish_(std::move(onPublish)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { publish(); });
}

void FrameThrottle::request() {
  if (!sincePublish_.isValid() || sincePublish_.elapsed() >= intervalMs_) {
    publish();
    return;
  }
  pending_ = true;
  if (!timer_.isActive()) timer_.start(int(intervalMs_ - sincePublish_.elapsed()));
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
