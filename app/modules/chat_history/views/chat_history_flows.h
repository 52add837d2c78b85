// What the history screens start for one thread: reopen it in the chat, download it as a PDF,
// share it, delete it. Each shows the loading overlay while it waits and hides it on every path.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "app/modules/chat_history/models/new_user_history_response.h"

class ChatHistoryController;

namespace ChatHistoryFlows {
// The registered history, or a new one registered now.
ChatHistoryController* history();

enum class From { historyList, searchScreen };
// Reads the thread, hands its turns to the chat (a new chat with those turns) and shows the chat
// page whatever page is on top (the search screen closes itself first).
QCoro::Task<> reopen(ChatItem item, From from);
// The whole thread as one PDF, offered in the save-as dialog.
QCoro::Task<> download(ChatItem item);
// The thread's public link in the share dialog.
QCoro::Task<> share(ChatItem item, QPointer<QWidget> context);
// Asks first, deletes, then reloads the history. A thread open in the chat stays open.
QCoro::Task<> remove(ChatItem item, QPointer<QWidget> context);
}  // namespace ChatHistoryFlows
