/*
 * Exchanges a provider's credential for a back end user with one HTTP POST, and keeps the back end
 * that the app has installed. signInWithCredential() checks its input before it touches the
 * network, sends the tokens as a form string inside a JSON body, and waits for the reply without
 * blocking. A failure it detects becomes a FirebaseAuthException that the awaiting caller
 * receives. The installed back end lives in a slot that is empty until install() is called.
 */
#include "platform/plugins/firebase_auth/firebase_auth.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace plugins {

namespace {
std::shared_ptr<FirebaseAuthBackend>& slot() {
  static std::shared_ptr<FirebaseAuthBackend> s;
  return s;
}
}  // namespace

void FirebaseAuth::install(std::shared_ptr<FirebaseAuthBackend> backend) { slot() = std::move(backend); }
// Returns a shared owner, so a sign-in under way can keep its back end alive while install() puts
// another in the slot.
std::shared_ptr<FirebaseAuthBackend> FirebaseAuth::installed() { return slot(); }

FirebaseAuthRest::FirebaseAuthRest(QUrl baseUrl, QString apiKey, int transferTimeoutMs)
    : baseUrl_(std::move(baseUrl)), apiKey_(std::move(apiKey)), transferTimeoutMs_(transferTimeoutMs) {}

QCoro::Task<FirebaseUser> FirebaseAuthRest::signInWithCredential(AuthCredential credential) {
  if (apiKey_.isEmpty()) throw FirebaseAuthException("the authentication back end is not initialised");
  // One token is enough, since a provider may give only an access token or only an ID token.
  if (credential.providerId.isEmpty() || (credential.accessToken.isEmpty() && credential.idToken.isEmpty()))
    throw FirebaseAuthException("the credential is empty");
  // Resolving a relative address drops whatever follows the last "/" of the base path, which is
  // why the base must end in "/".
  QUrl url = baseUrl_.resolved(QUrl(QStringLiteral("v1/accounts:signInWithIdp")));
  QUrlQuery key;
  // QUrlQuery leaves a "+" as it is and a server may read it as a space, so the key is encoded
  // first: "a+b" travels as "a%2Bb".
  key.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(apiKey_)));
  url.setQuery(key);

  // The provider's tokens travel in the body only, form-encoded inside the JSON.
  QByteArray postBody = "providerId=" + QUrl::toPercentEncoding(credential.providerId);
  // Encoding each value keeps a "&" or "=" inside a token from being read as a field boundary.
  if (!credential.accessToken.isEmpty()) postBody += "&access_token=" + QUrl::toPercentEncoding(credential.accessToken);
  if (!credential.idToken.isEmpty()) postBody += "&id_token=" + QUrl::toPercentEncoding(credential.idToken);
  const QJsonObject body{{"postBody", QString::fromLatin1(postBody)},
                         {"requestUri", "http://localhost"},
                         {"returnIdpCredential", true},
                         {"returnSecureToken", true}};

  // Both are deleted later: this task resumes, and may end, inside the reply's finished signal.
  std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> nam(
      new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); });
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setTransferTimeout(transferTimeoutMs_);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      nam->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)),
      [](QNetworkReply* r) { r->deleteLater(); });
  co_await reply.get();
  const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
  // Stays 0 when no HTTP response arrived, for instance after a timeout or a refused connection.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status != 200) {
    // The most specific reason wins: the back end's own message, else the HTTP status such as
    // "503", else the network error's text when the status is 0.
    const QString message =
        answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    throw FirebaseAuthException(
        ("the authentication back end refused the sign-in: " +
         (message.isEmpty() ? (status ? QString::number(status) : reply->errorString()) : message))
            .toStdString());
  }
  // A body that is not JSON parses to an empty object, so even with status 200 it is stopped here.
  const QJsonValue uid = answer.value(QStringLiteral("localId"));
  if (!uid.isString() || uid.toString().isEmpty()) throw FirebaseAuthException("the back end's reply has no user");
  co_return FirebaseUser{uid.toString(), answer.value(QStringLiteral("email")).toString(),
                         answer.value(QStringLiteral("idToken")).toString()};
}

}  // namespace plugins
