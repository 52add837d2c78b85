#include "platform/oauth/jwt.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <QJsonDocument>
#include <QList>
#include <memory>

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

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BldFree {
  void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

std::unique_ptr<BIGNUM, BnFree> bignum(const QJsonObject& jwk, const char* name) {
  const QJsonValue v = jwk.value(QLatin1String(name));
  if (!v.isString()) return nullptr;
  const auto bytes = fromBase64Url(v.toString().toLatin1());
  if (!bytes || bytes->isEmpty()) return nullptr;
  return std::unique_ptr<BIGNUM, BnFree>(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes->constData()), int(bytes->size()), nullptr));
}

std::unique_ptr<EVP_PKEY, PkeyFree> rsaKey(const QJsonObject& jwk) {
  if (jwk.value(QStringLiteral("kty")).toString() != QLatin1String("RSA")) return nullptr;
  auto n = bignum(jwk, "n");
  auto e = bignum(jwk, "e");
  if (!n || !e || BN_num_bits(n.get()) < 2048) return nullptr;
  std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
  if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
    return nullptr;
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    return nullptr;
  return std::unique_ptr<EVP_PKEY, PkeyFree>(key);
}
}  // namespace

std::optional<Jwt> Jwt::parse(QByteArrayView token) {
  const QList<QByteArrayView> parts = [&] {
    QList<QByteArrayView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= token.size(); ++i) {
      if (i == token.size() || token[i] == '.') {
        out.append(token.sliced(start, i - start));
        start = i + 1;
      }
    }
    return out;
  }();
  if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
  Jwt jwt;
  const auto header = jsonPart(parts[0]);
  const auto payload = jsonPart(parts[1]);
  const auto signature = fromBase64Url(parts[2]);
  if (!header || !payload || !signature) return std::nullopt;
  jwt.header = *header;
  jwt.payload = *payload;
  jwt.signingInput = token.first(parts[0].size() + 1 + parts[1].size()).toByteArray();
  jwt.signature = *signature;
  return jwt;
}

bool verifyRs256(const QByteArray& input, const QByteArray& signature, const QJsonObject& jwk) {
  const auto key = rsaKey(jwk);
  if (!key || signature.isEmpty()) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
  if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          size_t(signature.size()), reinterpret_cast<const unsigned char*>(input.constData()),
                          size_t(input.size())) == 1;
}

}  // namespace oauth
