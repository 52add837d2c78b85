// Encryption of what the client stores: AES-128 in counter mode with the build's key and IV,
// written as lower-case hex text.
#pragma once

#include <QString>

class AppEncryption {
 public:
  // The shared form of the stored user record, which the design module reads as well: the build's
  // fixed IV for every value.
  static QString encrypt(const QString& plain);
  // Throws std::invalid_argument when `hex` is not hex text of whole bytes.
  static QString decrypt(const QString& hex);

  // The form for everything else the client enciphers: a fresh random 16-byte initial counter
  // block per value, written in front of the ciphertext (both as hex), so that no two values
  // share a keystream.
  static QString encryptWithNonce(const QString& plain);
  // Throws std::invalid_argument when `hex` is not hex text of whole bytes or has no nonce.
  static QString decryptWithNonce(const QString& hex);
};
