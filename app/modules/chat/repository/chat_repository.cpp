/*
 * Posts a guest thread's id and session id with the current account's uid, then reports the
 * outcome. A success shows the server's message as a toast, a refusal is only logged, and a
 * missing reply throws to the awaiting caller.
 */
#include "app/modules/chat/repository/chat_repository.h"

#include <QJsonObject>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/utils/common_toast.h"

QCoro::Task<> ChatRepository::assignSessionChatToUser(QString chatId, QString tempSessionId) {
  HeaderMap headers;
  headers.set(QStringLiteral("X-Refresh-Token"), UserProvider::refreshToken().value_or(QString()));
  headers.set(QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data"));
  const auto& user = UserProvider::user();
  // With no user or no uid, the field is still sent, as an empty text.
  const FormMap form{{QStringLiteral("uid"), user && user->uid ? *user->uid : QString()},
                     {QStringLiteral("sessionChatId"), chatId},
                     {QStringLiteral("temp_sess_id"), tempSessionId}};
  const QJsonValue reply =
      co_await ApiClient::instance().post(QStringLiteral("assignSessionChatToUser"), form, headers);
  if (reply.isUndefined() || reply.isNull()) throw std::runtime_error("API response is null");
  const QJsonObject map = reply.toObject();
  const QString message = map.value("message").toString();
  // Either mark counts as success: the text "success" in "status" or a true "success". A reply
  // with neither mark, including one that is not an object, ends without a toast or a log entry.
  if (map.value("status") == QJsonValue("success") || map.value("success") == QJsonValue(true)) {
    MyToast::myShowToast(message, 1);
  } else if (map.value("success") == QJsonValue(false)) {
    logE(message.isEmpty() ? QStringLiteral("Can't assign session to user") : message);
  }
}
