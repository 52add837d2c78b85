// A keyword of the answer and the address it links to (the "keywords" event).
#pragma once

#include <QJsonObject>
#include <QString>

class KeywordLink {
 public:
  QString keyword;
  QString url;

  // Both keys are required texts; throws JsonFormatError otherwise.
  static KeywordLink fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // "KeywordLink{keyword: ..., url: ...}"
  QString toString() const;

  bool operator==(const KeywordLink&) const = default;
};
