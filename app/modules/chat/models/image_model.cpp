/*
 * Reads and writes one image result, taking each field through the throwing readers of json_read,
 * so a caller gets either a complete ImageModel or an exception. toJson uses the same keys as
 * fromJson.
 */
#include "app/modules/chat/models/image_model.h"

#include "app/data/models/json_read.h"

namespace {
constexpr const char* kRecord = "ImageModel";
}

ImageModel ImageModel::fromJson(const QJsonObject& json) {
  using namespace json_read;
  ImageModel m;
  const qint64 position = requireInteger(json, kRecord, "position");
  // Checked on the 64-bit value, before the cast to int could change it: 2147483648 fits qint64
  // but is one above the largest int.
  if (position < std::numeric_limits<int>::min() || position > std::numeric_limits<int>::max())
    fail(kRecord, "position", "is out of range");
  m.position = int(position);
  m.thumbnail = requireString(json, kRecord, "thumbnail");
  m.sourceUrl = requireString(json, kRecord, "sourceUrl");
  m.title = requireString(json, kRecord, "title");
  m.link = requireString(json, kRecord, "link");
  m.source = requireString(json, kRecord, "source");
  m.favicon = requireString(json, kRecord, "favicon");
  return m;
}

QList<ImageModel> ImageModel::listFromJson(const QJsonArray& json) {
  return json_read::listOf<ImageModel>(json, "ImageModel");
}

QJsonObject ImageModel::toJson() const {
  return QJsonObject{{"position", position}, {"thumbnail", thumbnail}, {"sourceUrl", sourceUrl}, {"title", title},
                     {"link", link},         {"source", source},       {"favicon", favicon}};
}
