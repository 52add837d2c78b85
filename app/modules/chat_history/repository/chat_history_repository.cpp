/*
 * Sends the requests that read and delete a saved thread and judges the replies. Both throw when
 * there is no reply, but they treat a refusal differently: reading throws with the backend's
 * message, deleting returns false. Deleting shows its own toasts, which is why its caller adds one
 * only for exceptions.
 */
#include "app/modules/chat_history/repository/chat_history_repository.h"

#include <QJsonObject>
#include <stdexcept>

#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/thread_calls.h"
#include "app/utils/common_toast.h"

QCoro::Task<GetChatByChatIdResponse> ChatHistoryRepository::fetchChatById(QString chatId) {
  const QString path =
      QStringLiteral("app/getchatcontent") + thread_calls::threadQuery(chatId) + QStringLiteral("&request_source=web");
  // Passed on as a callable and not as a started request, so that withTokenRenewal controls the
  // sending; the path is copied in and does not depend on a reference.
  auto send = [path] { return ApiClient::instance().get(path); };
  const QJsonValue reply = co_await withTokenRenewal(send);
  if (reply.isUndefined() || reply.isNull()) throw std::runtime_error("API response is null");
  // A reply that is not an object becomes an empty map here, fails both checks and ends as
  // "Unknown API error".
  const QJsonObject map = reply.toObject();
  if (map.value("status") == QJsonValue("success") || map.value("success") == QJsonValue(true)) {
    co_return GetChatByChatIdResponse::fromJson(map);
  }
  const QString message = map.value("message").toString();
  throw std::runtime_error((message.isEmpty() ? QStringLiteral("Unknown API error") : message).toStdString());
}

QCoro::Task<bool> ChatHistoryRepository::deleteChatById(QString chatId) {
  HeaderMap headers;
  headers.set(QStringLiteral("X-Refresh-Token"), UserProvider::refreshToken().value_or(QString()));
  const QString path = QStringLiteral("app/delete_user_chatid") + thread_calls::deleteQuery(chatId);
  const QJsonValue reply = co_await ApiClient::instance().get(path, headers);
  if (reply.isUndefined() || reply.isNull()) throw std::runtime_error("API response is null");
  const QJsonObject map = reply.toObject();
  const QString message = map.value("message").toString();
  if (map.value("status") == QJsonValue("success") || map.value("status") == QJsonValue(true)) {
    MyToast::myShowToast(message, 1);
    co_return true;
  }
  if (map.value("success") == QJsonValue(false)) {
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Can't Delete this conversation") : message, 3);
  }
  co_return false;
}
