// Named, cached cells over the key-value store file. Tokens are kept by the secret vault; every
// other cell lives in the store file.
#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <optional>

class _Store {
 public:
  // Opens the store file under the data folder and loads the secrets. Returns an error text when
  // the file could not be read and was moved aside (to every caller, not only the first). A save
  // that fails from then on is logged and told to the user once per run of failures.
  static QCoro::Task<QString> init();
  // The message for a store that had to be reset at opening.
  static void tellUserAboutReset();
  static QString filePath();
  static QJsonValue read(const QString& key);
  static void write(const QString& key, const QJsonValue& value);
  static void remove(const QString& key);
};

template <typename T>
struct StoreValueTraits;
template <>
struct StoreValueTraits<QString> {
  static std::optional<QString> fromJson(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    return std::nullopt;
  }
  static QJsonValue toJson(const QString& v) { return v; }
  static QString text(const QString& v) { return v; }
};
template <>
struct StoreValueTraits<int> {
  static std::optional<int> fromJson(const QJsonValue& v) {
    if (v.isDouble()) return v.toInt();
    return std::nullopt;
  }
  static QJsonValue toJson(int v) { return v; }
  static QString text(int v) { return QString::number(v); }
};

// One cell: a key and a cached value.
template <typename T>
class _StoreObject {
 public:
  explicit _StoreObject(QString key) : key_(std::move(key)) { value_ = load(); }
  // With a value: writes and caches it. Then, while the cache is empty, reads the store.
  std::optional<T> operator()(std::optional<T> value = std::nullopt) {
    if (value) {
      save(*value);
      value_ = value;
    }
    if (!value_) value_ = load();
    return value_;
  }
  void erase() {
    drop();
    value_.reset();
  }
  // Reads the store again, whatever the cache holds.
  std::optional<T> reload() {
    value_ = load();
    return value_;
  }
  QString toString() const { return value_ ? StoreValueTraits<T>::text(*value_) : QStringLiteral("null"); }
  const QString& key() const { return key_; }

 private:
  std::optional<T> load() const;
  void save(const T& v) const;
  void drop() const;
  QString key_;
  std::optional<T> value_;
};

class LocalStore {
 public:
  static _StoreObject<QString>& authToken();
  static _StoreObject<QString>& refreshToken();
  static _StoreObject<QString>& ipAddress();
  static _StoreObject<QString>& user();
  static _StoreObject<int>& themeMode();
  static _StoreObject<QString>& currentLocale();
  // Every cell reads the store again (after the store file was reopened, in tests).
  static void reloadAll();
};
