// Publishes a growing value at most once per interval, in the publishing phase of a frame (the
// frame clock's, app/utils/frame_clock.h): in the first frame at least an interval after the last
// publication, with whatever is newest then. A publication is never made inside the call that asks
// for it, so what the value costs to show is part of a frame, not added to the work that changed
// it (a batch of streamed lines), and everything it leads to on screen is shown in that frame.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class FrameThrottle {
 public:
  FrameThrottle(int intervalMs, std::function<void()> onPublish);
  ~FrameThrottle();
  FrameThrottle(const FrameThrottle&) = delete;
  FrameThrottle& operator=(const FrameThrottle&) = delete;

  // The value changed: publish in a coming frame.
  void request();
  // Publishes now when a publication is pending.
  void flush();
  // Drops a pending publication (the value was published some other way).
  void cancel();
  bool isPending() const { return pending_; }

 private:
  void onFrame();
  void publish();

  int intervalMs_;
  std::function<void()> publish_;
  QObject owner_;  // of the throttle's calls in the frames
  QElapsedTimer sincePublish_;
  bool pending_ = false;
};
