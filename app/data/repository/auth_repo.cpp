#include "app/data/repository/auth_repo.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/log_masking.h"
#include "app/routes/app_routes.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {

constexpr int kSuccessToast = 1;
constexpr int kErrorToast = 2;
constexpr int kInfoToast = 3;

QString somethingWentWrong() { return QStringLiteral("Something went wrong"); }

QString ipEchoJsonUrl() {
  QUrl url(AppSettings::ipEchoUrl());
  QUrlQuery q(url);
  q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
  url.setQuery(q);
  return url.toString();
}

HeaderMap multipartHeaders() {
  return HeaderMap{{QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
}

QString signedInEmail() {
  const auto& user = UserProvider::user();
  return user && user->email ? *user->email : QString();
}

// A reply map from a decoded reply: an object, or nothing for an empty reply. Anything else is a
// reply that cannot be read.
std::optional<QJsonObject> replyMap(const QJsonValue& reply) {
  if (reply.isUndefined() || reply.isNull()) return std::nullopt;
  if (!reply.isObject()) throw std::runtime_error("the reply is not a JSON object");
  return reply.toObject();
}

// The reply's `message` when it is a text; a `message` of another type is an error that is not a
// failed request.
std::optional<QString> messageOf(const QJsonObject& reply) {
  const QJsonValue m = reply.value(QStringLiteral("message"));
  if (m.isUndefined() || m.isNull()) return std::nullopt;
  if (!m.isString()) throw std::invalid_argument("type error: 'message' is not a String");
  return m.toString();
}

QString maskedReply(const QJsonValue& reply) {
  if (!reply.isObject()) return reply.toVariant().toString();
  const QByteArray json = QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact);
  return LogMasking::body(json, QStringLiteral("application/json"));
}

// Sign-in and sign-up share one form. A reply is a session only with `success` true: a refusal
// toasts the backend's message (or `fallback`), and a reply that does not say it accepted toasts
// `fallback`. A `message` that is not text is a failure of sign-in and is passed on by sign-up.
QCoro::Task<std::optional<QJsonObject>> accountRequest(QString path, QString email, QString password, bool isSignUp,
                                                       QString fallback) {
  try {
    const FormMap form{{QStringLiteral("email"), email},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("platform"), QStringLiteral("windows")}};
    // Sign-in sends only its own header; sign-up adds the client's default headers.
    const std::optional<QJsonObject> reply =
        replyMap(co_await ApiClient::instance().post(path, form, multipartHeaders(), isSignUp));
    if (!reply) co_return std::nullopt;
    const QJsonValue success = reply->value(QStringLiteral("success"));
    if (success == QJsonValue(true)) co_return reply;
    const QString message = success == QJsonValue(false) ? messageOf(*reply).value_or(QString()) : QString();
    MyToast::myShowToast(message.isEmpty() ? fallback : message, kErrorToast);
    co_return std::nullopt;
  } catch (const std::invalid_argument& e) {
    if (isSignUp) throw;
    logE(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
  }
  MyToast::myShowToast(fallback, kErrorToast);
  co_return std::nullopt;
}

}  // namespace

QCoro::Task<std::optional<QJsonObject>> AuthRepository::login(QString email, QString password) {
  co_return co_await accountRequest(QStringLiteral("app/signin"), email, password, false,
                                    QStringLiteral("Login failed"));
}

QCoro::Task<std::optional<QJsonObject>> AuthRepository::signUp(QString email, QString password) {
  co_return co_await accountRequest(QStringLiteral("app/signup"), email, password, true,
                                    QStringLiteral("Sign Up failed"));
}

QCoro::Task<std::optional<QJsonObject>> AuthRepository::resetPassword(QString email) {
  const QString fallback = somethingWentWrong();
  std::optional<QJsonObject> reply;
  try {
    const FormMap form{{QStringLiteral("email"), email}};
    reply =
        replyMap(co_await ApiClient::instance().post(QStringLiteral("app/forgot-password"), form, multipartHeaders()));
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
    MyToast::myShowToast(fallback, kErrorToast);
    co_return std::nullopt;
  }
  const QString message = reply ? messageOf(*reply).value_or(QString()) : QString();
  const bool refused = !reply || reply->value(QStringLiteral("status")) == QJsonValue(false);
  MyToast::myShowToast(message.isEmpty() ? fallback : message, refused ? kErrorToast : kSuccessToast);
  co_return reply;
}

QCoro::Task<> AuthRepository::updateUserInfo() { return _updateUserInfo(false); }

QCoro::Task<> AuthRepository::_updateUserInfo(bool isRepeat) {
  try {
    const HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
    const FormMap form{{QStringLiteral("email"), signedInEmail()}};
    const QJsonValue reply =
        co_await ApiClient::instance().post(QStringLiteral("app/getUserInfoByEmail"), form, headers);
    qDebug().noquote() << "User info response:" << maskedReply(reply);
    const QJsonValue success = reply.toObject().value(QStringLiteral("success"));
    if (!success.isBool()) throw std::runtime_error("the reply has no boolean 'success'");
    if (!success.toBool()) co_return;
    if (const auto token = renewedAccessToken(reply)) {
      UserProvider::setAuthToken(*token);
      if (!isRepeat) reactive::spawn(_updateUserInfo(true), "updateUserInfo");
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error while getting user info:" << QString::fromUtf8(e.what());
  }
}

QCoro::Task<> AuthRepository::logoutApi() {
  BusyOverlay::show();
  bool signedOut = false;
  try {
    const FormMap form{{QStringLiteral("email"), signedInEmail()}};
    const QJsonValue reply =
        co_await ApiClient::instance().post(QStringLiteral("app/signout"), form, multipartHeaders());
    signedOut = reply.toObject().value(QStringLiteral("success")) == QJsonValue(true);
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
  }
  if (signedOut) {
    UserProvider::onLogout();
    if (auto* nav = reactive::Navigator::root()) nav->offAllNamed(AppRoutes::chat);
    MyToast::myShowToast(QStringLiteral("Logged Out Successfully"), kSuccessToast);
  } else {
    MyToast::myShowToast(QStringLiteral("Unable to logout at the moment"), kInfoToast);
  }
  BusyOverlay::dismiss();
}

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
