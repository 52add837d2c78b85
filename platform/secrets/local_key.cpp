#include "platform/secrets/local_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/secrets/user_seal.h"

namespace secrets {
namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// What goes into the file: the key itself on Unix (the file's mode guards it), the key sealed
// for this user on Windows. Empty when the system refuses.
QByteArray wrap(const QByteArray& key) {
  const std::optional<std::string> sealed = sealForUser(key.toStdString());
  return sealed ? QByteArray::fromStdString(*sealed) : QByteArray();
}

QByteArray unwrap(const QByteArray& stored) {
  const std::optional<std::string> key = unsealForUser(stored.toStdString());
  return key ? QByteArray::fromStdString(*key) : QByteArray();
}

QByteArray readKey(const QString& file, QString* error) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("the key file cannot be read (%1)").arg(f.errorString());
    return {};
  }
  // Only this user may read it, whatever an earlier build or a copy left.
  f.setPermissions(kOwnerOnly);
  const QByteArray key = unwrap(f.read(4096));
  if (key.size() != LocalKey::kBytes) {
    if (error) *error = QStringLiteral("the key file holds no key");
    return {};
  }
  return key;
}
}  // namespace

QByteArray LocalKey::loadOrCreate(const QString& file, QString* error) {
  if (QFileInfo::exists(file)) return readKey(file, error);
  const QString folder = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(folder)) {
    if (error) *error = QStringLiteral("the folder of the key file cannot be made");
    return {};
  }
  QByteArray key(kBytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(key.data()),
                                       reinterpret_cast<quint32*>(key.data() + kBytes));
  const QByteArray stored = wrap(key);
  if (stored.isEmpty()) {
    if (error) *error = QStringLiteral("the key cannot be wrapped for this user");
    return {};
  }
  // Written whole under another name, then put in place only if no other instance made one first.
  const QString temp = file + QStringLiteral(".new-") + QString::number(QRandomGenerator::system()->generate(), 16);
  {
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly) || f.write(stored) != stored.size() ||
        !f.flush()) {
      if (error) *error = QStringLiteral("the key file cannot be written (%1)").arg(f.errorString());
      f.close();
      QFile::remove(temp);
      return {};
    }
  }
  if (!QFile::rename(temp, file)) {
    QFile::remove(temp);
    return readKey(file, error);
  }
  return key;
}

}  // namespace secrets
