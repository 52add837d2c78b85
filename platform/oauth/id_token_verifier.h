// Verification of an OpenID Connect ID token: the RS256 signature with a key the provider
// publishes (its JWKS, fetched and kept for an hour, fetched again for a key id it does not hold),
// the issuer, the audience and the time claims. A failure throws IdTokenError with the reason; the
// reason never holds the token.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <stdexcept>

#include "platform/oauth/jwt.h"

class QNetworkAccessManager;

namespace oauth {

class IdTokenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct IdTokenCheck {
  QUrl jwksUrl;
  // The issuers accepted. An issuer holding "{tenantid}" is filled with the token's own "tid"
  // claim (the multi-tenant form of an issuer).
  QStringList issuers;
  QString audience;  // this client's identifier
  qint64 skewSeconds = 60;
};

// The checks on a parsed token with the keys given (a JWKS "keys" array) at `now` (seconds since
// the epoch). Returns the payload; throws IdTokenError.
QJsonObject checkIdToken(const Jwt& token, const QJsonArray& keys, const IdTokenCheck& check, qint64 now);

class IdTokenVerifier {
 public:
  // The longest token read; a longer one is refused before it is decoded.
  static constexpr qsizetype kMaxTokenBytes = 64 * 1024;
  // `transferTimeoutMs` bounds each fetch of the keys.
  explicit IdTokenVerifier(int transferTimeoutMs = 30000);
  ~IdTokenVerifier();
  // The payload of a token that passes every check; throws IdTokenError.
  QCoro::Task<QJsonObject> verify(QString token, IdTokenCheck check);
  // Forgets every fetched key set.
  static void clearKeyCache();

 private:
  QCoro::Task<QJsonArray> fetchKeys(QUrl url);
  int transferTimeoutMs_;
  QNetworkAccessManager* nam_;
};

}  // namespace oauth
