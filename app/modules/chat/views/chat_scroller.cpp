#include "app/modules/chat/views/chat_scroller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/views/turn_list.h"
#include "app/modules/chat/widgets/tabs/chat_tab_bar.h"
#include "app/utils/app_texts_styles.h"

ChatScroller::ChatScroller(ChatController* controller, QString tag, ViewEnum layout, QWidget* parent)
    : QScrollArea(parent), _controller(controller), _tag(std::move(tag)), _layout(layout) {
  setObjectName(QStringLiteral("turnList"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that took its width from the list when it appeared would lay every answer out again,
  // and at the edge of fitting it comes and goes: it is drawn over the list instead.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _bar = new QScrollBar(Qt::Vertical, this);
  _bar->setObjectName(QStringLiteral("turnListBar"));
  _bar->raise();  // over the viewport
  _bar->hide();
  _list = new TurnList([this](const MessageModelPtr& turn, int position, QWidget* parent) {
    return _makeSection(turn, position, parent);
  });
  // The turn of an answer the view is held at stays built: its section says where the answer
  // starts (let go while the view travels to it, the hold would end there).
  _list->setKeep(
      [this](const MessageModelPtr& turn) { return !_anchorKey.isEmpty() && turn->contentKey == _anchorKey; });
  _list->setObjectName(QStringLiteral("turnListContent"));
  // A growing answer repaints only the strip it adds, and scrolling moves pixels.
  _list->setAttribute(Qt::WA_StaticContents);
  _list->setAutoFillBackground(true);
  _list->setMargins(8, kListTail);
  setWidget(_list);
  viewport()->installEventFilter(this);
  connect(_list, &TurnList::scrollAdjustNeeded, this, [this](int top) {
    // Turns above the view took their real heights: what is on screen stays, and a scroll on its
    // way ends where it was heading.
    const int delta = top - verticalScrollBar()->value();
    if (_animating()) {
      _scrollAnimation->setStartValue(_scrollAnimation->startValue().toInt() + delta);
      _scrollAnimation->setEndValue(_scrollAnimation->endValue().toInt() + delta);
    }
    _setScroll(top);
    _updateWindow();
  });
  connect(_list, &TurnList::laidOut, this, [this] {
    _followAnchor();
    updatePinnedHeader();
  });
  // The page can outlive its controller by a moment when its route closes.
  QScrollBar* inner = verticalScrollBar();
  connect(inner, &QScrollBar::valueChanged, this, [this, inner](int v) {
    const int last = std::exchange(_lastValue, v);
    if (!_controller) return;
    // A move that is not the scroller's own is the user's, but for the bar keeping its value
    // inside a range that shrank.
    const bool clamped =
        (last < inner->minimum() || last > inner->maximum()) && v == qBound(inner->minimum(), last, inner->maximum());
    if (!_scrollingByCode && !clamped) _userMoved();
    _controller->scrollControllerListener(v, verticalScrollBar()->maximum());
    _updateWindow();
    updatePinnedHeader();
  });
  // Each bar takes the other's value as it is now, never the value a signal carried: a slot of
  // the same signal (the window of built turns, an anchor that follows new heights) may have moved
  // the list again since, and the carried value would move it back, over and over.
  connect(inner, &QScrollBar::valueChanged, _bar, [this] { _bar->setValue(verticalScrollBar()->value()); });
  connect(_bar, &QScrollBar::valueChanged, this, [this] { verticalScrollBar()->setValue(_bar->value()); });
  connect(inner, &QScrollBar::rangeChanged, _bar, [this] { _syncBar(); });
  connect(inner, &QScrollBar::rangeChanged, this, [this](int, int max) {
    if (!_controller) return;
    _controller->scrollControllerListener(verticalScrollBar()->value(), max);
    _followAnchor();
    updatePinnedHeader();
  });

  // The header of the turn whose answer is under the top edge stays pinned there: a copy of it,
  // the question and the answer tabs, on the page's colour.
  _pinned = new QWidget(viewport());
  _pinned->setObjectName(QStringLiteral("pinnedHeader"));
  _pinned->setAttribute(Qt::WA_StyledBackground);
  _pinnedLayout = new QVBoxLayout(_pinned);
  _pinnedLayout->setContentsMargins(24, 12, 24, 8);
  _pinnedLayout->setSpacing(0);
  _pinnedPrompt = new QLabel(_pinned);
  _pinnedPrompt->setObjectName(QStringLiteral("pinnedPrompt"));
  _pinnedPrompt->setWordWrap(true);
  _pinnedPrompt->setTextFormat(Qt::RichText);
  _pinnedPrompt->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  _pinnedPrompt->setFont(TextStyle{AppTextStyles::kWorkSans, 18, 500, 1.5, std::nullopt}.font());
  connect(_pinnedPrompt, &QLabel::linkActivated, this, [this](const QString& link) {
    if (ChatPromptSection* s = pinnedSection()) s->setPromptExpanded(link == QLatin1String("#more"));
  });
  _pinnedLayout->addWidget(_pinnedPrompt);
  _pinned->hide();
}

// The list and the bars go after this part of the area is gone: none of their signals may reach it then.
ChatScroller::~ChatScroller() {
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

ChatPromptSection* ChatScroller::_makeSection(const MessageModelPtr& turn, int position, QWidget* parent) {
  auto* s = new ChatPromptSection(turn, position, _layout, _tag, parent);
  connect(s, &ChatPromptSection::headerResized, this, [this, s] {
    if (s->turn() == _pinnedTurn) _pinnedStale = true;
    updatePinnedHeader();
  });
  return s;
}

void ChatScroller::setViewLayout(ViewEnum layout) {
  if (layout == _layout) return;
  _layout = layout;
  for (auto* s : _list->sections()) s->setLayout(_layout);
}

void ChatScroller::setTurns(const QList<MessageModelPtr>& turns) {
  _list->setTurns(turns);
  _updateWindow();
}

void ChatScroller::setTail(int tail) { _list->setMargins(8, tail); }

int ChatScroller::_shownHeight() const {
  const int view = viewport()->height();
  return _bottomBar && _bottomBar->isVisible() ? qMin(_bottomBar->y(), view) : view;
}

void ChatScroller::_updateWindow() { _list->setWindow(verticalScrollBar()->value(), viewport()->height()); }

void ChatScroller::_settleList() {
  // A turn added a moment ago is laid out, and the list's scroll range covers it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  _list->relayout();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void ChatScroller::_setScroll(int value) {
  const QScopedValueRollback<bool> guard(_scrollingByCode, true);
  verticalScrollBar()->setValue(value);
}

bool ChatScroller::_animating() const {
  return _scrollAnimation && _scrollAnimation->state() == QAbstractAnimation::Running;
}

void ChatScroller::_stopAnimation() {
  if (_scrollAnimation) _scrollAnimation->stop();
}

void ChatScroller::_userMoved() {
  ++_userMoves;
  _stopAnimation();
  _anchorKey.clear();
}

int ChatScroller::scrollPosition() const { return verticalScrollBar()->value(); }

void ChatScroller::setScrollPosition(int value) { _setScroll(value); }

std::optional<int> ChatScroller::_headerTop(const QString& headerKey) const {
  for (int i = 0; i < _list->count(); ++i)
    if (_list->turnAt(i)->headerKey == headerKey) {
      if (ChatPromptSection* s = _list->sectionFor(_list->turnAt(i)))
        return s->header()->mapTo(_list, QPoint(0, 0)).y();
      return _list->topOf(i);
    }
  return std::nullopt;
}

int ChatScroller::_headerHeight(const QString& headerKey) const {
  for (int i = 0; i < _list->count(); ++i)
    if (_list->turnAt(i)->headerKey == headerKey) {
      if (ChatPromptSection* s = _list->sectionFor(_list->turnAt(i))) return s->header()->height();
      return 0;
    }
  return 0;
}

std::optional<int> ChatScroller::_anchorTop() const {
  if (std::optional<int> header = _headerTop(_anchorKey)) return header;
  // The start of an answer, 120 px below the top.
  for (int i = 0; i < _list->count(); ++i)
    if (_list->turnAt(i)->contentKey == _anchorKey) {
      if (ChatPromptSection* s = _list->sectionFor(_list->turnAt(i)))
        return s->body()->mapTo(_list, QPoint(0, 0)).y() - kContentAnchorOffset;
      return std::nullopt;
    }
  return std::nullopt;
}

void ChatScroller::_followAnchor() {
  if (_anchorKey.isEmpty() || _settlingTarget) return;
  const std::optional<int> top = _anchorTop();
  if (!top) {
    _anchorKey.clear();
    return;
  }
  if (_animating())
    _scrollAnimation->setEndValue(qBound(0, *top, verticalScrollBar()->maximum()));
  else
    _setScroll(*top);
}

void ChatScroller::_animateScroll(int target, int durationMs, QEasingCurve::Type curve) {
  QScrollBar* bar = verticalScrollBar();
  _stopAnimation();
  target = qBound(bar->minimum(), target, bar->maximum());
  if (!isVisible()) {
    _setScroll(target);
    return;
  }
  // The scroller's own position, not the bar's value: each step is the scroller's move, and a
  // move by the user in between ends the scroll.
  auto* anim = new QPropertyAnimation(this, "scrollPosition", this);
  anim->setDuration(durationMs);
  anim->setEasingCurve(curve);
  anim->setStartValue(bar->value());
  anim->setEndValue(target);
  // Whatever moved meanwhile, the anchored header (or answer) ends exactly where it belongs.
  connect(anim, &QAbstractAnimation::finished, this, [this] { _followAnchor(); });
  _scrollAnimation = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChatScroller::scrollToPrompt(const QString& headerKey) {
  _settleList();
  const std::optional<int> top = _headerTop(headerKey);
  if (!top) return;
  QScrollBar* bar = verticalScrollBar();
  if (*top > bar->maximum()) {
    // The header cannot reach the top (the end of the thread is on screen). When it shows
    // already, the list stays: scrolling as far as it goes would only move the turns above a
    // few pixels up, under the pinned copy of their header.
    const int height = _headerHeight(headerKey);
    const int visibleBottom = bar->value() + _shownHeight();
    if (*top >= bar->value() && *top + height <= visibleBottom) return;
  }
  _anchorKey = headerKey;
  _animateScroll(*top);
}

void ChatScroller::scrollToContent(const QString& contentKey) {
  for (int i = 0; i < _list->count(); ++i)
    if (_list->turnAt(i)->contentKey == contentKey) {
      // The start of the answer comes to rest 120 px below the top, under the pinned header, and
      // stays there while the turns around it take their real heights, until the user scrolls.
      // Held from now on, its section stays built while the view is still far from it.
      _anchorKey = contentKey;
      ChatPromptSection* s = nullptr;
      {
        // The view travels to it from where it is: following the hold while the list settles would
        // jump there.
        const QScopedValueRollback<bool> still(_settlingTarget, true);
        s = _list->build(i);
        _settleList();
      }
      _animateScroll(s->body()->mapTo(_list, QPoint(0, 0)).y() - kContentAnchorOffset);
      return;
    }
}

void ChatScroller::scrollToEnd(bool animated) {
  _anchorKey.clear();
  const int end = verticalScrollBar()->maximum();
  if (animated) {
    _animateScroll(end, 300, QEasingCurve::InCubic);
    return;
  }
  _stopAnimation();
  _setScroll(end);
}

void ChatScroller::scrollPage(bool down) {
  const int step = qMax(40, _shownHeight() - 60);
  _userMoved();
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + (down ? step : -step));
}

void ChatScroller::scrollToEdge(bool start) {
  _userMoved();
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(start ? bar->minimum() : bar->maximum());
}

ChatPromptSection* ChatScroller::pinnedSection() const {
  if (!_pinnedTurn || !_pinned->isVisible()) return nullptr;
  return _list->sectionFor(_pinnedTurn);
}

void ChatScroller::updatePinnedHeader() {
  const int top = verticalScrollBar()->value();
  ChatPromptSection* pin = nullptr;
  for (auto* s : _list->sections()) {
    // Its own header has scrolled (partly) away while its body still shows (a notice has none).
    if (!s->turn()->isNotice && s->y() < top && s->y() + s->height() > top) {
      pin = s;
      break;
    }
  }
  if (!pin) {
    _pinned->hide();
    _pinnedTurn.reset();
    return;
  }
  if (pin->turn() != _pinnedTurn || _pinnedStale) {
    _pinnedTurn = pin->turn();
    _pinnedStale = false;
    delete _pinnedTabs;
    _pinnedTabs = nullptr;
    if (_pinnedTurn->sourceHtml && !_pinnedTurn->sourceHtml->isEmpty()) {
      _pinnedTabs = new ChatTabBar(_pinnedTurn, ChatTabBar::selectingTabOf(_pinnedTurn), _layout, _tag, _pinned);
      _pinnedLayout->addWidget(_pinnedTabs);
    }
  }
  if (_pinnedPrompt->text() != pin->promptLabel()->text()) _pinnedPrompt->setText(pin->promptLabel()->text());
  // Exactly over the turn's own header; pushed up by the end of the turn, never past it.
  const QWidget* header = pin->header();
  const QPoint at = header->mapTo(_list, QPoint(0, 0));
  const int h = header->height();
  _pinned->setGeometry(at.x(), qMin(0, pin->y() + pin->height() - top - h), header->width(), h);
  _pinned->show();
  _pinned->raise();
}

void ChatScroller::_syncBar() {
  const QScrollBar* inner = verticalScrollBar();
  _bar->setRange(inner->minimum(), inner->maximum());
  _bar->setPageStep(inner->pageStep());
  _bar->setSingleStep(inner->singleStep());
  _bar->setValue(inner->value());
  _bar->setVisible(inner->maximum() > inner->minimum());
}

bool ChatScroller::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && event->type() == QEvent::Resize) {
    // Along the right edge (the page step follows the height, with or without a new range).
    const int w = _bar->sizeHint().width();
    _bar->setGeometry(width() - w, 0, w, height());
    _syncBar();
    _updateWindow();
  }
  return QScrollArea::eventFilter(watched, event);
}
