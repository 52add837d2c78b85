// What the files of the chat controller share and nobody else needs.
#pragma once

#include <QString>
#include <exception>

#include "app/data/local/user_provider.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/chat_log.h"

namespace chat_internal {

using ChatLog::debugOut;

inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

inline bool signedIn() {
  try {
    return UserProvider::isLoggedIn();
  } catch (const std::exception&) {
    return false;  // the session was never restored: a guest
  }
}

inline MessageModelOptions loadingOptions(bool loading) {
  MessageModelOptions options;
  options.isLoading = loading;
  return options;
}

// Deep research and canvas stay selected for the next question; the other tools do not.
inline bool keepsTool(ToolTypesEnum tool) {
  return tool == ToolTypesEnum::deepResearch || tool == ToolTypesEnum::canvas;
}

}  // namespace chat_internal

// One question in flight, across its re-requests.
struct ChatController::Request {
  MessageModelPtr turn;        // the turn the answer goes into
  int messageCount = 0;        // "message" events of the current attempt
  bool stoppedByUser = false;  // Stop was pressed: no re-request, no wrap-up
};
