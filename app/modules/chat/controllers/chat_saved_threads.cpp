// The calls on a saved thread or on one answer: reading the saved turn of a deep-research or
// canvas answer, delete, share record, document download, feedback, and the hand-over of a
// guest's thread. None opens a dialog or the loading overlay: the views do that around them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/thread_calls.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/chat_controller_internal.h"
#include "app/modules/chat/models/get_chat_by_chat_id_response.h"
#include "app/modules/chat/repository/chat_repository.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/chat_history/repository/chat_history_repository.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

using namespace chat_internal;

// Runs the calls as coroutines, so the thread on screen, or the controller itself, can be gone by
// the time a reply arrives. The methods that use the controller after a wait therefore hold a weak
// pointer to `_life` and leave when it has expired. The saved-turn lookup lets a failing fetch
// through to its caller, while delete, hand-over and feedback catch theirs and log or show it.
// setFeedback wraps callLikeDislikeApi and touches the turn only once the backend has accepted the
// vote.
QCoro::Task<std::optional<ChatController::SavedAnswerInfo>> ChatController::_getChatById(QString chatId,
                                                                                         ToolTypesEnum tool) {
  const std::weak_ptr<int> life = _life;
  logI(QStringLiteral("ChatController Inside _getChatById: ") + chatId);
  if (chatId.isEmpty()) co_return std::nullopt;
  // A failing fetch is passed on: the caller's handling of the event ends there.
  const GetChatByChatIdResponse reply = co_await ChatHistoryRepository::fetchChatById(chatId);
  if (life.expired() || !keepsTool(tool)) co_return std::nullopt;
  // Read after the fetch, not before: the last turn may have changed meanwhile, and the reply
  // counts only if it belongs to the thread of the turn that is last now.
  const MessageModelPtr last = messages().isEmpty() ? nullptr : messages().last();
  const QString lastChatId = last ? last->chatId : QString();
  const QString lastPrompt = last ? last->prompt : QString();
  if (!reply.chatInfo || reply.chatInfo->id != lastChatId) co_return std::nullopt;
  for (const Datalist& row : reply.datalist) {
    // The question's exact text is the link between a saved row and the turn, and the first row
    // that matches is used.
    if (row.search != lastPrompt) continue;
    logI(QStringLiteral("ChatController Inside deepResearch: ") + row.deepResearchTitle.value_or(QString()) +
         QStringLiteral(", ") + row.deepResearchDescription.value_or(QString()));
    logI(QStringLiteral("ChatController Inside canvas: ") + row.canvasTitle.value_or(QString()) + QStringLiteral(", ") +
         row.canvasDescription.value_or(QString()));
    co_return SavedAnswerInfo{row.deepResearchTitle, row.deepResearchDescription, row.canvasTitle,
                              row.canvasDescription};
  }
  // No match is no error: applySavedAnswer then leaves the titles alone but still deselects the
  // tool.
  co_return std::nullopt;
}

QCoro::Task<bool> ChatController::callDeleteChatByChatIdApi(QString chatId) {
  if (chatId.isEmpty()) co_return false;
  try {
    // Awaited inside the try, so that a failure reaches the handler below. A false result is
    // passed on without the toast.
    co_return co_await ChatHistoryRepository::deleteChatById(chatId);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in callDeleteChatByChatIdApi: ") + QString::fromUtf8(e.what()));
  }
  MyToast::myShowToast(QStringLiteral("Can't Delete this conversation"), 3);
  co_return false;
}

QCoro::Task<std::optional<QJsonObject>> ChatController::setSharedContentApi(QString chatId) {
  co_return co_await thread_calls::shareRecord(std::move(chatId));
}

// The order of the last two arguments differs between this method and downloadDocument. All three
// are strings, so the compiler would not notice a swap.
QCoro::Task<> ChatController::callDownloadPromptApi(QString answer, QString format, QString prompt) {
  co_await thread_calls::downloadDocument(std::move(answer), std::move(prompt), std::move(format));
}

QCoro::Task<> ChatController::assignSessionChatToUser() {
  // Both ids are copied before the wait, so a new chat that clears globalChatId cannot change what
  // is handed over.
  const QString chatId = globalChatId();
  const QString session = tempSessionId();
  if (chatId.isEmpty() || session.isEmpty()) co_return;
  try {
    co_await ChatRepository::assignSessionChatToUser(chatId, session);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in assignSessionChatToUser: ") + QString::fromUtf8(e.what()));
  }
}

// ---------------------------------------------------------------------------------------------
// Feedback

QCoro::Task<bool> ChatController::setFeedback(MessageModelPtr turn, QString feedbackType) {
  const std::weak_ptr<int> life = _life;
  // A turn that has left the thread gets no vote; no request is sent for it.
  if (indexOfTurn(turn) < 0) co_return false;
  // Any type other than "like" is marked as a dislike below, though the text itself is sent
  // unchanged.
  const bool isLike = feedbackType == QLatin1String("like");
  // A like counts the turn's place in the thread, a dislike its index.
  const int count = isLike ? indexOfTurn(turn) : turn->turnIndex;
  const bool taken =
      co_await callLikeDislikeApi(turn->rawMessageWithHtml(), globalChatId(), feedbackType, count, turn->prompt);
  // The mark waits for the backend's yes, so a refused vote has nothing to undo. The user has
  // already been told by callLikeDislikeApi.
  if (life.expired() || !taken) co_return false;
  turn->feedbackState = isLike ? MessageModel::kLiked : MessageModel::kDisliked;
  emitTurnChanged(turn, feedbackChanged);
  co_return true;
}

QCoro::Task<bool> ChatController::callLikeDislikeApi(QString answer, QString threadId, QString feedbackType,
                                                     int position, QString prompt) {
  try {
    const QString url = ApiUrl::baseUrl() + QStringLiteral("updateLikeDislikeStatus");
    debugOut(QStringLiteral("URL: ") + url);
    const auto& user = UserProvider::user();
    // A JSON text with the keys in this order.
    auto quoted = [](const QString& v) {
      // Wraps the text in a list to get Qt's escaping, then cuts off the brackets: say "hi"
      // becomes ["say \"hi\""] and then "say \"hi\"", quotes included.
      return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    // One arg call with all six values fills the places in a single pass. Chained calls would also
    // replace a %2 that happens to stand in the answer or the prompt.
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
    // A body that is not a JSON object gives an empty one, which ends in the general failure toast
    // below.
    const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
    debugOut(QStringLiteral("response ") + QString::fromUtf8(response.body));
    const QJsonValue status = reply.value("status");
    const QString message = reply.value("message").toString();
    // Success comes as the text "success" or as the boolean true; a number or the text "true" does
    // not count.
    if (status == QJsonValue("success") || status == QJsonValue(true)) {
      MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Thank you for your feedback") : message);
      debugOut(QStringLiteral("feedback success"));
      co_return true;
    }
    if (message == QLatin1String("User is not logged in")) {
      MyToast::myShowToast(QStringLiteral("Log in to share your feedback with us."));
      co_return false;
    }
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Something went wrong, please try again") : message);
    co_return false;
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("Error in callLikeDislikeApi ") + QString::fromUtf8(e.what()));
  }
  MyToast::myShowToast(QStringLiteral("An error occurred while submitting feedback."));
  co_return false;
}

// ---------------------------------------------------------------------------------------------
// Share links

QString ChatController::shareLink(const QString& shareId, const std::optional<QString>& prompt) {
  auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
  QString link = QStringLiteral("https://") + EnvConfig::extension() + QStringLiteral("/share/") + encoded(shareId);
  // Base64 can contain +, / and =, so it is percent-encoded as well: the prompt Hi? gives SGk/ and
  // then SGk%2F.
  if (prompt) link += QStringLiteral("?sprom=") + encoded(QString::fromLatin1(prompt->toUtf8().toBase64()));
  return link;
}

std::optional<QString> ChatController::shareIdOf(const QJsonObject& record) {
  const QJsonValue id = record.value(QStringLiteral("chatId"));
  if (id.isString()) return id.toString();
  // Written as an integer, since a large id printed as a double would turn into exponent form,
  // such as 1.23457e+07 for 12345678.
  if (id.isDouble()) return QString::number(id.toInteger());
  return std::nullopt;
}

void ChatController::allThreadsDeleted() {
  // The history lists what is left (nothing), and the main chat, when it shows a saved thread,
  // starts anew: that thread no longer exists.
  if (auto* history = reactive::Deps::tryFind<ChatHistoryController>())
    reactive::spawn(history->fetchUserChatHistory(), "fetchUserChatHistory");
  // A chat without an id is left as it is. Otherwise newChat also cancels a running request and
  // clears the id, so nothing later refers to the deleted thread. Neither spawned task is waited
  // for here.
  if (auto* chat = reactive::Deps::tryFind<ChatController>(QStringLiteral("default"));
      chat && !chat->globalChatId().isEmpty())
    reactive::spawn(chat->newChat(), "newChat");
}
