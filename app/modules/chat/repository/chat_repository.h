// Backend calls of the chat that concern the account.
#pragma once

#include <QCoroTask>
#include <QString>

class ChatRepository {
 public:
  // Hands the thread a guest started (under the guest session id) to the signed-in account.
  // Throws when there is no reply.
  static QCoro::Task<> assignSessionChatToUser(QString chatId, QString tempSessionId);
};
