// The chat's side of the quick tools: a suggestion a guest tapped before signing in comes back
// into the prompt of the next chat that becomes ready, for the user to send.
#include <QPointer>
#include <QTimer>

#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"

void ChatController::onReady() {
  const std::optional<QString> text = QuickToolUtils::pendingSuggestionText();
  if (!QuickToolUtils::pendingSuggestionIndex()) return;
  QuickToolUtils::reset();
  if (!text) return;
  // After the next frame, so that the page's prompt field is there to show it.
  QTimer::singleShot(0, this, [this, text = *text] {
    promptText.set(text);
    promptController.set(text);
  });
}
