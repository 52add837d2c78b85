// The signed-in user's chat history. The chat asks it to reload when an answer has ended, and
// reopens a saved thread through it.
#pragma once

#include <QCoroTask>
#include <QList>

#include "app/modules/chat/models/message_model.h"
#include "platform/reactive/controller.h"

class ChatHistoryController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;

  // The turns of the thread read last by callGetChatByChatIdApi.
  QList<MessageModelPtr> historyMessages;

  // Reloads the history; completes when it has been reloaded.
  virtual QCoro::Task<> fetchUserChatHistory();
  // Reads the saved thread `chatId` into historyMessages (emptied first; nothing for an empty
  // id). A failure is logged and told to the user as "Can't load this conversation"; never throws.
  virtual QCoro::Task<> callGetChatByChatIdApi(QString chatId);
};
