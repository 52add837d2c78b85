#include "app/modules/chat/views/turn_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <algorithm>
#include <cstdlib>

#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/modules/chat/widgets/answer/answer_text_segment.h"
#include "app/utils/frame_clock.h"

namespace {
// Turns this far above and below the view are built too (at least), so that scrolling finds
// them rendered.
constexpr int kMinMargin = 400;
// The margin is built a turn per this interval (a frame).
constexpr int kMarginIntervalMs = 16;

// The list's own work of a frame (building turns, placing them), timed from its outermost call
// for the answers' render budget: while the view moves, rendering leaves room for it.
class FrameWork {
 public:
  FrameWork() {
    if (depth_++ == 0) clock_.start();
  }
  ~FrameWork() {
    if (--depth_ == 0) AnswerHtmlView::noteFrameWork(clock_.nsecsElapsed());
  }
  FrameWork(const FrameWork&) = delete;
  FrameWork& operator=(const FrameWork&) = delete;

 private:
  static inline int depth_ = 0;
  static inline QElapsedTimer clock_;
};

// The answer is rendered and no longer growing: the section has its own height.
bool resting(const ChatPromptSection* s) {
  const AnswerHtmlView* a = s->answerView();
  return !a || (a->isSettled() && !a->isGrowing());
}
}  // namespace

TurnList::TurnList(Factory factory, QWidget* parent) : QWidget(parent), factory_(std::move(factory)) {
  relayoutTimer_.setObjectName(QStringLiteral("turnListRelayout"));
  marginTimer_.setObjectName(QStringLiteral("turnListMargin"));
  relayoutTimer_.setSingleShot(true);
  relayoutTimer_.setInterval(0);
  connect(&relayoutTimer_, &QTimer::timeout, this, &TurnList::relayout);
  marginTimer_.setSingleShot(true);
  marginTimer_.setInterval(kMarginIntervalMs);
  connect(&marginTimer_, &QTimer::timeout, this, [this] {
    // While the view moves by more than its height a frame (a fling, the scroll bar dragged
    // fast) a margin built now would be gone the next frame: it waits until the view slows down.
    const bool flinging = std::abs(windowTop_ - marginWindowTop_) > std::max(windowHeight_, kMinMargin);
    marginWindowTop_ = windowTop_;
    marginBuilds_ = flinging ? 0 : 1;
    updateWindow();
    marginBuilds_ = 0;
  });
}

TurnList::~TurnList() { FrameClock::instance().cancel(this, FrameClock::Phase::layout); }

int TurnList::indexOf(const MessageModelPtr& turn) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i].turn == turn) return i;
  return -1;
}

void TurnList::setTurns(const QList<MessageModelPtr>& turns) {
  QList<Entry> next;
  next.reserve(turns.size());
  QHash<const MessageModel*, int> old;
  for (int i = 0; i < entries_.size(); ++i) old.insert(entries_[i].turn.get(), i);
  QList<bool> kept(entries_.size(), false);
  for (int i = 0; i < turns.size(); ++i) {
    const auto found = old.constFind(turns[i].get());
    if (found != old.constEnd() && !kept[*found]) {
      kept[*found] = true;
      Entry e = entries_[*found];
      if (e.section) {
        e.section->setPosition(i);
        e.section->refresh(ChatController::TurnChanges(0xFFFF));
      }
      next.append(e);
    } else {
      Entry e;
      e.turn = turns[i];
      next.append(e);
    }
  }
  for (int i = 0; i < entries_.size(); ++i)
    if (!kept[i] && entries_[i].section) release(entries_[i].section);
  entries_ = std::move(next);
  for (Entry& e : entries_)
    if (!e.section && !e.measured) e.height = estimate(e);
  place();
  updateWindow();
}

void TurnList::setWindow(int top, int height) {
  if (top == windowTop_ && height == windowHeight_) return;
  if (top != windowTop_) AnswerHtmlView::noteViewMoved();
  windowTop_ = top;
  windowHeight_ = height;
  updateWindow();
}

void TurnList::setMargins(int top, int bottom) {
  if (top == top_ && bottom == bottom_) return;
  top_ = top;
  bottom_ = bottom;
  place();
}

QList<ChatPromptSection*> TurnList::sections() const {
  QList<ChatPromptSection*> out;
  for (const Entry& e : entries_)
    if (e.section) out.append(e.section);
  return out;
}

ChatPromptSection* TurnList::sectionFor(const MessageModelPtr& turn) const {
  for (const Entry& e : entries_)
    if (e.turn == turn) return e.section;
  return nullptr;
}

int TurnList::topOf(int index) const { return index >= 0 && index < tops_.size() ? tops_[index] : top_; }

int TurnList::estimate(const Entry& e) const {
  // The header, the action row and the gaps, and the answer's text at about 8 px a character on
  // lines of 27 px (markup is about a third of an answer's HTML).
  const int text = std::max(200, std::min(width() > 0 ? width() : 800, 1000) - 56);
  const qsizetype chars = e.turn->answer.size() * 2 / 3;
  const qsizetype lines = chars / std::max(1, text / 8) + 1;
  return int(std::min<qsizetype>(150 + lines * 27, 1'000'000));
}

int TurnList::measure(ChatPromptSection* s) const {
  const int w = std::max(1, width());
  if (QLayout* l = s->layout()) l->activate();
  int h = s->hasHeightForWidth() ? s->heightForWidth(w) : s->sizeHint().height();
  return std::max(h, s->minimumHeight());
}

void TurnList::place() {
  tops_.resize(entries_.size());
  int y = top_;
  for (int i = 0; i < entries_.size(); ++i) {
    tops_[i] = y;
    // A notice follows the question it answers as that answer would.
    const bool gap = i + 1 < entries_.size() && !entries_[i + 1].turn->isNotice;
    y += entries_[i].height + (gap ? kGap : 0);
  }
  total_ = y + bottom_;
  if (minimumHeight() != total_) setMinimumHeight(total_);
  const int w = width();
  for (int i = 0; i < entries_.size(); ++i)
    if (ChatPromptSection* s = entries_[i].section) {
      const QRect r(0, tops_[i], w, entries_[i].height);
      if (s->geometry() != r) s->setGeometry(r);
    }
}

bool TurnList::keepsBuilt(const ChatPromptSection* s) const {
  if (keep_ && keep_(s->turn())) return true;
  // The answer text the keyboard is in (copying with the keys goes on working).
  if (auto* focus = qobject_cast<AnswerTextSegment*>(QApplication::focusWidget()); focus && s->isAncestorOf(focus))
    return true;
  if (const AnswerTextSegment* holder = AnswerTextSegment::selectionHolder();
      holder && holder->hasSelection() && s->isAncestorOf(holder))
    return true;
  return false;
}

void TurnList::updateWindow() {
  if (inUpdate_) return;
  const FrameWork work;
  inUpdate_ = true;
  // One pass over the heights known now (measured, or estimated for turns not built): what it
  // builds depends on nothing but them, never on how far an answer got with rendering meanwhile.
  // Built sections are measured afterwards (relayout, on their layout requests and when their
  // answers settle), and what that moves into view is built by the update it leads to.
  const int margin = std::max(windowHeight_, kMinMargin);
  const int lo = windowTop_ - margin;
  const int hi = windowTop_ + windowHeight_ + margin;
  const bool all = entries_.size() <= kAlwaysBuilt;
  // The first turn that reaches below `lo`.
  int first = 0;
  if (!all) {
    int a = 0, b = int(entries_.size());
    while (a < b) {
      const int m = (a + b) / 2;
      if (tops_[m] + entries_[m].height <= lo)
        a = m + 1;
      else
        b = m;
    }
    first = a;
  }
  bool changed = false;
  bool built = false;
  int nearestMargin = -1;  // the margin's turn nearest to the view, not built yet
  int nearestDistance = 0;
  for (int i = 0; i < entries_.size(); ++i) {
    const bool wanted = all || (i >= first && tops_[i] < hi);
    Entry& e = entries_[i];
    if (wanted && !e.section) {
      // What shows is built now; the margin a turn at a time, one a frame, so that scrolling
      // does not build a screenful of turns more in one frame.
      const bool shows = all || (tops_[i] + e.height > windowTop_ && tops_[i] < windowTop_ + windowHeight_);
      if (shows) {
        build(i);
        built = true;
        continue;
      }
      const int distance =
          tops_[i] >= windowTop_ ? tops_[i] - (windowTop_ + windowHeight_) : windowTop_ - (tops_[i] + e.height);
      if (nearestMargin < 0 || distance < nearestDistance) {
        nearestMargin = i;
        nearestDistance = distance;
      }
    } else if (!wanted && e.section && !keepsBuilt(e.section)) {
      release(e.section);
      e.section = nullptr;
      changed = true;
    }
  }
  if (nearestMargin >= 0) {
    if (marginBuilds_ > 0) {
      --marginBuilds_;
      build(nearestMargin);
      built = true;
    }
    if (!marginTimer_.isActive()) marginTimer_.start();
  }
  if (built) {
    changed = true;
    place();
    scheduleRelayout();
  }
  inUpdate_ = false;
  if (changed) emit laidOut();
}

void TurnList::release(ChatPromptSection* s) {
  // A focused widget that goes away would hand the focus on to the next one, and the scroll area
  // would scroll to that: the focus is let go first.
  if (QWidget* focus = QApplication::focusWidget(); focus && s->isAncestorOf(focus)) focus->clearFocus();
  s->hide();
  s->deleteLater();
}

ChatPromptSection* TurnList::build(int index) {
  if (index < 0 || index >= entries_.size()) return nullptr;
  Entry& e = entries_[index];
  if (e.section) return e.section;
  const FrameWork work;
  ChatPromptSection* s = factory_(e.turn, index, this);
  e.section = s;
  s->installEventFilter(this);
  if (AnswerHtmlView* a = s->answerView()) connect(a, &AnswerHtmlView::settled, this, &TurnList::scheduleRelayout);
  s->setGeometry(0, topOf(index), std::max(1, width()), std::max(1, e.height));
  s->show();
  // Rebuilt from the estimate: measured again once its answer has rendered.
  e.measured = false;
  if (!inUpdate_) relayout();
  return s;
}

void TurnList::relayout() {
  const FrameWork work;
  relayoutTimer_.stop();
  FrameClock::instance().cancel(this, FrameClock::Phase::layout);
  // What is at the view's top stays there when turns above it change their heights: estimates
  // traded for real heights, or measured turns whose answers changed.
  int anchor = -1;
  for (int i = 0; i < entries_.size(); ++i)
    if (tops_.value(i) + entries_[i].height > windowTop_) {
      anchor = i;
      break;
    }
  int shift = 0;
  for (int i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!e.section) continue;
    const int h = measure(e.section);
    const bool rest = resting(e.section);
    // While its answer renders a turn keeps at least its estimate, so that it does not shrink
    // and grow again.
    const int next = rest || e.measured ? h : std::max(h, e.height);
    if (next != e.height && anchor >= 0 && i < anchor) shift += next - e.height;
    e.height = next;
    if (rest) e.measured = true;
  }
  place();
  if (shift != 0 && windowTop_ > 0) emit scrollAdjustNeeded(windowTop_ + shift);
  if (!inUpdate_) updateWindow();
  emit laidOut();
}

void TurnList::scheduleRelayout() {
  // Within a frame (an answer grew in it) the turns are placed in that frame, before it is painted.
  FrameClock& frames = FrameClock::instance();
  if (frames.inFrame() && !relayoutTimer_.isActive()) {
    frames.request(this, FrameClock::Phase::layout, [this] { relayout(); });
    return;
  }
  if (!relayoutTimer_.isActive() && !frames.isRequested(this, FrameClock::Phase::layout)) relayoutTimer_.start();
}

bool TurnList::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && watched->parent() == this) scheduleRelayout();
  return QWidget::eventFilter(watched, event);
}

void TurnList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->oldSize().width() == event->size().width()) return;
  // Heights of turns not built are only estimates at the new width.
  // Heights kept from the old width are only estimates at the new one.
  for (Entry& e : entries_) e.measured = false;
  relayout();
}
