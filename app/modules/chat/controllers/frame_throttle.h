// Publishes a growing value at most once per interval: on the next turn of the event loop when the
// last publication is at least one interval old, otherwise once at the end of the interval, with
// whatever is newest then. A publication is never made inside the call that asks for it, so what
// the value costs to show is a step of its own and not added to the work that changed it (a
// batch of streamed lines).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class FrameThrottle {
 public:
  FrameThrottle(int intervalMs, std::function<void()> onPublish);
  FrameThrottle(const FrameThrottle&) = delete;
  FrameThrottle& operator=(const FrameThrottle&) = delete;

  // The value changed: publish soon (next turn of the event loop) or within the interval.
  void request();
  // Publishes now when a publication is pending.
  void flush();
  // Drops a pending publication (the value was published some other way).
  void cancel();
  bool isPending() const { return pending_; }

 private:
  void publish();

  int intervalMs_;
  std::function<void()> publish_;
  QTimer timer_;
  QElapsedTimer sincePublish_;
  bool pending_ = false;
};
