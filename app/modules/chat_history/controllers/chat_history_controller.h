// The signed-in user's chat history. The chat asks it to reload when an answer has ended.
#pragma once

#include <QCoroTask>

#include "platform/reactive/controller.h"

class ChatHistoryController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;

  // Reloads the history; completes when it has been reloaded.
  virtual QCoro::Task<> fetchUserChatHistory();
};
