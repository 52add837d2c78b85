// The search page of the chat history ("/search-chat-history"): a search field over the flat list
// of past threads, a header with the number of results, and the threads (name and date). A
// thread opens in the chat and the page closes itself. Search text and results live in the
// history controller, so they are still there on the next visit.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include "app/modules/chat_history/models/new_user_history_response.h"

class QLabel;
class QLineEdit;
class QAction;
class QListView;
class QStackedWidget;
class QVBoxLayout;
class ChatHistoryController;
class ChatSearchListModel;
class SignInState;

class ChatSearchView : public QWidget {
  Q_OBJECT
 public:
  explicit ChatSearchView(QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  QAction* clearAction() const { return clear_; }
  QLabel* header() const { return header_; }
  QLabel* title() const { return title_; }
  QListView* results() const { return results_; }
  SignInState* signInState() const { return signIn_; }

  // Reopens `item` in the chat; the page closes when the thread has been handed over.
  QCoro::Task<> loadChatHistory(ChatItem item);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void applyTheme();
  ChatHistoryController* controller_;
  QVBoxLayout* column_;
  QLabel* title_;
  QLineEdit* field_;
  QAction* clear_;
  QLabel* header_;
  QListView* results_;
  ChatSearchListModel* model_;
  QStackedWidget* body_;
  SignInState* signIn_;
};
