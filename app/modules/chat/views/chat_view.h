// The page of the route "/chat": one conversation of the chat controller under the page's tag,
// with its app bar, phone drawer, welcome, turn list, bottom bar and floating controls.
#pragma once

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/models/message_model.h"

class ChatController;
class ChatPromptSection;
class ChatTabBar;
class QPropertyAnimation;
class PromptField;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class QStackedLayout;
class TurnList;
class QPushButton;
class AppButton;
class AppSvgWidget;
class GradientText;
namespace widgets {
class ModalOverlay;
class SvgIconButton;
}

class ChatView : public QWidget {
  Q_OBJECT
 public:
  explicit ChatView(QString tag = QStringLiteral("default"), QWidget* parent = nullptr);
  ~ChatView() override;

  QString tag() const { return _tag; }
  ChatController* controller() const { return _controller; }
  // The layout chosen by the window width: phone below 600, desktop from 600.
  ViewEnum layout() const { return _layout; }

  // Parts a test looks at.
  PromptField* promptField() const { return _prompt; }
  QWidget* appBar() const { return _appBar; }
  QWidget* drawer() const { return _drawer; }
  QPushButton* accountCard() const { return _accountCard; }
  QLabel* welcomeHeading() const { return _heading; }
  QLabel* legalLine() const { return _legal; }
  QList<ChatPromptSection*> sections() const;
  // The list of turns the sections live in (where it places each turn, what it has built).
  TurnList* turnList() const { return _list; }
  QWidget* scrollToEndButton() const;
  QPushButton* promptsMenuButton() const { return _promptsButton; }
  AppButton* loginButton() const { return _loginButton; }
  widgets::SvgIconButton* temporaryChatToggle() const { return _tempToggle; }
  widgets::SvgIconButton* moreButton() const { return _moreButton; }
  widgets::SvgIconButton* backButton() const { return _backButton; }
  QScrollArea* scrollArea() const { return _scroll; }
  // The copy of a turn's header pinned at the top of the list while that turn's answer scrolls
  // under it: the question and the answer tabs. Hidden while no header is pinned.
  QWidget* pinnedHeader() const { return _pinned; }
  QLabel* pinnedPrompt() const { return _pinnedPrompt; }
  ChatTabBar* pinnedTabBar() const { return _pinnedTabs; }
  // The turn whose header is pinned (nullptr when none).
  ChatPromptSection* pinnedSection() const;
  bool isOpenedFromSpace() const;
  // Scrolls so that the header of the turn with `headerKey` / the content with `contentKey` is at the top.
  void scrollToPrompt(const QString& headerKey);
  void scrollToContent(const QString& contentKey);
  void scrollToEnd(bool animated = true);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _buildAppBar();
  void _buildDrawer();
  void _buildBody();
  void _buildBottom();
  void _buildFloating();
  void _createPromptField(bool docked);
  // Puts the keyboard back into the prompt field unless the user has it elsewhere.
  void _keepPromptFocus();
  void _syncTurns();
  void _onTurnChanged(const MessageModelPtr& turn, int changes);
  void _updateLayout();
  void _updateAppBar();
  void _updateRegions();
  void _updateAccountCard();
  void _updateFloating();
  void _updatePinnedHeader();
  void _placeOverlays();
  void _settleList();
  void _syncBar();
  void _updateWindow();
  void _animateScroll(int target);
  void _setScroll(int value);
  std::optional<int> _headerTop(const QString& headerKey) const;
  int _headerHeight(const QString& headerKey) const;
  void _followAnchor();
  void _openPromptsMenu();
  // PageUp/PageDown, Ctrl+Home/Ctrl+End typed in the prompt field: the thread moves. True when
  // the key was taken.
  bool _threadKey(const QKeyEvent* key);
  void _onMenu();
  void _applyTheme();
  void _onUploadSelected(const QString& kind);
  // A link of the guest's legal line: the reading aloud stops and the page opens in the browser.
  QCoro::Task<> _openLegalLink(QUrl link);
  // Opens the picker of `kind` ("image" or "file"); the prompt has the keyboard afterwards.
  QCoro::Task<> _pickAttachment(QString kind);
  void _onToolSelected(ToolTypesEnum tool);
  // The guest's sign-in prompt (the upload and tools one, or the voice mode's): the reading aloud
  // stops when it opens and when its "Login" is pressed.
  void _askToLogIn(bool voiceMode = false);
  // What a sign-in dialog's main button does: stop reading aloud, close `dialog`, open "/login".
  std::function<void()> _signInAction(std::shared_ptr<QPointer<widgets::ModalOverlay>> dialog);
  // The prompt field's voice-mode button: the introduction for a signed-in user, else the sign-in.
  void _openVoiceMode();
  ChatPromptSection* _sectionFor(const MessageModelPtr& turn) const;
  ChatPromptSection* _makeSection(const MessageModelPtr& turn, int position, QWidget* parent);

  QString _tag;
  ChatController* _controller = nullptr;
  ViewEnum _layout = ViewEnum::desktop;

  QVBoxLayout* _root = nullptr;
  QWidget* _appBar = nullptr;
  GradientText* _title = nullptr;
  GradientText* _titleLarge = nullptr;
  widgets::SvgIconButton* _newChatButton = nullptr;
  widgets::SvgIconButton* _tempToggle = nullptr;
  widgets::SvgIconButton* _moreButton = nullptr;
  widgets::SvgIconButton* _drawerButton = nullptr;
  widgets::SvgIconButton* _backButton = nullptr;
  AppButton* _loginButton = nullptr;
  QWidget* _drawer = nullptr;
  QPushButton* _accountCard = nullptr;
  QLabel* _accountInitial = nullptr;
  AppSvgWidget* _accountArrow = nullptr;
  QWidget* _content = nullptr;
  QStackedLayout* _stack = nullptr;
  QWidget* _welcome = nullptr;
  QVBoxLayout* _welcomeColumn = nullptr;
  QLabel* _heading = nullptr;
  QScrollArea* _scroll = nullptr;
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
  std::optional<int> _anchorTop() const;
  bool _scrollingByCode = false;
  QWidget* _bottom = nullptr;
  QVBoxLayout* _bottomLayout = nullptr;
  QLabel* _legal = nullptr;
  PromptField* _prompt = nullptr;
  QWidget* _promptHolder = nullptr;
  bool _promptDocked = false;
  bool _placingOverlays = false;
  QWidget* _floating = nullptr;
  widgets::SvgIconButton* _toEnd = nullptr;
  QPushButton* _promptsButton = nullptr;
};
