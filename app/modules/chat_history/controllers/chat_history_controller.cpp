#include "app/modules/chat_history/controllers/chat_history_controller.h"

QCoro::Task<> ChatHistoryController::fetchUserChatHistory() { co_return; }
