/*
 * Converts a map place and its nested coordinates between JSON and optionals. MapData::fromJson
 * passes the "coordinates" object to Coordinates::fromJson and reads the other fields with
 * json_read's optional readers, so a missing value is accepted and a mistyped one throws.
 */
#include "app/modules/chat/models/map_data.h"

#include "app/data/models/json_read.h"

Coordinates Coordinates::fromJson(const QJsonObject& json) {
  Coordinates c;
  c.latitude = json_read::optionalNumber(json, "Coordinates", "latitude");
  c.longitude = json_read::optionalNumber(json, "Coordinates", "longitude");
  return c;
}

QJsonObject Coordinates::toJson() const {
  return QJsonObject{{"latitude", json_read::orNull(latitude)}, {"longitude", json_read::orNull(longitude)}};
}

MapData MapData::fromJson(const QJsonObject& json) {
  using namespace json_read;
  constexpr const char* r = "MapData";
  MapData m;
  const QJsonValue coords = json.value(QLatin1String("coordinates"));
  // A missing or null value leaves coordinates unset, whereas {} gives a Coordinates with neither
  // number set.
  if (!absent(coords)) {
    // Tested before toObject(), which would turn a text or a list into an empty object and so hide
    // the wrong type.
    if (!coords.isObject()) fail(r, "coordinates", "is not an object");
    m.coordinates = Coordinates::fromJson(coords.toObject());
  }
  m.placeId = optionalString(json, r, "place_id");
  m.title = optionalString(json, r, "title");
  m.url = optionalString(json, r, "url");
  m.paid = optionalBool(json, r, "paid");
  m.address = optionalString(json, r, "address");
  m.stars = optionalNumber(json, r, "stars");
  m.phone = optionalString(json, r, "phone");
  m.type = optionalString(json, r, "type");
  m.photo = optionalString(json, r, "photo");
  m.mapUrl = optionalString(json, r, "mapUrl");
  m.userRatingCount = optionalInteger(json, r, "userRatingCount");
  return m;
}

QList<MapData> MapData::listFromJson(const QJsonArray& json) { return json_read::listOf<MapData>(json, "MapData"); }

QJsonObject MapData::toJson() const {
  using json_read::orNull;
  // Every key is written, set or not, so the object has the same shape for each place.
  return QJsonObject{
      {"coordinates", coordinates ? QJsonValue(coordinates->toJson()) : QJsonValue(QJsonValue::Null)},
      {"place_id", orNull(placeId)},
      {"title", orNull(title)},
      {"url", orNull(url)},
      {"paid", orNull(paid)},
      {"address", orNull(address)},
      {"stars", orNull(stars)},
      {"phone", orNull(phone)},
      {"type", orNull(type)},
      {"photo", orNull(photo)},
      {"mapUrl", orNull(mapUrl)},
      {"userRatingCount", orNull(userRatingCount)},
  };
}
