// Encryption of what the client stores: AES-128 in counter mode with the build's key and IV,
// written as lower-case hex text.
#pragma once

#include <QString>

class AppEncryption {
 public:
  static QString encrypt(const QString& plain);
  // Throws std::invalid_argument when `hex` is not hex text of whole bytes.
  static QString decrypt(const QString& hex);
};
