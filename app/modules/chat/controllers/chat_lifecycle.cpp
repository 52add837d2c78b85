// How a chat controller starts from the arguments of the route that opened it, starts a new
// chat, and reopens a saved thread.
#include <QVariantMap>

#include "app/data/config/app_logger.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/chat_controller_internal.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/utils/busy_overlay.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

void ChatController::onInit() {
  logI(QStringLiteral("Chat Controller: Init called"));
  reactive::spawn(onChatArgument(), "ChatController.onChatArgument");
}

QCoro::Task<> ChatController::onChatArgument() {
  const QVariant arguments = reactive::Navigator::routeArguments();
  if (arguments.typeId() == qMetaTypeId<ChatArgs>()) chatArgs = arguments.value<ChatArgs>();
  if (chatArgs) {
    const ChatArgs args = *chatArgs;
    if (!args.prompt.isEmpty()) {
      promptText.set(args.prompt);
      promptController.set(args.prompt);
      if (!args.imagesBase64->value().isEmpty()) selectedImagesBase64.set(args.imagesBase64->value());
      if (!args.imagePaths->value().isEmpty()) selectedImagePaths.set(args.imagePaths->value());
      if (!args.pdfPaths->value().isEmpty()) selectedPdfPaths.set(args.pdfPaths->value());
      if (!args.pdfBytes->value().isEmpty()) selectedPdfBytes.set(args.pdfBytes->value());
      selectedTool.set(args.tool.value_or(ToolTypesEnum::none));
      // The lists are the space's own: once the question goes out with the attachment, it is
      // no longer attached there, so that the space's next question does not send it again.
      if (!args.prompt.trimmed().isEmpty()) {
        args.imagesBase64->set({});
        args.imagePaths->set({});
        args.pdfPaths->set({});
        args.pdfBytes->set({});
      }
      co_await handleSubmit(args.spaceId);
    } else if (args.chatId && !args.chatId->isEmpty()) {
      co_await openThread(*args.chatId);
    }
  }
  if (arguments.typeId() == QMetaType::QVariantMap) {
    const QVariantMap map = arguments.toMap();
    globalChatId.set(map.value(QStringLiteral("global_chat_id")).toString());
    co_await reopenThread(map.value(QStringLiteral("chat_list")).value<QList<MessageModelPtr>>());
  }
}

QCoro::Task<> ChatController::openThread(QString chatId) {
  BusyOverlay::show();
  globalChatId.set(chatId);
  co_await reopenThread();
  BusyOverlay::dismiss();
}

QCoro::Task<> ChatController::reopenThread(QList<MessageModelPtr> shown) {
  std::weak_ptr<int> life = _life;
  const int thread = _threadGeneration;
  auto* history = reactive::Deps::tryFind<ChatHistoryController>();
  QList<MessageModelPtr> turns;
  if (history) {
    co_await history->callGetChatByChatIdApi(globalChatId());
    if (life.expired()) co_return;
    if (thread != _threadGeneration) co_return;  // a new chat was started meanwhile
    turns = history->historyMessages;
  }
  // The thread the guest had on screen stays there, whatever the backend gives back of it.
  if (!shown.isEmpty()) turns = carriedOver(shown, turns);
  messages.set(turns);
}

QList<MessageModelPtr> ChatController::carriedOver(const QList<MessageModelPtr>& shown,
                                                   const QList<MessageModelPtr>& saved) {
  QList<MessageModelPtr> out;
  qsizetype next = 0;  // the first saved turn not matched yet
  for (const MessageModelPtr& turn : shown) {
    if (!turn) continue;
    qsizetype match = -1;
    if (!turn->isNotice) {
      for (qsizetype i = next; i < saved.size(); ++i) {
        if (saved[i] && saved[i]->prompt == turn->prompt) {
          match = i;
          break;
        }
      }
    }
    if (match < 0) {
      // An answer still streaming when the guest signed in ended with the guest's chat: what
      // arrived stays, marked as broken off.
      if (turn->isLoading) {
        turn->isLoading = false;
        turn->isCutOff = true;
      }
      out.append(turn);
      continue;
    }
    // Saved turns the guest never had (asked again on the backend's side) stay before it.
    for (qsizetype i = next; i < match; ++i)
      if (saved[i]) out.append(saved[i]);
    next = match + 1;
    if (turn->isLoading) {
      out.append(saved[match]);  // the backend has the whole answer
      continue;
    }
    // The answer as the guest saw it (its keyword links are only in the streamed answer); the like
    // or dislike is the account's own.
    if (saved[match]->feedbackState != MessageModel::kNoFeedback) turn->feedbackState = saved[match]->feedbackState;
    out.append(turn);
  }
  for (qsizetype i = next; i < saved.size(); ++i)
    if (saved[i]) out.append(saved[i]);
  return out;
}

QCoro::Task<> ChatController::newChat() {
  try {
    // A running request is cancelled: nothing it still receives may land in the new thread.
    ++_threadGeneration;
    if (_current) {
      _current->stoppedByUser = true;
      _current.reset();
      _streaming.cancelStream();
    }
    isGenerating.set(false);
    isImageRequest = false;

    guestAllowance.set(1);
    messages.set({});
    promptController.set(QString());
    globalChatId.set(QString());
    promptText.set(QString());
    emit promptUnfocusRequested();
    clearAttachments();
    selectedTool.set(ToolTypesEnum::none);
    speakingIndex.set(-1);
    isAtBottom.set(true);  // the new, empty list is at its end
    QuickToolUtils::reset();
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
  }
  // A dictation still listening would put its words into the new thread's empty prompt.
  // (A recogniser nobody made yet listens to nothing.)
  if (SpeechToTextService* stt = reactive::Deps::findIfMade<SpeechToTextService>()) {
    if (stt->listening()) {
      const std::weak_ptr<int> life = _life;
      co_await stt->stop();
      if (life.expired()) co_return;
    }
  }
  co_await stopSpeaking();
}

QCoro::Task<> ChatController::loadChatFromHistory(QList<MessageModelPtr> turns) {
  const std::weak_ptr<int> life = _life;
  try {
    co_await newChat();
    if (life.expired()) co_return;
    logD(QStringLiteral("messages :: %1").arg(turns.size()));
    // One replacement: the thread view takes the whole list at once.
    messages.set(std::move(turns));
    logD(QStringLiteral("messages :: %1").arg(messages().size()));
  } catch (const std::exception& e) {
    logE(QStringLiteral("e :: ") + QString::fromUtf8(e.what()), QStringLiteral("st :: "));
  }
}
