// The chat history list: a header (search, title, close), then the past threads in their date
// buckets, or placeholders while they load, "No chats found" when there are none, and a sign-in
// state for a guest. Each thread row opens the thread in the chat; its "more" menu shares,
// downloads or deletes it. Shown as the shell's hover panels and the page "/chat-history"
// (`inDesktopShell` true) and in the phone chat drawer (false).
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "app/modules/chat_history/models/new_user_history_response.h"

class QAbstractButton;
class QLabel;
class QStackedWidget;
class ChatHistoryController;
class ChatHistoryListView;
class LoadFailedView;
class SignInState;
namespace widgets {
class SvgIconButton;
}

class ChatHistoryView : public QWidget {
  Q_OBJECT
 public:
  explicit ChatHistoryView(bool inDesktopShell, QWidget* parent = nullptr);
  bool inDesktopShell() const { return inDesktopShell_; }
  QAbstractButton* searchButton() const;
  QAbstractButton* closeButton() const;
  ChatHistoryListView* list() const { return list_; }
  // The page shown now: the list, the placeholders, the empty text or the sign-in state.
  QWidget* currentContent() const;
  QWidget* placeholder() const { return placeholder_; }
  QLabel* emptyLabel() const { return empty_; }
  SignInState* signInState() const { return signIn_; }
  LoadFailedView* failureState() const { return failure_; }

  // Reopens `item` in the chat, or downloads it as a PDF when `isDownload`.
  QCoro::Task<> loadChatHistory(ChatItem item, bool isDownload = false);
  // The row menu of `item` at `globalPos`: "Share", "Download" and "Delete".
  void _onMenu(const ChatItem& item, const QPoint& globalPos);
  // The row menu while it is open (nullptr when none is).
  QWidget* openMenu() const;
  // Closes the row menu: it belongs to the panel, and goes when the panel does.
  void closeMenu();

 signals:
  // A thread was handed to the chat (the phone drawer closes).
  void threadOpened();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void getContent();
  void applyTheme();
  // Follows the registered history, and the next one when a closing route removes it.
  void attachController();
  bool inDesktopShell_;
  QPointer<ChatHistoryController> controller_;
  QLabel* title_;
  widgets::SvgIconButton* search_;
  widgets::SvgIconButton* close_;
  QStackedWidget* body_;
  ChatHistoryListView* list_;
  QWidget* placeholder_;
  QLabel* empty_;
  SignInState* signIn_;
  LoadFailedView* failure_;
  QPointer<QWidget> menu_;
};
