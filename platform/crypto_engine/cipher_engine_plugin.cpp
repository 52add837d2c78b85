// The cipher module's entry: the plugin object the application library loads at the first value it
// enciphers or deciphers or the first signature it checks (platform/crypto/cipher_module.h), with
// OpenSSL's libcrypto behind it.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <QObject>
#include <memory>
#include <stdexcept>

#include "platform/crypto/cipher_module.h"

namespace crypto {

namespace {
constexpr int kGcmNonce = 12;
constexpr int kGcmTag = 16;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
const unsigned char* u(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
// Calling data() detaches a shared array first, so OpenSSL's writes do not reach another copy of
// it.
unsigned char* u(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

// This and the deleters below let unique_ptr free OpenSSL's objects on each early return and when
// an exception is thrown.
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

// Reads the bytes as a big-endian number: 01 00 01 gives 65537. Empty input gives null, which
// rsaKey takes as an unusable key.
std::unique_ptr<BIGNUM, BnFree> bignum(const QByteArray& bytes) {
  if (bytes.isEmpty()) return nullptr;
  return std::unique_ptr<BIGNUM, BnFree>(BN_bin2bn(u(bytes), int(bytes.size()), nullptr));
}

// The RSA public key of modulus n and exponent e; nothing under 2048 bits.
std::unique_ptr<EVP_PKEY, PkeyFree> rsaKey(const QByteArray& nBytes, const QByteArray& eBytes) {
  auto n = bignum(nBytes);
  auto e = bignum(eBytes);
  // The bits are counted from the highest one set, so leading zero bytes add nothing: 256 bytes
  // that begin with 0x7F make 2047 bits and are refused.
  if (!n || !e || BN_num_bits(n.get()) < 2048) return nullptr;
  std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
  if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
    return nullptr;
  // The builder holds only pointers to n and e until this call copies their values, so both must
  // live at least this long.
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    return nullptr;
  return std::unique_ptr<EVP_PKEY, PkeyFree>(key);
}
}  // namespace

// The object has no fields of its own and each call makes its own OpenSSL context, so calls on
// different threads share no cipher state. Keep it so: the interface promises use from any thread.
class CipherEnginePlugin : public QObject, public CipherEngine {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VARNEL_CIPHER_ENGINE_IID)
  Q_INTERFACES(crypto::CipherEngine)

 public:
  QByteArray aes256GcmSeal(const QByteArray& key, const QByteArray& plain) override {
    QByteArray nonce(kGcmNonce, Qt::Uninitialized);
    if (RAND_bytes(u(nonce), kGcmNonce) != 1) throw std::runtime_error("no random nonce");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // No nonce length is set because 12 bytes is OpenSSL's default for GCM; another kGcmNonce
    // would need that set before the nonce is given.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce)) != 1)
      throw std::runtime_error("cipher init");
    // GCM adds no padding, so the ciphertext is as long as the plain value.
    QByteArray out(plain.size(), Qt::Uninitialized);
    int len = 0, tail = 0;
    // An empty value skips the update and leaves len at 0; it still gets a tag.
    if (!plain.isEmpty() && EVP_EncryptUpdate(ctx.get(), u(out), &len, u(plain), int(plain.size())) != 1)
      throw std::runtime_error("cipher update");
    if (EVP_EncryptFinal_ex(ctx.get(), u(out) + len, &tail) != 1) throw std::runtime_error("cipher final");
    QByteArray tag(kGcmTag, Qt::Uninitialized);
    // The tag can be read only after the final step has completed it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTag, u(tag)) != 1)
      throw std::runtime_error("cipher tag");
    // Five plain bytes give 12 + 5 + 16 = 33 bytes, and an empty value gives 28, the least that
    // aes256GcmOpen accepts.
    return nonce + out.left(len + tail) + tag;
  }

  std::optional<QByteArray> aes256GcmOpen(const QByteArray& key, const QByteArray& sealed) override {
    if (sealed.size() < kGcmNonce + kGcmTag) return std::nullopt;
    const QByteArray nonce = sealed.left(kGcmNonce);
    // What lies between nonce and tag: for 33 sealed bytes, 33 - 12 - 16 = 5 from offset 12.
    const QByteArray body = sealed.mid(kGcmNonce, sealed.size() - kGcmNonce - kGcmTag);
    // Not const, because the control call that takes the tag wants a writable pointer.
    QByteArray tag = sealed.right(kGcmTag);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce)) != 1) return std::nullopt;
    QByteArray out(body.size(), Qt::Uninitialized);
    int len = 0, tail = 0;
    if (!body.isEmpty() && EVP_DecryptUpdate(ctx.get(), u(out), &len, u(body), int(body.size())) != 1)
      return std::nullopt;
    // The expected tag must be in place before the final step, which compares it with the computed
    // one.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTag, u(tag)) != 1) return std::nullopt;
    // The deciphered bytes are already in `out` here but not yet authenticated, so they must not
    // leave this method unless this step succeeds.
    if (EVP_DecryptFinal_ex(ctx.get(), u(out) + len, &tail) != 1) return std::nullopt;
    out.resize(len + tail);
    return out;
  }

  // Counter mode XORs the input with a key stream, so this one method both enciphers and
  // deciphers: running the output through again with the same key and IV gives the input back.
  QByteArray aes128Ctr(const QByteArray& key, const QByteArray& iv, const QByteArray& input) override {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) throw std::runtime_error("cipher context");
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr, u(key), u(iv)) != 1)
      throw std::runtime_error("cipher init");
    QByteArray out(input.size(), Qt::Uninitialized);
    int len = 0;
    if (!input.isEmpty() && EVP_EncryptUpdate(ctx.get(), u(out), &len, u(input), int(input.size())) != 1)
      throw std::runtime_error("cipher update");
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), u(out) + len, &tail) != 1) throw std::runtime_error("cipher final");
    out.resize(len + tail);
    return out;
  }

  bool rs256Verify(const QByteArray& n, const QByteArray& e, const QByteArray& input,
                   const QByteArray& signature) override {
    const auto key = rsaKey(n, e);
    if (!key || signature.isEmpty()) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    // No padding is chosen because OpenSSL's default for a plain RSA key is PKCS #1 v1.5, the one
    // RS256 uses.
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
    // The result is 1 for a match, 0 for a mismatch and possibly negative for an error; comparing
    // with 1 keeps an error from counting as true.
    return EVP_DigestVerify(md.get(), u(signature), size_t(signature.size()), u(input), size_t(input.size())) == 1;
  }
};

}  // namespace crypto

#include "cipher_engine_plugin.moc"
