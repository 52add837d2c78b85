#include "platform/kv_store/kv_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace kv {

KvStore& KvStore::shared() {
  static KvStore store;
  return store;
}

QString KvStore::open(const QString& path) {
  if (path_ == path) return {};
  path_ = path;
  data_ = {};
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.exists()) return {};
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("store file cannot be read: ") + f.errorString();
  const QByteArray bytes = f.readAll();
  f.close();
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error == QJsonParseError::NoError && doc.isObject()) {
    data_ = doc.object();
    return {};
  }
  QString aside = path + ".corrupt-" + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmsszzz");
  QFile::rename(path, aside);
  return QStringLiteral("store file is not a JSON object (%1); moved aside to %2")
      .arg(err.error == QJsonParseError::NoError ? QStringLiteral("not an object") : err.errorString(), aside);
}

void KvStore::write(const QString& key, const QJsonValue& value) {
  data_.insert(key, value);
  save();
}

void KvStore::remove(const QString& key) {
  if (!data_.contains(key)) return;
  data_.remove(key);
  save();
}

void KvStore::close() {
  path_.clear();
  data_ = {};
}

bool KvStore::save() {
  if (path_.isEmpty()) return false;
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QJsonDocument(data_).toJson(QJsonDocument::Compact));
  return f.commit();
}

}  // namespace kv
