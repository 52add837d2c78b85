#include "app/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// A single value as JSON text, written by Qt inside an array whose brackets are then dropped.
QByteArray valueText(const QJsonValue& value) {
  const QByteArray inArray = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return inArray.mid(1, inArray.size() - 2);
}
}  // namespace

QByteArray OrderedJsonObject::toJson() const {
  QByteArray out;
  out += '{';
  qsizetype nextNested = 0;
  for (qsizetype i = 0; i < members_.size(); ++i) {
    if (i > 0) out += ',';
    out += valueText(members_.at(i).first);
    out += ':';
    if (nextNested < nested_.size() && nested_.at(nextNested).first == i)
      out += nested_.at(nextNested++).second;
    else
      out += valueText(members_.at(i).second);
  }
  out += '}';
  return out;
}
