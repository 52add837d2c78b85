/*
 * Checks the key's length before asking the cipher module, whose engine does not check it again.
 * Opening answers a failure with an empty result, so its caller cannot tell a wrong key from a
 * missing module.
 */
#include "platform/crypto/aes_gcm.h"

#include <stdexcept>

#include "platform/crypto/cipher_module.h"

namespace crypto {

QByteArray aes256GcmSeal(const QByteArray& key, const QByteArray& plain) {
  if (key.size() != 32) throw std::invalid_argument("AES-256 needs a 32-byte key");
  QString why;
  CipherEngine* engine = CipherModule::engine(&why);
  if (!engine) throw std::runtime_error(why.toStdString());
  return engine->aes256GcmSeal(key, plain);
}

std::optional<QByteArray> aes256GcmOpen(const QByteArray& key, const QByteArray& sealed) {
  if (key.size() != 32) return std::nullopt;
  CipherEngine* engine = CipherModule::engine();
  if (!engine) return std::nullopt;
  return engine->aes256GcmOpen(key, sealed);
}

}  // namespace crypto
