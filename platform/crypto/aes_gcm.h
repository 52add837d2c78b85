// AES-256 in Galois/counter mode: enciphers and authenticates. A sealed value is the 12-byte
// nonce, the ciphertext and the 16-byte tag, one after the other; a fresh random nonce per value.
#pragma once

#include <QByteArray>
#include <optional>

namespace crypto {

// Throws std::invalid_argument when key is not 32 bytes, std::runtime_error on a cipher failure
// (the cipher module missing is one, platform/crypto/cipher_module.h).
QByteArray aes256GcmSeal(const QByteArray& key, const QByteArray& plain);
// Nothing when the value was not sealed with this key or was changed since, or without the cipher
// module.
std::optional<QByteArray> aes256GcmOpen(const QByteArray& key, const QByteArray& sealed);

}  // namespace crypto
