/*
 * Carries out the actions offered on an answer or a whole thread: feedback, sharing, deleting and
 * downloading. Feedback is posted directly through ApiClient; the others go through the
 * ChatController found under a tag. shareTurn() and shareThread() both end in share(), which
 * fetches the share record, builds the link with shareLink() and opens the dialog. Controllers are
 * looked up when needed, because a chat can be closed while a dialog or a request is pending.
 */
#include "app/modules/chat/controllers/chat_answer_actions.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>

#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/config/app_logger.h"
#include "app/data/services/share_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/chat_log.h"
#include "app/modules/chat/widgets/answer/answer_html.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/dialogs/share_chat_dialog.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"

namespace ChatAnswerActions {

// Every path shows a toast, so the caller needs the result only to update its own state. Success
// takes both HTTP status 200 and a positive `status` in the reply.
QCoro::Task<bool> callLikeDislikeApi(QString answer, QString threadId, QString feedbackType, int position,
                                     QString prompt) {
  try {
    const QString url = ApiUrl::baseUrl() + QStringLiteral("updateLikeDislikeStatus");
    ChatLog::debugOut(QStringLiteral("URL: ") + url);
    const auto& user = UserProvider::user();
    // A JSON text with the keys in this order.
    auto quoted = [](const QString& v) {
      // QJsonDocument writes only arrays and objects, so the value is wrapped in an array for
      // escaping and the brackets are cut off again: ["a"] becomes "a" with its quotes.
      return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    // All values go into a single arg() call, which replaces the markers in one pass. With chained
    // calls, a "%2" inside an answer would be taken for a marker. Without a uid the field is a
    // bare null, not a quoted text.
    const QString body =
        QStringLiteral("{\"feedbackType\":%1,\"uid\":%2,\"answer\":%3,\"id\":%4,\"prompt\":%5,\"countNumber\":%6}")
            .arg(quoted(feedbackType), user && user->uid ? quoted(*user->uid) : QStringLiteral("null"), quoted(answer),
                 quoted(threadId), quoted(prompt), QString::number(position));
    HttpRequest request;
    request.method = QStringLiteral("POST");
    request.url = QUrl(url);
    request.body = body.toUtf8();
    HttpResponse response = co_await ApiClient::instance().send(std::move(request));
    if (response.statusCode != 200) {
      MyToast::myShowToast(QStringLiteral("Something went wrong, please try again"));
      co_return false;
    }
    // A body that is not a JSON object gives an empty object here; its status then matches nothing
    // below and the user sees the general failure toast.
    const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
    ChatLog::debugOut(QStringLiteral("response ") + QString::fromUtf8(response.body));
    const QJsonValue status = reply.value("status");
    const QString message = reply.value("message").toString();
    // Success may come as the text "success" or as the boolean true.
    if (status == QJsonValue("success") || status == QJsonValue(true)) {
      MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Thank you for your feedback") : message);
      ChatLog::debugOut(QStringLiteral("feedback success"));
      co_return true;
    }
    if (message == QLatin1String("User is not logged in")) {
      MyToast::myShowToast(QStringLiteral("Log in to share your feedback with us."));
      co_return false;
    }
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Something went wrong, please try again") : message);
    co_return false;
  } catch (const std::exception& e) {
    ChatLog::debugOut(QStringLiteral("Error in callLikeDislikeApi ") + QString::fromUtf8(e.what()));
  }
  // Reached only after an exception; the other outcomes have returned with their own toast.
  MyToast::myShowToast(QStringLiteral("An error occurred while submitting feedback."));
  co_return false;
}

namespace {

QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The share id of a share record, or nothing when the record has none.
std::optional<QString> shareIdOf(const std::optional<QJsonObject>& reply) {
  if (!reply) return std::nullopt;
  const QJsonValue id = reply->value(QStringLiteral("chatId"));
  if (id.isString()) return id.toString();
  // A numeric id is written as an integer: 42 becomes "42".
  if (id.isDouble()) return QString::number(id.toInteger());
  return std::nullopt;
}

// The overlay is taken down before the outcome is examined, so neither the dialog nor a toast
// appears beneath it. `context` is a QPointer and turns null if its widget is destroyed during the
// wait.
QCoro::Task<> share(QString tag, QString chatId, std::optional<QString> prompt, QPointer<QWidget> context) {
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  if (!c) co_return;
  Loader::show();
  const std::optional<QJsonObject> reply = co_await c->setSharedContentApi(chatId);
  Loader::dismiss();
  if (!reply) co_return;  // the controller has said why
  const auto id = shareIdOf(reply);
  if (!id) {
    MyToast::myShowToast(QStringLiteral("Can't share this conversation at the moment"), 2);
    co_return;
  }
  ShareChatDialog::open(shareLink(*id, prompt), reactive::Deps::tryFind<ShareService>(), context);
}

}  // namespace

QString shareLink(const QString& shareId, const std::optional<QString>& prompt) {
  QString link = QStringLiteral("https://") + EnvConfig::extension() + QStringLiteral("/share/") + encoded(shareId);
  // Base64 can contain "+", "/" and "=", which have meanings of their own in a URL, hence the
  // second encoding: "Hi" becomes "SGk=" and then "SGk%3D".
  if (prompt) link += QStringLiteral("?sprom=") + encoded(QString::fromLatin1(prompt->toUtf8().toBase64()));
  return link;
}

QCoro::Task<> shareTurn(QString tag, int position, QPointer<QWidget> context) {
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  // The bounds are checked against the thread as it is now, which may be shorter than when the
  // position was taken.
  if (!c || position < 0 || position >= c->messages().size()) co_return;
  const MessageModelPtr turn = c->messages().at(position);
  co_await share(tag, turn->chatId, turn->prompt, context);
}

QCoro::Task<> shareThread(QString tag, QPointer<QWidget> context) {
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  if (!c) co_return;
  // Passing no prompt leaves "?sprom=" out of the link, so it stands for the thread and not for
  // one answer.
  co_await share(tag, c->globalChatId(), std::nullopt, context);
}

QCoro::Task<> deleteThread(QString tag, QPointer<QWidget> context) {
  const bool confirmed = co_await AppDialogs::showConfirmationDialog(
      QStringLiteral("Are you sure you want to delete chat?"), std::nullopt, QStringLiteral("Ok"), context);
  if (!confirmed) co_return;
  // Looked up only after the dialog has closed, since the chat may have gone while it was open.
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  if (!c) co_return;
  Loader::show();
  const bool deleted = co_await c->callDeleteChatByChatIdApi(c->globalChatId());
  if (deleted) {
    // Looked up afresh because the deletion was awaited in between. The overlay stays up until the
    // new chat is ready; after a failed deletion the thread stays as it is.
    if (ChatController* again = reactive::Deps::tryFind<ChatController>(tag)) co_await again->newChat();
  }
  Loader::dismiss();
}

QCoro::Task<> downloadTurn(QString tag, MessageModelPtr turn, QString value) {
  ChatController* c = reactive::Deps::tryFind<ChatController>(tag);
  if (!c || !turn) co_return;
  const bool pdf = value == QLatin1String("pdf");
  // Only the PDF gets the message with its markup; the other formats get plain text.
  const QString answer = pdf ? turn->rawMessage() : AnswerHtml::htmlToText(turn->rawMessage());
  // Any value other than "pdf" and "doc" ends as "txt", which is how the menu's "text" gets its
  // format.
  const QString format = pdf                             ? QStringLiteral("pdf")
                         : value == QLatin1String("doc") ? QStringLiteral("doc")
                                                         : QStringLiteral("txt");
  try {
    co_await c->callDownloadPromptApi(answer, format, turn->prompt);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in callDownloadPromptApi: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Cannot download the chat at the moment"));
  }
}

}  // namespace ChatAnswerActions
