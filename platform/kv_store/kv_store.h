// A key-value store kept as one JSON object in a file, written atomically after each change.
// A file that is not a JSON object is moved aside and a fresh store is used.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace kv {

class KvStore {
 public:
  // The one store of the process (host and design module share it).
  static KvStore& shared();

  // Opens `path` (idempotent for the same path). Returns an error text when the file had to be
  // moved aside (the store is usable either way).
  QString open(const QString& path);
  bool isOpen() const { return !path_.isEmpty(); }
  QString path() const { return path_; }

  QJsonValue read(const QString& key) const { return data_.value(key); }
  bool contains(const QString& key) const { return data_.contains(key); }
  void write(const QString& key, const QJsonValue& value);
  void remove(const QString& key);
  // Forgets the open file (tests open another one afterwards).
  void close();

 private:
  bool save();
  QString path_;
  QJsonObject data_;
};

}  // namespace kv
