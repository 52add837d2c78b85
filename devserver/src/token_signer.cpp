/*
 * Makes RS256 JSON Web Tokens with OpenSSL and checks them again. The public half of the key goes
 * out through jwk, so that a client can verify what sign produced. The methods jwk, sign and
 * verify all get the key from key(), which generates it on first use, so they can be called in any
 * order and agree on one key per signer.
 */
#include "devserver/src/token_signer.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <QByteArray>
#include <QJsonDocument>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace devserver {

// Example: the bytes 01 00 01, the usual RSA exponent 65537, become "AQAB".
std::string base64Url(const std::string& bytes) {
  return QByteArray::fromStdString(bytes)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

// Owns the OpenSSL key. EVP_PKEY_free accepts null, so a Key whose generation failed can be
// destroyed too.
struct TokenSigner::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

TokenSigner::TokenSigner(std::string kid) : kid_(std::move(kid)) {}
// Defaulted here because the unique_ptr needs the complete Key type to delete it.
TokenSigner::~TokenSigner() = default;

// The mutex is shared by all signers, so two threads cannot both generate a key. The reference
// stays usable after the lock is released because key_ is never replaced once set. A failed
// generation throws before key_ is assigned, and the next call tries again.
const TokenSigner::Key& TokenSigner::key() const {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (!key_) {
    auto k = std::make_unique<Key>();
    k->pkey = EVP_RSA_gen(2048);
    if (!k->pkey) throw std::runtime_error("could not make an RSA key");
    key_ = std::move(k);
  }
  return *key_;
}

namespace {
// Returns the number as big-endian bytes without leading zeros, the form a JWK expects. With bn
// null on entry OpenSSL allocates it, so it must be freed here. A 2048-bit modulus gives 256
// bytes.
std::string bignumParam(EVP_PKEY* pkey, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, name, &bn) != 1) throw std::runtime_error("no RSA parameter");
  std::string out(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  BN_free(bn);
  return out;
}
}  // namespace

QJsonObject TokenSigner::jwk() const {
  EVP_PKEY* pkey = key().pkey;
  return QJsonObject{{"kty", "RSA"},
                     {"use", "sig"},
                     {"alg", "RS256"},
                     {"kid", QString::fromStdString(kid_)},
                     {"n", QString::fromStdString(base64Url(bignumParam(pkey, OSSL_PKEY_PARAM_RSA_N)))},
                     {"e", QString::fromStdString(base64Url(bignumParam(pkey, OSSL_PKEY_PARAM_RSA_E)))}};
}

std::string TokenSigner::sign(const QJsonObject& payload) const {
  const QJsonObject header{{"alg", "RS256"}, {"typ", "JWT"}, {"kid", QString::fromStdString(kid_)}};
  const std::string input = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact).toStdString()) + "." +
                            base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString());
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::vector<unsigned char> signature;
  bool ok =
      md && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key().pkey) == 1 &&
      EVP_DigestSign(md, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  if (ok) {
    signature.resize(length);
    ok = EVP_DigestSign(md, signature.data(), &length, reinterpret_cast<const unsigned char*>(input.data()),
                        input.size()) == 1;
  }
  EVP_MD_CTX_free(md);
  if (!ok) throw std::runtime_error("could not sign the token");
  return input + "." + base64Url(std::string(reinterpret_cast<const char*>(signature.data()), length));
}

bool TokenSigner::verify(const std::string& token) const {
  const auto last = token.rfind('.');
  // Fewer than two dots is no compact JWT: "a.b" stops here. Only the signature is checked below;
  // the payload's claims, expiry included, are not read.
  if (last == std::string::npos || token.find('.') == last) return false;
  const std::string input = token.substr(0, last);
  const QByteArray signature =
      QByteArray::fromBase64(QByteArray::fromStdString(token.substr(last + 1)), QByteArray::Base64UrlEncoding);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  const bool ok = md && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key().pkey) == 1 &&
                  EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature.constData()),
                                   static_cast<std::size_t>(signature.size()),
                                   reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  EVP_MD_CTX_free(md);
  return ok;
}

}  // namespace devserver
