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

class AppButton;
class ChatAppBar;
class ChatController;
class ChatDrawer;
class ChatPromptSection;
class ChatScroller;
class ChatTabBar;
class PromptField;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class TurnList;
namespace widgets {
class ModalOverlay;
class SvgIconButton;
}  // namespace widgets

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
  QWidget* appBar() const;
  QWidget* drawer() const;
  QPushButton* accountCard() const;
  QLabel* welcomeHeading() const { return _heading; }
  QLabel* legalLine() const { return _legal; }
  QList<ChatPromptSection*> sections() const;
  // The list of turns the sections live in (where it places each turn, what it has built).
  TurnList* turnList() const;
  QWidget* scrollToEndButton() const;
  QPushButton* promptsMenuButton() const { return _promptsButton; }
  AppButton* loginButton() const;
  widgets::SvgIconButton* temporaryChatToggle() const;
  widgets::SvgIconButton* moreButton() const;
  widgets::SvgIconButton* backButton() const;
  QScrollArea* scrollArea() const;
  // The copy of a turn's header pinned at the top of the list while that turn's answer scrolls
  // under it: the question and the answer tabs. Hidden while no header is pinned.
  QWidget* pinnedHeader() const;
  QLabel* pinnedPrompt() const;
  ChatTabBar* pinnedTabBar() const;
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
  // The page's frame: the app bar, the body with the bottom bar and the floating controls over
  // it, and the drawer.
  void _scaffold();
  void _buildAppBar();
  void _buildDrawer();
  void _buildBody();
  void _buildBottom();
  void _floatingActionButton();
  // The prompt field, in the welcome or docked in the bottom bar.
  void _promptField(bool docked);
  // Puts the keyboard back into the prompt field unless the user has it elsewhere.
  void _keepPromptFocus();
  void _syncTurns();
  void _onTurnChanged(const MessageModelPtr& turn, int changes);
  void _updateLayout();
  void _updateAppBar();
  void _updateRegions();
  void _updateFloating();
  void _placeOverlays();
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

  QString _tag;
  ChatController* _controller = nullptr;
  ViewEnum _layout = ViewEnum::desktop;

  QVBoxLayout* _root = nullptr;
  ChatAppBar* _appBar = nullptr;
  ChatDrawer* _drawer = nullptr;
  QWidget* _content = nullptr;
  QStackedLayout* _stack = nullptr;
  QWidget* _welcome = nullptr;
  QVBoxLayout* _welcomeColumn = nullptr;
  QLabel* _heading = nullptr;
  ChatScroller* _scroller = nullptr;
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
