/*
 * Runs the share, delete and download flows as coroutines that find the controller by tag, await
 * its calls and tell the user how they ended. Both share entry points pass through one helper,
 * which turns the controller's reply into an id and then a link. Tags and widget pointers are
 * taken by value, since a coroutine can outlive the references its caller would pass.
 */
#include "app/modules/chat/views/chat_thread_actions.h"

#include <QJsonObject>
#include <exception>
#include <optional>

#include "app/data/config/app_logger.h"
#include "app/data/services/share_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/widgets/answer/answer_html.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/dialogs/share_chat_dialog.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"

namespace ChatThreadActions {

namespace {

QCoro::Task<> share(QString tag, QString chatId, std::optional<QString> prompt, QPointer<QWidget> context) {
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  if (!c) co_return;
  Loader::show();
  const std::optional<QJsonObject> reply = co_await c->setSharedContentApi(chatId);
  // Dismissed before the reply is examined, so the overlay is gone on the early returns and before
  // the dialog opens.
  Loader::dismiss();
  if (!reply) co_return;  // the controller has said why
  const auto id = ChatController::shareIdOf(*reply);
  if (!id) {
    MyToast::myShowToast(QStringLiteral("Can't share this conversation at the moment"), 2);
    co_return;
  }
  ShareChatDialog::open(ChatController::shareLink(*id, prompt), reactive::Deps::tryFind<ShareService>(), context);
}

}  // namespace

QCoro::Task<> shareTurn(QString tag, int position, QPointer<QWidget> context) {
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  // With three messages, positions 0 to 2 pass and 3 is ignored.
  if (!c || position < 0 || position >= c->messages().size()) co_return;
  const MessageModelPtr turn = c->messages().at(position);
  co_await share(tag, turn->chatId, turn->prompt, context);
}

QCoro::Task<> shareThread(QString tag, QPointer<QWidget> context) {
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  if (!c) co_return;
  // Without a prompt, the link is built for the conversation as a whole.
  co_await share(tag, c->globalChatId(), std::nullopt, context);
}

QCoro::Task<> deleteThread(QString tag, QPointer<QWidget> context) {
  const bool confirmed = co_await AppDialogs::showConfirmationDialog(
      QStringLiteral("Are you sure you want to delete chat?"), std::nullopt, QStringLiteral("Ok"), context);
  if (!confirmed) co_return;
  // Looked up only after the answer, because the chat can close while the dialog is open.
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  if (!c) co_return;
  Loader::show();
  const bool deleted = co_await c->callDeleteChatByChatIdApi(c->globalChatId());
  if (deleted) {
    // One page back in the content area (never past its first page), as the shell's Delete does.
    if (auto* content = reactive::Navigator::byId(1)) content->back();
    // Looked up again: the delete call suspended and the step back may have closed this chat, so
    // `c` may no longer be valid.
    if (ChatController* again = reactive::Deps::tryFind<ChatController>(tag)) co_await again->newChat();
  }
  // Outside the branch, so a refused delete also takes the overlay down.
  Loader::dismiss();
}

QCoro::Task<> downloadTurn(QString tag, MessageModelPtr turn, QString value) {
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  if (!c || !turn) co_return;
  const bool pdf = value == QLatin1String("pdf");
  // The Word and Text documents get the answer's text with its lines and table cells apart.
  const QString answer = pdf ? turn->rawMessage() : AnswerHtml::readableText(turn->rawMessage());
  // Values other than "pdf" and "doc" become "txt", so the menu's "text" ends up here.
  const QString format = pdf                             ? QStringLiteral("pdf")
                         : value == QLatin1String("doc") ? QStringLiteral("doc")
                                                         : QStringLiteral("txt");
  try {
    // An exception from the call is rethrown at this await, so the await itself has to stay inside
    // the try.
    co_await c->callDownloadPromptApi(answer, format, turn->prompt);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in callDownloadPromptApi: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Cannot download the chat at the moment"));
  }
}

}  // namespace ChatThreadActions
