// The scroll area of the chat page's thread: the TurnList in it, its scroll bar drawn over the
// list's right edge, the pinned copy of the header of the turn scrolled under the top edge, and
// the anchoring that keeps a header (or the start of an answer) in place after a scroll to it
// while the turns around it settle.
#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QScrollArea>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/models/message_model.h"

class ChatController;
class ChatPromptSection;
class ChatTabBar;
class QLabel;
class QPropertyAnimation;
class QScrollBar;
class QVBoxLayout;
class TurnList;

class ChatScroller : public QScrollArea {
  Q_OBJECT
  // The list's scroll position, set as the scroller's own move: what its animated scrolls drive.
  Q_PROPERTY(int scrollPosition READ scrollPosition WRITE setScrollPosition)
 public:
  // The blank below the last turn, at the least.
  static constexpr int kListTail = 200;

  ChatScroller(ChatController* controller, QString tag, ViewEnum layout, QWidget* parent);
  ~ChatScroller() override;

  TurnList* turnList() const { return _list; }
  // The copy of a turn's header pinned at the top of the list while that turn's answer scrolls
  // under it: the question and the answer tabs. Hidden while no header is pinned.
  QWidget* pinnedHeader() const { return _pinned; }
  QLabel* pinnedPrompt() const { return _pinnedPrompt; }
  ChatTabBar* pinnedTabBar() const { return _pinnedTabs; }
  // The turn whose header is pinned (nullptr when none).
  ChatPromptSection* pinnedSection() const;

  // The layout the turns are built in; the built ones take it at once.
  void setViewLayout(ViewEnum layout);
  void setTurns(const QList<MessageModelPtr>& turns);
  // The bar that floats over the list's bottom: what lies under it does not count as shown.
  void setBottomBar(QWidget* bar) { _bottomBar = bar; }
  // The blank below the last turn, so that it scrolls clear of what floats over the list.
  void setTail(int tail);

  // Scrolls so that the header of the turn with `headerKey` / the content with `contentKey` is at the top.
  void scrollToPrompt(const QString& headerKey);
  void scrollToContent(const QString& contentKey);
  void scrollToEnd(bool animated = true);
  // One page of what shows above the bottom bar, less a strip that stays in view.
  void scrollPage(bool down);
  // The start or the end of the thread, at once.
  void scrollToEdge(bool start);

  void updatePinnedHeader();

  int scrollPosition() const;
  // Moves the list as the scroller's own move: unlike a move by the user it keeps the header (or
  // answer) the view is held at, and a scroll on its way goes on.
  void setScrollPosition(int value);
  // Moves of the list by the user (the wheel, the keys, the bar) so far: a step that follows a
  // scroll (the "Prompts" menu's second one) is left out when the user moved the list meanwhile.
  int userMoves() const { return _userMoves; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ChatPromptSection* _makeSection(const MessageModelPtr& turn, int position, QWidget* parent);
  // The height of the list's view that the bottom bar leaves uncovered.
  int _shownHeight() const;
  void _settleList();
  void _syncBar();
  void _updateWindow();
  void _animateScroll(int target, int durationMs = 600, QEasingCurve::Type curve = QEasingCurve::InOutCubic);
  void _setScroll(int value);
  bool _animating() const;
  void _stopAnimation();
  // The user moved the list: a scroll on its way stops where it is, and the hold is let go.
  void _userMoved();
  std::optional<int> _headerTop(const QString& headerKey) const;
  int _headerHeight(const QString& headerKey) const;
  std::optional<int> _anchorTop() const;
  void _followAnchor();

  QPointer<ChatController> _controller;
  QString _tag;
  ViewEnum _layout;
  QPointer<QWidget> _bottomBar;
  // The list's scroll bar, drawn over its right edge: the list keeps its width whether the bar
  // shows or not (the area's own bar, hidden, holds the range and the position).
  QScrollBar* _bar = nullptr;
  TurnList* _list = nullptr;
  QWidget* _pinned = nullptr;
  QVBoxLayout* _pinnedLayout = nullptr;
  QLabel* _pinnedPrompt = nullptr;
  ChatTabBar* _pinnedTabs = nullptr;
  MessageModelPtr _pinnedTurn;
  bool _pinnedStale = true;  // the pinned turn's header changed: build the copy again
  QPointer<QPropertyAnimation> _scrollAnimation;
  // The header the list keeps at its top after scrollToPrompt, or the answer it keeps 120 px
  // below it after scrollToContent, while what lies above settles (turns trading estimated
  // heights for real ones, a table or image of an earlier answer growing), until the user
  // scrolls.
  QString _anchorKey;
  static constexpr int kContentAnchorOffset = 120;
  bool _scrollingByCode = false;
  bool _settlingTarget = false;  // the answer scrolled to is being built and placed
  int _userMoves = 0;
  int _lastValue = 0;  // of the list's bar, as last seen
};
