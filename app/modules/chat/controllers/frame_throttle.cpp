#include "app/modules/chat/controllers/frame_throttle.h"

#include "app/utils/frame_clock.h"

namespace {
// Frames come about a frame apart, give or take: a publication is due in the first frame that is
// less than half a frame short of the interval.
constexpr int kSlackMs = FrameClock::kFrameMs / 2;
}  // namespace

FrameThrottle::FrameThrottle(int intervalMs, std::function<void()> onPublish)
    : intervalMs_(intervalMs), publish_(std::move(onPublish)) {
  owner_.setObjectName(QStringLiteral("framePublish"));
}

FrameThrottle::~FrameThrottle() { FrameClock::instance().cancel(&owner_, FrameClock::Phase::publish); }

void FrameThrottle::request() {
  pending_ = true;
  FrameClock::instance().request(&owner_, FrameClock::Phase::publish, [this] { onFrame(); });
}

void FrameThrottle::onFrame() {
  if (!pending_) return;
  if (sincePublish_.isValid() && sincePublish_.elapsed() < intervalMs_ - kSlackMs) {
    request();  // the next frame
    return;
  }
  publish();
}

void FrameThrottle::flush() {
  if (pending_) publish();
}

void FrameThrottle::cancel() {
  FrameClock::instance().cancel(&owner_, FrameClock::Phase::publish);
  pending_ = false;
}

void FrameThrottle::publish() {
  cancel();
  sincePublish_.start();
  publish_();
}
