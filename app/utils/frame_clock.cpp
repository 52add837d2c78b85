#include "app/utils/frame_clock.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEvent>

namespace {

// An animation without end: Qt's animation timer calls it once a frame, together with every
// other animation that runs.
class FrameDriver : public QAbstractAnimation {
 public:
  explicit FrameDriver(std::function<void()> tick) : tick_(std::move(tick)) {
    setObjectName(QStringLiteral("frameClock"));
  }
  int duration() const override { return -1; }
  // Starting calls the animation at once: that is not a frame.
  void run() {
    starting_ = true;
    start();
    starting_ = false;
  }

 protected:
  void updateCurrentTime(int) override {
    if (!starting_) tick_();
  }

 private:
  std::function<void()> tick_;
  bool starting_ = false;
};

constexpr int kPhases = int(FrameClock::Phase::draw) + 1;
// Calls of one phase that ask for more calls of it (another owner's) are made in the same phase,
// up to this many rounds; the rest wait for the next frame.
constexpr int kRounds = 8;

}  // namespace

FrameClock& FrameClock::instance() {
  static FrameClock clock;
  return clock;
}

FrameClock::Entry* FrameClock::find(QList<Entry>& list, const QObject* key, Phase phase) {
  for (Entry& e : list)
    if (e.key == key && e.phase == phase) return &e;
  return nullptr;
}

bool FrameClock::remove(QList<Entry>& list, const QObject* key, Phase phase) {
  return list.removeIf([&](const Entry& e) { return e.key == key && e.phase == phase; }) > 0;
}

void FrameClock::request(QObject* owner, Phase phase, std::function<void()> fn) {
  if (!owner) return;
  // Already asked for: the call stays where it is, with the newer function.
  for (QList<Entry>* list : {&round_, &pending_, &next_})
    if (Entry* e = find(*list, owner, phase)) {
      e->fn = std::move(fn);
      return;
    }
  const bool later =
      dispatching_ && (int(phase) < int(phase_) || (phase == phase_ && called_.contains({owner, int(phase)})));
  (later ? next_ : pending_).append(Entry{owner, owner, phase, std::move(fn)});
  ensureRunning();
}

void FrameClock::cancel(const QObject* owner, Phase phase) {
  remove(round_, owner, phase);
  remove(pending_, owner, phase);
  remove(next_, owner, phase);
}

bool FrameClock::isRequested(const QObject* owner, Phase phase) const {
  for (const QList<Entry>* list : {&round_, &pending_, &next_})
    for (const Entry& e : *list)
      if (e.key == owner && e.phase == phase && e.owner) return true;
  return false;
}

void FrameClock::ensureRunning() {
  if (!QCoreApplication::instance()) return;
  auto* driver = static_cast<FrameDriver*>(driver_.data());
  if (!driver) {
    // Made with the application and gone with it (a test program may make a new one).
    driver = new FrameDriver([this] { dispatch(); });
    driver->setParent(QCoreApplication::instance());
    driver_ = driver;
  }
  if (driver->state() != QAbstractAnimation::Running) driver->run();
}

void FrameClock::deliverLayoutRequests() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

void FrameClock::dispatch() {
  if (dispatching_) return;
  dispatching_ = true;
  ++frames_;
  bool called = false;
  for (int p = 0; p < kPhases; ++p) {
    phase_ = Phase(p);
    const bool layout = phase_ == Phase::layout;
    if (layout && called) deliverLayoutRequests();
    for (int round = 0; round < kRounds; ++round) {
      for (qsizetype i = 0; i < pending_.size();) {
        if (int(pending_[i].phase) == p)
          round_.append(pending_.takeAt(i));
        else
          ++i;
      }
      if (round_.isEmpty()) break;
      while (!round_.isEmpty()) {
        Entry e = round_.takeFirst();
        called_.insert({e.key, p});
        if (!e.owner) continue;
        called = true;
        e.fn();
      }
      if (layout) deliverLayoutRequests();
    }
  }
  dispatching_ = false;
  called_.clear();
  pending_.append(next_);
  next_.clear();
  pending_.removeIf([](const Entry& e) { return !e.owner; });
  if (pending_.isEmpty() && driver_) static_cast<FrameDriver*>(driver_.data())->stop();
}
