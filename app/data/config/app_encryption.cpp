/*
 * Turns text into hex ciphertext and back, with two formats that are not interchangeable: one uses
 * the build's IV, the other carries its own nonce in front. Both decrypting methods check the hex
 * first.
 */
#include "app/data/config/app_encryption.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <stdexcept>

#include "build_settings.h"
#include "platform/crypto/aes_ctr.h"

namespace {
QByteArray key() { return QByteArray(build_settings::kAesKey); }
QByteArray iv() { return QByteArray(build_settings::kAesIv); }
constexpr int kNonceBytes = 16;

QByteArray hexBytes(const QString& hex) {
  // QByteArray::fromHex skips characters it can't read, so bad input must be refused beforehand.
  // Empty text passes and gives no bytes.
  static const QRegularExpression hexOnly(QStringLiteral("^(?:[0-9a-fA-F]{2})*$"));
  if (!hexOnly.match(hex).hasMatch()) throw std::invalid_argument("FormatException: not hex text");
  return QByteArray::fromHex(hex.toLatin1());
}
}  // namespace

QString AppEncryption::encrypt(const QString& plain) {
  return QString::fromLatin1(crypto::aes128Ctr(key(), iv(), plain.toUtf8()).toHex());
}

QString AppEncryption::decrypt(const QString& hex) {
  // Counter mode is its own inverse, so the enciphering call also deciphers.
  QByteArray bytes = crypto::aes128Ctr(key(), iv(), hexBytes(hex));
  // Malformed sequences become the replacement character.
  return QString::fromUtf8(bytes);
}

QString AppEncryption::encryptWithNonce(const QString& plain) {
  QByteArray nonce(kNonceBytes, Qt::Uninitialized);
  // Fills the buffer as four 32-bit words, so kNonceBytes must stay a multiple of four.
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(nonce.data()),
                                       reinterpret_cast<quint32*>(nonce.data() + kNonceBytes));
  return QString::fromLatin1((nonce + crypto::aes128Ctr(key(), nonce, plain.toUtf8())).toHex());
}

QString AppEncryption::decryptWithNonce(const QString& hex) {
  const QByteArray bytes = hexBytes(hex);
  // Exactly 16 bytes (32 hex digits) is valid and yields empty text.
  if (bytes.size() < kNonceBytes) throw std::invalid_argument("FormatException: no nonce");
  return QString::fromUtf8(crypto::aes128Ctr(key(), bytes.left(kNonceBytes), bytes.mid(kNonceBytes)));
}
