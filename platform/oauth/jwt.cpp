/*
 * Turns a compact token into a Jwt and checks RS256 signatures against a JSON Web Key, with one
 * base64url decoder serving both the token's parts and the key's members. Parsing checks form only
 * and verifies no signature: a caller passes the result's signingInput and signature to
 * verifyRs256 together with a key. Malformed input gives an empty optional or false.
 */
#include "platform/oauth/jwt.h"

#include <QJsonDocument>
#include <QList>

#include "platform/crypto/cipher_module.h"

namespace oauth {

QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromBase64Url(QByteArrayView text) {
  auto decoded = QByteArray::fromBase64Encoding(
      text.toByteArray(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

namespace {
std::optional<QJsonObject> jsonPart(QByteArrayView part) {
  const auto bytes = fromBase64Url(part);
  if (!bytes) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

// The bytes of a base64url member of the key; empty when it is missing or not base64url.
QByteArray keyPart(const QJsonObject& jwk, const char* name) {
  const QJsonValue v = jwk.value(QLatin1String(name));
  if (!v.isString()) return {};
  return fromBase64Url(v.toString().toLatin1()).value_or(QByteArray());
}
}  // namespace

std::optional<Jwt> Jwt::parse(QByteArrayView token) {
  const QList<QByteArrayView> parts = [&] {
    QList<QByteArrayView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= token.size(); ++i) {
      // The step past the last byte closes the final part, which no dot ends: "ab.cd.ef" is cut at
      // 2, 5 and 8.
      if (i == token.size() || token[i] == '.') {
        out.append(token.sliced(start, i - start));
        start = i + 1;
      }
    }
    return out;
  }();
  // The third part may be empty here, so "a.b." gets past this test; verifyRs256 refuses an empty
  // signature.
  if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
  Jwt jwt;
  const auto header = jsonPart(parts[0]);
  const auto payload = jsonPart(parts[1]);
  const auto signature = fromBase64Url(parts[2]);
  if (!header || !payload || !signature) return std::nullopt;
  jwt.header = *header;
  jwt.payload = *payload;
  // Copied from the token's own text, since JSON written out again could differ from the signed
  // bytes. For "ab.cd.ef" this takes 2 + 1 + 2 = 5 bytes, "ab.cd".
  jwt.signingInput = token.first(parts[0].size() + 1 + parts[1].size()).toByteArray();
  jwt.signature = *signature;
  return jwt;
}

bool verifyRs256(const QByteArray& input, const QByteArray& signature, const QJsonObject& jwk) {
  if (jwk.value(QStringLiteral("kty")).toString() != QLatin1String("RSA")) return false;
  const QByteArray n = keyPart(jwk, "n");
  const QByteArray e = keyPart(jwk, "e");
  if (n.isEmpty() || e.isEmpty() || signature.isEmpty()) return false;
  // Without the cipher module no signature is accepted.
  crypto::CipherEngine* engine = crypto::CipherModule::engine();
  return engine && engine->rs256Verify(n, e, input, signature);
}

}  // namespace oauth
