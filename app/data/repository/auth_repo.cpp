#include "app/data/repository/auth_repo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/remote/api_service/api_client.h"

namespace {
QString ipEchoJsonUrl() {
  QUrl url(AppSettings::ipEchoUrl());
  QUrlQuery q(url);
  q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
  url.setQuery(q);
  return url.toString();
}
}  // namespace

QCoro::Task<std::optional<QString>> AuthRepository::getPublicIpAddress() {
  try {
    HttpResponse response = co_await ApiClient::instance().getRaw(ipEchoJsonUrl());
    if (response.statusCode != 200) co_return std::nullopt;
    QJsonValue ip = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("ip"));
    std::optional<QString> address = ip.isString() ? std::optional<QString>(ip.toString()) : std::nullopt;
    LocalStore::ipAddress()(address.value_or(QString()));
    co_return address;
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}
