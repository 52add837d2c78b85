// Translation maps by locale name; looked up by key.
#pragma once

#include <QMap>
#include <QString>

namespace reactive {

class Translations {
 public:
  using Map = QMap<QString, QMap<QString, QString>>;
  virtual ~Translations() = default;
  void setKeys(Map keys) { keys_ = std::move(keys); }
  const Map& keys() const { return keys_; }
  // The text for `key` in `locale`, else in `fallback`, else the key itself.
  QString tr(const QString& key, const QString& locale, const QString& fallback = {}) const {
    if (auto it = keys_.constFind(locale); it != keys_.constEnd() && it->contains(key)) return it->value(key);
    if (auto it = keys_.constFind(fallback); it != keys_.constEnd() && it->contains(key)) return it->value(key);
    return key;
  }

 private:
  Map keys_;
};

}  // namespace reactive
