// The chat page's app bar: the drawer or back button, the guest's new-chat button, the app's name
// (larger from a window width of 1200), the temporary-chat toggle, the thread menu's "more" button
// and the guest's "Login".
#pragma once

#include <QWidget>

class AppButton;
class ChatController;
class GradientText;
struct AppTheme;
namespace widgets {
class SvgIconButton;
}

class ChatAppBar : public QWidget {
  Q_OBJECT
 public:
  ChatAppBar(ChatController* controller, QWidget* parent);

  widgets::SvgIconButton* temporaryChatToggle() const { return _tempToggle; }
  widgets::SvgIconButton* moreButton() const { return _moreButton; }
  widgets::SvgIconButton* backButton() const { return _backButton; }
  AppButton* loginButton() const { return _loginButton; }

  // Which controls show: the bar itself on a phone, for a guest or in a space's chat; the drawer
  // button where the page has a drawer, else the back button when the page can go back.
  void refresh(bool guest, bool phone, bool space, bool canGoBack);
  void applyTheme(const AppTheme& theme);

 signals:
  void drawerToggled();
  void backRequested();
  // The "more" button: the thread menu opens below it.
  void menuRequested();

 private:
  ChatController* _controller;
  GradientText* _title = nullptr;
  GradientText* _titleLarge = nullptr;
  widgets::SvgIconButton* _drawerButton = nullptr;
  widgets::SvgIconButton* _backButton = nullptr;
  widgets::SvgIconButton* _newChatButton = nullptr;
  widgets::SvgIconButton* _tempToggle = nullptr;
  widgets::SvgIconButton* _moreButton = nullptr;
  AppButton* _loginButton = nullptr;
};
