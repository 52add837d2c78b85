// AES-128 in counter mode (NIST SP 800-38A): the IV is the initial counter block, incremented as
// one 128-bit big-endian number per block. Output has exactly the input's length.
#pragma once

#include <QByteArray>

namespace crypto {

// Throws std::invalid_argument when key or iv is not 16 bytes, std::runtime_error on a cipher failure
// (the cipher module missing is one, platform/crypto/cipher_module.h).
QByteArray aes128Ctr(const QByteArray& key, const QByteArray& iv, const QByteArray& input);

}  // namespace crypto
