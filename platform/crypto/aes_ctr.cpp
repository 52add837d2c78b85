#include "platform/crypto/aes_ctr.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace crypto {

QByteArray aes128Ctr(const QByteArray& key, const QByteArray& iv, const QByteArray& input) {
  if (key.size() != 16 || iv.size() != 16) throw std::invalid_argument("AES-128 needs a 16-byte key and IV");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) throw std::runtime_error("cipher context");
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                         reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
    throw std::runtime_error("cipher init");
  QByteArray out(input.size(), Qt::Uninitialized);
  int len = 0;
  if (!input.isEmpty() &&
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())) != 1)
    throw std::runtime_error("cipher update");
  int tail = 0;
  if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail) != 1)
    throw std::runtime_error("cipher final");
  out.resize(len + tail);
  return out;
}

}  // namespace crypto
