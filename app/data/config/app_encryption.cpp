#include "app/data/config/app_encryption.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <stdexcept>

#include "build_settings.h"
#include "platform/crypto/aes_ctr.h"

namespace {
QByteArray key() { return QByteArray(build_settings::kAesKey); }
QByteArray iv() { return QByteArray(build_settings::kAesIv); }
}  // namespace

QString AppEncryption::encrypt(const QString& plain) {
  return QString::fromLatin1(crypto::aes128Ctr(key(), iv(), plain.toUtf8()).toHex());
}

QString AppEncryption::decrypt(const QString& hex) {
  static const QRegularExpression hexOnly(QStringLiteral("^(?:[0-9a-fA-F]{2})*$"));
  if (!hexOnly.match(hex).hasMatch()) throw std::invalid_argument("FormatException: not hex text");
  QByteArray bytes = crypto::aes128Ctr(key(), iv(), QByteArray::fromHex(hex.toLatin1()));
  // Malformed sequences become the replacement character.
  return QString::fromUtf8(bytes);
}
