/*
 * Runs the send-or-stop cycle of a chat thread and the edits to its turns. A submit appends a
 * loading turn, then waits on either the streamed request or the multipart one, which fill that
 * turn. The generating flag is the gate between the two uses of the same action: while it is set,
 * a submit becomes a stop and the attachments cannot be removed singly. Turns are matched by
 * pointer, so a change to one that has left the thread is not announced.
 */
#include "app/modules/chat/controllers/chat_controller.h"

#include <exception>

#include "app/data/config/app_logger.h"
#include "app/modules/chat/controllers/chat_controller_internal.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

Q_LOGGING_CATEGORY(lcChat, "varnel.chat", QtInfoMsg)

using namespace chat_internal;

ChatController::ChatController(QObject* parent) : reactive::Controller(parent) {}

ChatController::~ChatController() {
  // Released before the slot is closed, so a suspended coroutine holding a weak copy already sees
  // the controller as gone if closing resumes it.
  _life.reset();
  _streaming.closeSlot();
}

void ChatController::onClose() {
  // The chat is going away: its request ends here, without re-requests or wrap-up.
  if (_current) {
    // The request is shared, so a coroutine may still hold it after the reset below; the flag is
    // how it learns to end.
    _current->stoppedByUser = true;
    _current.reset();
  }
  _streaming.closeSlot();
}

int ChatController::indexOfTurn(const MessageModelPtr& turn) const { return turn ? int(messages().indexOf(turn)) : -1; }

QString ChatController::hyperlinkKeywordsInHtml(const QString& html, const QList<KeywordLink>& links) {
  // The leading :: selects the free function; without it this member would call itself forever.
  return ::hyperlinkKeywordsInHtml(html, links);
}

void ChatController::scrollControllerListener(double offset, double maxScrollExtent) {
  // With an extent of 1000, offset 900 counts as the bottom and 899 does not. A list that scrolls
  // less than 100 px is always at the bottom.
  isAtBottom.set(offset >= maxScrollExtent - 100);
}

// ---------------------------------------------------------------------------------------------
// Turns: only the controller writes them

void ChatController::emitTurnChanged(const MessageModelPtr& turn, TurnChanges changes) {
  if (indexOfTurn(turn) >= 0) emit turnChanged(turn, changes);
}

void ChatController::removeTurn(const MessageModelPtr& turn) {
  if (indexOfTurn(turn) < 0) return;
  messages.mutate([&](QList<MessageModelPtr>& list) { list.removeAll(turn); });
}

// Clears every field first and signals once, so a listener never sees a half-emptied turn. The
// prompt and the loading state are kept.
void ChatController::emptyTurn(const MessageModelPtr& turn) {
  if (!turn) return;
  turn->answer.clear();
  turn->sourceHtml = QString();
  turn->allsourceHtml = QString();
  turn->shoppingBannerHtml = QString();
  turn->imageList = QList<ImageModel>();
  turn->mapList = QList<MapData>();
  turn->followUpQuestions = QStringList();
  emitTurnChanged(turn, TurnChanges(answerChanged | sourcesChanged | shoppingChanged | imagesChanged | mapChanged |
                                    followUpsChanged));
}

// ---------------------------------------------------------------------------------------------
// Attachments: one picked image or one picked PDF

void ChatController::removeImage() {
  if (isGenerating()) return;
  selectedImagePaths.set({});
  selectedImagesBase64.set({});
}

void ChatController::removePdf() {
  if (isGenerating()) return;
  selectedPdfBytes.set({});
  selectedPdfPaths.set({});
}

void ChatController::clearAttachments() {
  selectedImagePaths.set({});
  selectedImagesBase64.set({});
  selectedPdfBytes.set({});
  selectedPdfPaths.set({});
}

// ---------------------------------------------------------------------------------------------
// Submit and Stop

QCoro::Task<> ChatController::handleSubmit(std::optional<QString> spaceId) {
  // Taken before the first suspension: after a co_await the controller may be destroyed, and this
  // must be checked before any member is touched.
  const std::weak_ptr<int> life = _life;
  const bool isImageTool =
      selectedTool() == ToolTypesEnum::editAnImage || selectedTool() == ToolTypesEnum::createAnImage;
  // Tested before the empty-text check, so stopping works with an empty prompt field.
  if (isGenerating()) {
    stopGenerating();
    co_return;
  }
  const QString text = promptController().trimmed();
  if (text.isEmpty()) co_return;
  try {
    // Set before the image picker is awaited, so a second submit meanwhile cannot start another
    // request.
    isGenerating.set(true);
    emit promptUnfocusRequested();
    isImageRequest = isImageTool;
    promptController.set(QString());
    if (selectedTool() == ToolTypesEnum::editAnImage && selectedImagePaths().isEmpty()) {
      co_await showImagePicker();
      if (life.expired()) co_return;
      if (selectedImagePaths().isEmpty()) MyToast::myShowToast(QStringLiteral("Please select an image to edit"));
    }

    // The size is read before the append, so it equals the new turn's index: 4 when four turns
    // exist.
    auto turn = std::make_shared<MessageModel>(
        globalChatId(), MessageModel::newContentKey(), MessageModel::newHeaderKey(), int(messages().size()),
        MessageModel::kNoFeedback, QString(), promptText(), UserType::user, loadingOptions(true));
    promptText.set(QString());
    messages.mutate([&](QList<MessageModelPtr>& list) { list.append(turn); });
    emit scrollToPromptRequested(turn->headerKey);

    const bool noAttachments = selectedImagePaths().isEmpty() && selectedImagesBase64().isEmpty() &&
                               selectedPdfBytes().isEmpty() && selectedPdfPaths().isEmpty();
    // An attachment alone is enough for the multipart route, even with no tool selected.
    if (!isImageTool && noAttachments) {
      co_await newCallPrompt(text, 0, spaceId);
    } else {
      debugOut(QStringLiteral("generating images"));
      co_await callGetPromptApi(text, spaceId);
    }
  } catch (const std::exception& e) {
    if (!life.expired()) logE(QStringLiteral("Error in handleSubmit: ") + errorText(e));
  }
}

void ChatController::stopGenerating() {
  if (isImageRequest) return;  // image requests run to their end
  // Only a turn still loading is taken back; one that has finished loading stays in the thread.
  if (!messages().isEmpty() && messages().last()->isLoading) {
    // The question goes back into the field, so that nothing the user typed is lost.
    const QString prompt = messages().last()->prompt;
    removeTurn(messages().last());
    promptController.set(prompt);
    promptText.set(prompt);
    emit promptFocusRequested();
  }
  debugOut(QStringLiteral("Canceling api call"));
  // Detached first: whatever the stopped stream still reports, it no longer speaks for this
  // controller, which is ready for the next question at once.
  if (_current) {
    _current->stoppedByUser = true;
    _current.reset();
  }
  _streaming.cancelStream();
  isGenerating.set(false);
  // Clears deep research and canvas too, although keepsTool names them as lasting.
  selectedTool.set(ToolTypesEnum::none);
}

void ChatController::refreshChatHistory() {
  if (!signedIn() || !reactive::Deps::isRegistered<ChatHistoryController>()) return;
  reactive::spawn(reactive::Deps::find<ChatHistoryController>()->fetchUserChatHistory(), "fetchUserChatHistory");
}
