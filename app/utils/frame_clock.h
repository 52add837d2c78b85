// One tick a frame for everything that changes on screen step by step: the growing answer taken
// from the stream, parsed, rendered, grown towards its height and laid out, the typing bars. Each
// of them asks for a call in a phase of the next frame; the frame makes the calls phase by phase,
// in one turn of the event loop, so the window is painted once for all of it. The tick is that of
// Qt's own animations (a scroll animation moves in the same frame), and runs only while a call is
// asked for.
//
// Between the growing and the layout calls, and after them, the frame delivers the layout
// requests that are waiting, so sizes and places are settled before the window is painted.
#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>

class QObject;

class FrameClock {
 public:
  enum class Phase { publish, prepare, render, grow, layout, draw };
  static constexpr int kFrameMs = 16;

  static FrameClock& instance();

  // Calls `fn` once, in `phase` of a coming frame: the frame under way when it has not gone past
  // that phase (and has not called this owner in it yet), otherwise the next one. Asked again
  // before the call, it is still one call, of the newer `fn`. Nothing is called for an owner that
  // is gone.
  void request(QObject* owner, Phase phase, std::function<void()> fn);
  void cancel(const QObject* owner, Phase phase);
  bool isRequested(const QObject* owner, Phase phase) const;
  // The calls of a frame are being made.
  bool inFrame() const { return dispatching_; }
  // Frames made since the program started.
  quint64 frameCount() const { return frames_; }

 private:
  FrameClock() = default;
  struct Entry {
    QPointer<QObject> owner;
    const QObject* key = nullptr;
    Phase phase = Phase::publish;
    std::function<void()> fn;
  };
  static Entry* find(QList<Entry>& list, const QObject* key, Phase phase);
  static bool remove(QList<Entry>& list, const QObject* key, Phase phase);
  void dispatch();
  void ensureRunning();
  void deliverLayoutRequests();

  QList<Entry> pending_;                     // for the frame under way, or the next when none is
  QList<Entry> next_;                        // asked for during a frame, for the next one
  QList<Entry> round_;                       // being called now
  QSet<QPair<const QObject*, int>> called_;  // owners and phases called in the frame under way
  bool dispatching_ = false;
  Phase phase_ = Phase::publish;
  quint64 frames_ = 0;
  QPointer<QObject> driver_;
};
