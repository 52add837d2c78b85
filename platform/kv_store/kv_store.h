// A key-value store kept as one JSON object in a file, written atomically after each change.
// A file that cannot be read or is not a JSON object is moved aside and a fresh store is used.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>

namespace kv {

class KvStore {
 public:
  // The one store of the process (host and design module share it).
  static KvStore& shared();

  // Opens `path` (idempotent for the same path). Returns an error text when the file had to be
  // moved aside (the store is usable either way); `openError` keeps that text for later callers.
  QString open(const QString& path);
  bool isOpen() const { return !path_.isEmpty(); }
  QString path() const { return path_; }
  QString openError() const { return openError_; }

  QJsonValue read(const QString& key) const { return data_.value(key); }
  bool contains(const QString& key) const { return data_.contains(key); }
  // Both change the store in memory and then save it; false when the save failed.
  bool write(const QString& key, const QJsonValue& value);
  bool remove(const QString& key);
  // Forgets the open file (tests open another one afterwards).
  void close();

  // Called with the reason when a save fails after the last one succeeded (or after opening), so
  // a run of failures is reported once. Cleared by close().
  using SaveFailedHandler = std::function<void(const QString& reason)>;
  void setSaveFailedHandler(SaveFailedHandler handler) { onSaveFailed_ = std::move(handler); }
  bool lastSaveFailed() const { return saveFailing_; }

 private:
  bool save();
  void removeStaleTemporaries() const;
  QString path_;
  QString openError_;
  QJsonObject data_;
  bool saveFailing_ = false;
  SaveFailedHandler onSaveFailed_;
};

}  // namespace kv
