// The backend calls on a saved thread: read it with all its turns, delete it.
#pragma once

#include <QCoroTask>
#include <QString>

#include "app/modules/chat/models/get_chat_by_chat_id_response.h"

class ChatHistoryRepository {
 public:
  // The thread with its turns. Throws when there is no reply or the backend refuses (the
  // exception carries the backend's message).
  static QCoro::Task<GetChatByChatIdResponse> fetchChatById(QString chatId);
  // True when the backend deleted the thread (its message is shown as a success toast); false
  // when it refused. Throws when there is no reply.
  static QCoro::Task<bool> deleteChatById(QString chatId);
};
