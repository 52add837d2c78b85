// The signing key of the stand-in identity providers: an RSA key made when first needed (never
// stored), published as a JSON Web Key, and RS256 JWTs signed with it.
#pragma once

#include <QJsonObject>

#include <memory>
#include <string>

namespace devserver {

class TokenSigner {
 public:
  explicit TokenSigner(std::string kid);
  ~TokenSigner();
  TokenSigner(const TokenSigner&) = delete;
  TokenSigner& operator=(const TokenSigner&) = delete;

  const std::string& kid() const { return kid_; }
  // {"kty":"RSA","use":"sig","alg":"RS256","kid":...,"n":...,"e":...}
  QJsonObject jwk() const;
  // A compact JWT: header {"alg":"RS256","typ":"JWT","kid": kid()} and `payload`.
  std::string sign(const QJsonObject& payload) const;
  // Whether `token` is a compact JWT this signer signed.
  bool verify(const std::string& token) const;

 private:
  struct Key;
  const Key& key() const;
  std::string kid_;
  mutable std::unique_ptr<Key> key_;
};

// base64url without padding.
std::string base64Url(const std::string& bytes);

}  // namespace devserver
