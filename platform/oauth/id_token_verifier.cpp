/*
 * Decides whether an ID token can be accepted, and returns its claims if so. verify() parses the
 * token, picks a key set from the process-wide cache or through fetchKeys(), and passes both to
 * checkIdToken(), which does no I/O and takes the time as an argument. The signature is checked
 * before the claims are read, and the first failed check throws through fail(). Cached sets are
 * keyed by their URL and replaced whole by a successful fetch.
 */
#include "platform/oauth/id_token_verifier.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <memory>

namespace oauth {
namespace {

constexpr qint64 kKeysLifetimeSeconds = 3600;

struct CachedKeys {
  QJsonArray keys;
  qint64 fetchedAt = 0;
};
// One cache for the process, shared by every IdTokenVerifier, so a set fetched by one serves the
// others.
QHash<QString, CachedKeys>& keyCache() {
  static QHash<QString, CachedKeys> cache;
  return cache;
}

[[noreturn]] void fail(const QString& why) { throw IdTokenError(why.toStdString()); }

// A key without "use" or "alg" is accepted; one that states another value is skipped and the
// search goes on, so a later key with the same id can still match.
std::optional<QJsonObject> keyById(const QJsonArray& keys, const QString& kid) {
  for (const QJsonValue& k : keys) {
    const QJsonObject key = k.toObject();
    if (key.value(QStringLiteral("kid")).toString() != kid) continue;
    // A key published for encryption only, or for another algorithm, does not sign ID tokens.
    const QJsonValue use = key.value(QStringLiteral("use"));
    const QJsonValue alg = key.value(QStringLiteral("alg"));
    if (!use.isUndefined() && use.toString() != QLatin1String("sig")) continue;
    if (!alg.isUndefined() && alg.toString() != QLatin1String("RS256")) continue;
    return key;
  }
  return std::nullopt;
}

// Gives whole seconds, the fraction dropped. An absent optional claim gives -1, which the callers'
// >= 0 tests leave unchecked; one that is present but not a number fails even when optional.
qint64 timeClaim(const QJsonObject& payload, const QString& name, bool required) {
  const QJsonValue v = payload.value(name);
  if (v.isUndefined() && !required) return -1;
  const double d = v.toDouble();
  if (!v.isDouble() || !std::isfinite(d)) fail(QStringLiteral("the token's '%1' is not a time").arg(name));
  // A time beyond any date a token could mean is taken as the farthest one, so that it compares
  // as what it says (never expires, not valid yet) and the sums below cannot overflow.
  constexpr double kFarthest = double(qint64(1) << 62);
  return qint64(std::clamp(d, -kFarthest, kFarthest));
}

// An issuer without the slot is returned as it is. With it, "a/{tenantid}/b" and tid "t1" give
// "a/t1/b"; a missing tid, or one that does not fit the pattern, gives an empty string, which
// checkIdToken() takes as no match.
QString expectedIssuer(const QString& issuer, const QJsonObject& payload) {
  static const QString slot = QStringLiteral("{tenantid}");
  if (!issuer.contains(slot)) return issuer;
  static const QRegularExpression tenantShape(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
  const QString tid = payload.value(QStringLiteral("tid")).toString();
  if (!tenantShape.match(tid).hasMatch()) return {};
  return QString(issuer).replace(slot, tid);
}

}  // namespace

QJsonObject checkIdToken(const Jwt& token, const QJsonArray& keys, const IdTokenCheck& check, qint64 now) {
  // The algorithm is fixed here rather than taken from the header, so the token cannot choose how
  // it is verified.
  if (token.header.value(QStringLiteral("alg")).toString() != QLatin1String("RS256"))
    fail(QStringLiteral("the token is not signed with RS256"));
  const QString kid = token.header.value(QStringLiteral("kid")).toString();
  const auto key = keyById(keys, kid);
  if (!key) fail(QStringLiteral("the token's signing key is not one the provider publishes"));
  if (!verifyRs256(token.signingInput, token.signature, *key)) fail(QStringLiteral("the token's signature is wrong"));

  const QJsonObject& p = token.payload;
  const QJsonValue iss = p.value(QStringLiteral("iss"));
  bool issuerOk = false;
  for (const QString& issuer : check.issuers) {
    const QString expected = expectedIssuer(issuer, p);
    if (!expected.isEmpty() && iss.isString() && iss.toString() == expected) issuerOk = true;
  }
  if (!issuerOk) fail(QStringLiteral("the token's issuer is not the provider"));

  const QJsonValue aud = p.value(QStringLiteral("aud"));
  bool audienceOk = false;
  if (aud.isString()) {
    audienceOk = aud.toString() == check.audience;
  } else if (aud.isArray()) {
    // For client "b", an audience of ["a", "b"] passes only if azp is "b"; ["b"] alone needs no
    // azp.
    audienceOk = aud.toArray().contains(check.audience);
    // With several audiences the token must name this client as the party it was issued to.
    if (audienceOk && aud.toArray().size() > 1)
      audienceOk = p.value(QStringLiteral("azp")).toString() == check.audience;
  }
  // An empty configured audience would equal an empty aud claim, so it is refused outright.
  if (check.audience.isEmpty() || !audienceOk) fail(QStringLiteral("the token is not meant for this client"));

  const qint64 exp = timeClaim(p, QStringLiteral("exp"), true);
  // With exp 1000 and a skew of 60, the token passes until 1059 and is refused from 1060.
  if (now >= exp + check.skewSeconds) fail(QStringLiteral("the token has expired"));
  const qint64 iat = timeClaim(p, QStringLiteral("iat"), false);
  // The skew works the other way here: iat 1000 passes from 940 on.
  if (iat >= 0 && iat > now + check.skewSeconds) fail(QStringLiteral("the token was issued in the future"));
  const qint64 nbf = timeClaim(p, QStringLiteral("nbf"), false);
  if (nbf >= 0 && nbf > now + check.skewSeconds) fail(QStringLiteral("the token is not valid yet"));
  return p;
}

IdTokenVerifier::IdTokenVerifier(int transferTimeoutMs)
    : transferTimeoutMs_(transferTimeoutMs), nam_(new QNetworkAccessManager) {}

IdTokenVerifier::~IdTokenVerifier() { nam_->deleteLater(); }

void IdTokenVerifier::clearKeyCache() { keyCache().clear(); }

QCoro::Task<QJsonArray> IdTokenVerifier::fetchKeys(QUrl url) {
  QNetworkRequest request(url);
  request.setTransferTimeout(transferTimeoutMs_);
  request.setRawHeader("Accept", "application/json");
  // Deleted later: the task may resume, and end, inside the reply's own finished signal.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nam_->get(request),
                                                                 [](QNetworkReply* r) { r->deleteLater(); });
  co_await reply.get();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status != 200)
    fail(QStringLiteral("the provider's keys could not be fetched (%1)")
             .arg(status ? QString::number(status) : reply->errorString()));
  const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
  const QJsonValue keys = doc.object().value(QStringLiteral("keys"));
  if (!keys.isArray()) fail(QStringLiteral("the provider's keys are not a key set"));
  // Reached only once "keys" is known to be an array, so a failed fetch leaves the earlier entry
  // in place.
  keyCache().insert(url.toString(), {keys.toArray(), QDateTime::currentSecsSinceEpoch()});
  co_return keys.toArray();
}

QCoro::Task<QJsonObject> IdTokenVerifier::verify(QString token, IdTokenCheck check) {
  // A token is a few kilobytes; a larger one is not read at all.
  if (token.size() > kMaxTokenBytes) fail(QStringLiteral("the token is too large"));
  const auto jwt = Jwt::parse(token.toLatin1());
  if (token.isEmpty() || !jwt) fail(QStringLiteral("the token is not a well-formed JWT"));
  if (!check.jwksUrl.isValid()) fail(QStringLiteral("no key set address"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const QString kid = jwt->header.value(QStringLiteral("kid")).toString();
  const auto cached = keyCache().constFind(check.jwksUrl.toString());
  QJsonArray keys;
  // A set is used for up to 3599 seconds after its fetch; at 3600 it is fetched anew.
  const bool fresh = cached != keyCache().constEnd() && now - cached->fetchedAt < kKeysLifetimeSeconds;
  if (fresh) keys = cached->keys;
  // The provider rotates its keys: an unknown key id is looked up in a fresh key set once.
  if (!fresh || !keyById(keys, kid)) keys = co_await fetchKeys(check.jwksUrl);
  co_return checkIdToken(*jwt, keys, check, now);
}

}  // namespace oauth
