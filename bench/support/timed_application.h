// The application of the picture benches: it times every event the UI thread delivers from its
// event loop (other threads' events are not its business), one by one (what an event sends on while it runs counts
// towards it), so that a bench sees the longest single event and the events over 16 ms, where a meter of whole wake-ups
// would only see a lump of work; and the frames the bench draws itself (the offscreen platform
// does not repaint a window as a screen would), the longest and those over 16 ms.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QString>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>

namespace bench {

class TimedApplication : public QApplication {
 public:
  // The offscreen platform unless QT_QPA_PLATFORM names another.
  static void useOffscreenByDefault() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  struct Figures {
    int events = 0, over = 0;  // events timed; those over 16 ms
    double longest = 0;        // ms
    QString longestWhat;       // its event type and receiver
    // The same in the UI thread's own processor time, which leaves out the time the system gave
    // to other programs (on a loaded machine the larger part of an event's wall time).
    int overCpu = 0;
    double longestCpu = 0;
    QString longestCpuWhat;
    int frames = 0, framesOver = 0, framesOverCpu = 0;  // frames drawn with frame()
    double longestFrame = 0, longestFrameCpu = 0;       // ms
  };

  // Starts a new count.
  void measure() {
    figures_ = {};
    measuring_ = true;
  }
  Figures figures() const { return figures_; }

  // "NAME: N events, the longest X ms (what), M over 16 ms; F frames, the longest Y ms, K over 16 ms".
  void print(const char* name) const {
    const Figures& f = figures_;
    std::printf(
        "  %s: %d UI events, the longest %.2f ms (%s), %d over 16 ms; %d frames, the longest %.2f ms, %d over 16 "
        "ms\n"
        "    in the UI thread's processor time: the longest event %.2f ms (%s), %d over 16 ms; the longest frame "
        "%.2f ms, %d over 16 ms\n",
        name, f.events, f.longest, qPrintable(f.longestWhat), f.over, f.frames, f.longestFrame, f.framesOver,
        f.longestCpu, qPrintable(f.longestCpuWhat), f.overCpu, f.longestFrameCpu, f.framesOverCpu);
  }

  // Draws a frame (what `draw` paints) and counts its time among the frames.
  void frame(const std::function<void()>& draw) {
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuMs();
    draw();
    const double ms = clock.nsecsElapsed() / 1e6, cpu = threadCpuMs() - cpuStart;
    if (!measuring_) return;
    Figures& f = figures_;
    ++f.frames;
    if (ms > 16.0) ++f.framesOver;
    if (cpu > 16.0) ++f.framesOverCpu;
    f.longestFrame = std::max(f.longestFrame, ms);
    f.longestFrameCpu = std::max(f.longestFrameCpu, cpu);
  }

  bool notify(QObject* receiver, QEvent* event) override {
    // Other threads (the network's, the picture downloads') deliver their events here too.
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    if (!measuring_ || depth_ > 0) {
      ++depth_;
      const bool handled = QApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    // The event and its receiver may be gone after delivery.
    const QEvent::Type type = event->type();
    const char* receiverClass = receiver ? receiver->metaObject()->className() : "nothing";
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuMs();
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    const double ms = clock.nsecsElapsed() / 1e6, cpu = threadCpuMs() - cpuStart;
    Figures& f = figures_;
    ++f.events;
    if (ms > 16.0) ++f.over;
    if (cpu > 16.0) ++f.overCpu;
    if (ms > f.longest) {
      f.longest = ms;
      f.longestWhat = describe(receiverClass, type);
    }
    if (cpu > f.longestCpu) {
      f.longestCpu = cpu;
      f.longestCpuWhat = describe(receiverClass, type);
    }
    return handled;
  }

 private:
  static double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
  static QString describe(const char* receiverClass, QEvent::Type type) {
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return QString::fromLatin1(name ? name : "event") + QStringLiteral(" to ") + QString::fromLatin1(receiverClass);
  }

  bool measuring_ = false;
  int depth_ = 0;
  Figures figures_;
};

}  // namespace bench
