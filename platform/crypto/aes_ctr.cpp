/*
 * Checks the sizes of key and IV, then hands the work to the cipher module, whose engine reads 16
 * bytes from each without checking again.
 */
#include "platform/crypto/aes_ctr.h"

#include <stdexcept>

#include "platform/crypto/cipher_module.h"

namespace crypto {

QByteArray aes128Ctr(const QByteArray& key, const QByteArray& iv, const QByteArray& input) {
  if (key.size() != 16 || iv.size() != 16) throw std::invalid_argument("AES-128 needs a 16-byte key and IV");
  QString why;
  CipherEngine* engine = CipherModule::engine(&why);
  if (!engine) throw std::runtime_error(why.toStdString());
  return engine->aes128Ctr(key, iv, input);
}

}  // namespace crypto
