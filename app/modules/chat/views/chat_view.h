// The page of the route "/chat": one conversation of the chat controller under the page's tag,
// with its app bar, phone drawer, welcome, turn list, bottom bar and floating controls.
#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/models/message_model.h"

class ChatController;
class ChatPromptSection;
class PromptField;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QStackedLayout;
class QPushButton;
class AppButton;
class GradientText;
namespace widgets {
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
  QLabel* welcomeHeading() const { return _heading; }
  QLabel* legalLine() const { return _legal; }
  QList<ChatPromptSection*> sections() const;
  QWidget* scrollToEndButton() const;
  QPushButton* promptsMenuButton() const { return _promptsButton; }
  AppButton* loginButton() const { return _loginButton; }
  widgets::SvgIconButton* temporaryChatToggle() const { return _tempToggle; }
  widgets::SvgIconButton* moreButton() const { return _moreButton; }
  QScrollArea* scrollArea() const { return _scroll; }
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
  void _syncTurns();
  void _onTurnChanged(const MessageModelPtr& turn, int changes);
  void _updateLayout();
  void _updateAppBar();
  void _updateRegions();
  void _updateFloating();
  void _updatePinnedHeader();
  void _placeOverlays();
  void _openPromptsMenu();
  void _onMenu();
  void _applyTheme();
  void _onUploadSelected(const QString& kind);
  void _onToolSelected(ToolTypesEnum tool);
  void _askToLogIn();
  ChatPromptSection* _sectionFor(const MessageModelPtr& turn) const;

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
  AppButton* _loginButton = nullptr;
  QWidget* _drawer = nullptr;
  QWidget* _content = nullptr;
  QStackedLayout* _stack = nullptr;
  QWidget* _welcome = nullptr;
  QVBoxLayout* _welcomeColumn = nullptr;
  QLabel* _heading = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _listLayout = nullptr;
  QLabel* _pinned = nullptr;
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
  QList<ChatPromptSection*> _sections;
};
