#include "platform/crypto/aes_gcm.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace crypto {
namespace {
constexpr int kNonce = 12;
constexpr int kTag = 16;
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
const unsigned char* u(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
unsigned char* u(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }
}  // namespace

QByteArray aes256GcmSeal(const QByteArray& key, const QByteArray& plain) {
  if (key.size() != 32) throw std::invalid_argument("AES-256 needs a 32-byte key");
  QByteArray nonce(kNonce, Qt::Uninitialized);
  if (RAND_bytes(u(nonce), kNonce) != 1) throw std::runtime_error("no random nonce");
  Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce)) != 1)
    throw std::runtime_error("cipher init");
  QByteArray out(plain.size(), Qt::Uninitialized);
  int len = 0, tail = 0;
  if (!plain.isEmpty() && EVP_EncryptUpdate(ctx.get(), u(out), &len, u(plain), int(plain.size())) != 1)
    throw std::runtime_error("cipher update");
  if (EVP_EncryptFinal_ex(ctx.get(), u(out) + len, &tail) != 1) throw std::runtime_error("cipher final");
  QByteArray tag(kTag, Qt::Uninitialized);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, u(tag)) != 1) throw std::runtime_error("cipher tag");
  return nonce + out.left(len + tail) + tag;
}

std::optional<QByteArray> aes256GcmOpen(const QByteArray& key, const QByteArray& sealed) {
  if (key.size() != 32 || sealed.size() < kNonce + kTag) return std::nullopt;
  const QByteArray nonce = sealed.left(kNonce);
  const QByteArray body = sealed.mid(kNonce, sealed.size() - kNonce - kTag);
  QByteArray tag = sealed.right(kTag);
  Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce)) != 1) return std::nullopt;
  QByteArray out(body.size(), Qt::Uninitialized);
  int len = 0, tail = 0;
  if (!body.isEmpty() && EVP_DecryptUpdate(ctx.get(), u(out), &len, u(body), int(body.size())) != 1)
    return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, u(tag)) != 1) return std::nullopt;
  if (EVP_DecryptFinal_ex(ctx.get(), u(out) + len, &tail) != 1) return std::nullopt;
  out.resize(len + tail);
  return out;
}

}  // namespace crypto
