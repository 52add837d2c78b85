// One place of the answer's map (the "mapData" event), with its coordinates. Every key is
// optional; a value of the wrong type fails the item.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class Coordinates {
 public:
  std::optional<double> latitude;
  std::optional<double> longitude;

  // Throws JsonFormatError when a value is not a number.
  static Coordinates fromJson(const QJsonObject& json);
  QJsonObject toJson() const;

  bool operator==(const Coordinates&) const = default;
};

class MapData {
 public:
  std::optional<Coordinates> coordinates;
  std::optional<QString> placeId;  // "place_id"
  std::optional<QString> title;
  std::optional<QString> url;
  std::optional<bool> paid;
  std::optional<QString> address;
  std::optional<double> stars;  // any number, kept as floating point
  std::optional<QString> phone;
  std::optional<QString> type;
  std::optional<QString> photo;
  std::optional<QString> mapUrl;
  std::optional<qint64> userRatingCount;  // whole numbers only

  // Throws JsonFormatError when a value is of the wrong type.
  static MapData fromJson(const QJsonObject& json);
  // Every item must be an object that reads as a MapData; otherwise the whole list fails.
  static QList<MapData> listFromJson(const QJsonArray& json);
  QJsonObject toJson() const;

  bool operator==(const MapData&) const = default;
};
