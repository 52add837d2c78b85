// The chat page's drawer (phone layout, signed in, not a space's chat): "New Chat", "Space" and
// "Library", the chat history below them and the account card at the bottom. It starts hidden;
// the page places it under its app bar while it shows.
#pragma once

#include <QWidget>

class AppSvgWidget;
class ChatController;
class QLabel;
class QPushButton;

class ChatDrawer : public QWidget {
  Q_OBJECT
 public:
  ChatDrawer(ChatController* controller, QWidget* parent);

  QPushButton* accountCard() const { return _accountCard; }
  // The account circle shows the signed-in user's initial (a blank without one).
  void updateAccountCard();

 private:
  ChatController* _controller;
  QPushButton* _accountCard = nullptr;
  QLabel* _accountInitial = nullptr;
  AppSvgWidget* _accountArrow = nullptr;
};
