// One result of the answer's Images tab (the "images" event). Every key is required.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class ImageModel {
 public:
  int position = 0;
  QString thumbnail;
  QString sourceUrl;
  QString title;
  QString link;
  QString source;
  QString favicon;

  // Throws JsonFormatError when a key is missing or of the wrong type.
  static ImageModel fromJson(const QJsonObject& json);
  // Every item must be an object that reads as an ImageModel; otherwise the whole list fails.
  static QList<ImageModel> listFromJson(const QJsonArray& json);
  QJsonObject toJson() const;

  bool operator==(const ImageModel&) const = default;
};
