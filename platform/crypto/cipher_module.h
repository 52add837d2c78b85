// OpenSSL's libcrypto, a large library to load, is used by a module of its own beside the
// application library, loaded at the first value enciphered or deciphered or signature checked:
// start-up does not map it before something needs it. The functions of aes_gcm.h, aes_ctr.h and
// platform/oauth/jwt.h go through it; without the module nothing is enciphered, deciphered or
// accepted as signed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtPlugin>
#include <optional>

namespace crypto {

// What the cipher module does. The callers check the sizes of keys and IVs first. Callable from
// any thread.
class CipherEngine {
 public:
  virtual ~CipherEngine() = default;
  // Throws std::runtime_error on a cipher failure.
  virtual QByteArray aes256GcmSeal(const QByteArray& key, const QByteArray& plain) = 0;
  virtual std::optional<QByteArray> aes256GcmOpen(const QByteArray& key, const QByteArray& sealed) = 0;
  // Throws std::runtime_error on a cipher failure.
  virtual QByteArray aes128Ctr(const QByteArray& key, const QByteArray& iv, const QByteArray& input) = 0;
  // Whether `signature` is a valid RSASSA-PKCS1-v1_5 SHA-256 signature of `input` under the RSA
  // public key of modulus `n` and exponent `e` (unsigned big-endian). False for a modulus under
  // 2048 bits or a key that is not usable.
  virtual bool rs256Verify(const QByteArray& n, const QByteArray& e, const QByteArray& input,
                           const QByteArray& signature) = 0;
};

class CipherModule {
 public:
  // The module's engine, loaded at the first call (from any thread); nullptr (with the reason in
  // `error`) when the module cannot be loaded. The module stays loaded for the rest of the process.
  static CipherEngine* engine(QString* error = nullptr);
  static bool isLoaded();
  // The module file: next to the library this code is linked into.
  static QString path();
  // Another module file (tests); forgets an earlier failure to load.
  static void setPath(const QString& path);
};

}  // namespace crypto

#define VARNEL_CIPHER_ENGINE_IID "ai.varnel.crypto.CipherEngine/1.0"
Q_DECLARE_INTERFACE(crypto::CipherEngine, VARNEL_CIPHER_ENGINE_IID)
