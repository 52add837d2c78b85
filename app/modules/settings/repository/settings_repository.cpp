/*
 * Sends the user's id and refresh token in one GET request and returns the reply as a map.
 */
#include "app/modules/settings/repository/settings_repository.h"

#include <QJsonObject>
#include <QUrl>

#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"

QCoro::Task<QVariantMap> SettingsRepositoryImpl::deleteChats() {
  const auto& user = UserProvider::user();
  // Without a user or a uid the text "null" is sent as the id.
  const QString uid = user && user->uid ? *user->uid : QStringLiteral("null");
  HeaderMap headers;
  headers.set(QStringLiteral("X-Refresh-Token"), UserProvider::refreshToken().value_or(QString()));
  const QJsonValue reply = co_await ApiClient::instance().get(
      QStringLiteral("app/delete_chat_history?uid=") + QString::fromLatin1(QUrl::toPercentEncoding(uid)), headers);
  // A reply that is not a JSON object gives an empty map.
  co_return reply.toObject().toVariantMap();
}
