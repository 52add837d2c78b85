// JSON Web Tokens as OpenID Connect ID tokens use them: the three base64url parts, and the RS256
// signature checked against an RSA key given as a JSON Web Key.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <optional>

namespace oauth {

// base64url without padding, as JWTs and PKCE use it.
QByteArray base64Url(const QByteArray& bytes);
// Nothing for text outside the base64url alphabet (padding is tolerated).
std::optional<QByteArray> fromBase64Url(QByteArrayView text);

struct Jwt {
  QJsonObject header;
  QJsonObject payload;
  QByteArray signingInput;  // "HEADER.PAYLOAD", the bytes the signature covers
  QByteArray signature;

  // Nothing unless `token` is three base64url parts whose first two are JSON objects.
  static std::optional<Jwt> parse(QByteArrayView token);
};

// Whether `signature` is a valid RSASSA-PKCS1-v1_5 SHA-256 signature of `input` under the RSA key
// `jwk` ("kty" "RSA" with "n" and "e"). False for a key that is not a usable RSA public key, and
// without the cipher module (platform/crypto/cipher_module.h).
bool verifyRs256(const QByteArray& input, const QByteArray& signature, const QJsonObject& jwk);

}  // namespace oauth
