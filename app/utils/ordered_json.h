// Qt's JSON objects keep their keys sorted. Where a request's members must go out in a given
// order, the object is written here, member by member, in the order the caller adds them.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

class OrderedJsonObject {
 public:
  OrderedJsonObject() = default;
  OrderedJsonObject(std::initializer_list<QPair<QString, QJsonValue>> members) : members_(members) {}

  // Adds a member after those already added (a key given twice is written twice, as asked).
  OrderedJsonObject& add(const QString& key, const QJsonValue& value) {
    members_.append({key, value});
    return *this;
  }
  // A nested object whose own order matters too.
  OrderedJsonObject& add(const QString& key, const OrderedJsonObject& value) {
    nested_.append({members_.size(), value.toJson()});
    members_.append({key, QJsonValue()});
    return *this;
  }

  // Compact JSON text: {"k1":v1,"k2":v2,...} in the order added. Values are written as Qt writes
  // them (a nested QJsonObject's own keys sorted).
  QByteArray toJson() const;

 private:
  QList<QPair<QString, QJsonValue>> members_;
  QList<QPair<qsizetype, QByteArray>> nested_;  // member index -> written text
};
