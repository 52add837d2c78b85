/*
 * Converts a saved thread between the backend's JSON, plain structs and a comma-joined text.
 * GetChatByChatIdResponse::fromJson leads: it hands the thread's record to ChatInfo and each row
 * to Datalist, which in turn reads its answer through Response. The fields read here are lenient:
 * a missing or mistyped value becomes an empty text, an unset optional, 0 or false. Entries of
 * "images" and "map_data" follow the stricter rules of ImageModel and MapData, whose
 * JsonFormatError is not caught here and so ends the reading of the whole thread.
 */
#include "app/modules/chat/models/get_chat_by_chat_id_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

namespace {

// QJsonObject::value gives Undefined for a missing key and Null for an explicit null; callers
// treat the two alike.
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Numbers are not converted: {"id": 42} gives an empty text, {"id": "42"} gives "42".
QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

// Unlike text(), this keeps a present but empty text apart from a missing one: "" stays "", while
// a missing key, null or a number gives nullopt.
std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// The result never holds an invalid QDateTime, so callers need to test only the optional. A text
// that neither format accepts counts as no date.
std::optional<QDateTime> dateTime(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(v.toString(), Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// An unset date is written as null and the key is kept; dateTime() reads that null back as unset.
QJsonValue dateJson(const std::optional<QDateTime>& d) {
  return d ? QJsonValue(d->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

QJsonValue optionalJson(const std::optional<QString>& s) { return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null); }

// True exactly when the value's text form, lower-cased, is "true".
bool truthy(const QJsonValue& v) {
  // Stays empty for null, a missing key, a list or an object, which makes the result false. The
  // number 1 becomes "1" and is false too, while the text "TRUE" is true.
  QString form;
  if (v.isBool())
    form = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  else if (v.isString())
    form = v.toString();
  else if (v.isDouble())
    form = QString::number(v.toDouble());
  return form.toLower() == QLatin1String("true");
}

// A list, or a text holding a JSON list.
QJsonArray listOf(const QJsonValue& v) {
  if (v.isArray()) return v.toArray();
  if (v.isString()) {
    // Text that does not parse gives a null document, for which isArray() is false, so broken JSON
    // ends as an empty list and not as an error.
    const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
    if (doc.isArray()) return doc.array();
  }
  return {};
}

// The word "null" is meant for the toString() methods only; JSON output goes through optionalJson
// and dateJson, which write a real null.
QString orNone(const std::optional<QString>& s) { return s.value_or(QStringLiteral("null")); }
QString orNone(const std::optional<QDateTime>& d) {
  return d ? d->toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

}  // namespace

Response Response::fromJson(const QJsonValue& value) {
  if (value.isString()) {
    const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
    // The key's presence is tested, not its value. The text {"ai_response":"<p>Hi</p>"} gives
    // <p>Hi</p>, the text {"a":1} lacks the key and is kept as it stands, and a key with a
    // non-text value gives an empty answer.
    if (doc.isObject() && doc.object().contains(QLatin1String("ai_response"))) {
      return {text(doc.object(), "ai_response")};
    }
    return {value.toString()};
  }
  if (value.isObject()) return {text(value.toObject(), "ai_response")};
  return {};
}

// Writes the object form whichever form was read; fromJson accepts it again.
QJsonObject Response::toJson() const { return {{"ai_response", aiResponse}}; }
QString Response::toString() const { return aiResponse; }

ChatInfo ChatInfo::fromJson(const QJsonObject& json) {
  ChatInfo c;
  c.id = text(json, "id");
  c.name = text(json, "name");
  c.createdAt = dateTime(json, "created_at");
  c.updatedAt = dateTime(json, "updated_at");
  const QJsonValue count = json.value(QLatin1String("message_count"));
  // toInteger() gives 0 for a number with a fraction, so 12 stays 12 but 2.5 becomes 0; the text
  // "12" fails isDouble() and gives 0 as well.
  c.messageCount = count.isDouble() ? count.toInteger() : 0;
  return c;
}

QJsonObject ChatInfo::toJson() const {
  return {{"id", id},
          {"name", name},
          {"created_at", dateJson(createdAt)},
          {"updated_at", dateJson(updatedAt)},
          {"message_count", messageCount}};
}

QString ChatInfo::toString() const {
  return QStringList{id, name, orNone(createdAt), orNone(updatedAt), QString::number(messageCount)}.join(", ");
}

Datalist Datalist::fromJson(const QJsonObject& json) {
  Datalist d;
  d.search = text(json, "search");
  const QJsonValue response = json.value(QLatin1String("response"));
  // Without this test a null would become a Response with an empty text, and toJson would write an
  // object where the backend had null.
  if (!absent(response)) d.response = Response::fromJson(response);
  d.action = text(json, "action");
  d.timestamp = dateTime(json, "timestamp");
  d.feedbackType = text(json, "feedback_type");
  // An entry that is not an object turns into an empty one here, and ImageModel then rejects it
  // because its keys are required.
  for (const QJsonValue& v : listOf(json.value(QLatin1String("images"))))
    d.images.append(ImageModel::fromJson(v.toObject()));
  // No key of a place is required, so an entry that is not an object becomes a MapData with
  // nothing set; only a present value of the wrong type throws.
  for (const QJsonValue& v : listOf(json.value(QLatin1String("map_data"))))
    d.mapData.append(MapData::fromJson(v.toObject()));
  // The key mixes two spellings, unlike "is_canvas"; toJson has to write exactly the same one for
  // a turn to survive a round trip.
  d.isDeepResearch = truthy(json.value(QLatin1String("is_deepResearch")));
  d.deepResearchTitle = optionalText(json, "deep_research_title");
  d.deepResearchDescription = optionalText(json, "deep_research_description");
  d.isCanvas = truthy(json.value(QLatin1String("is_canvas")));
  d.canvasTitle = optionalText(json, "canvas_title");
  d.canvasDescription = optionalText(json, "canvas_description");
  return d;
}

QJsonObject Datalist::toJson() const {
  // Both lists are written as real arrays, even when they arrived as a text holding JSON.
  QJsonArray imageList;
  for (const auto& i : images) imageList.append(i.toJson());
  QJsonArray places;
  for (const auto& m : mapData) places.append(m.toJson());
  return {{"search", search},
          {"response", response ? QJsonValue(response->toJson()) : QJsonValue(QJsonValue::Null)},
          {"action", action},
          {"timestamp", dateJson(timestamp)},
          {"feedback_type", feedbackType},
          {"images", imageList},
          {"map_data", places},
          {"is_deepResearch", isDeepResearch},
          {"deep_research_title", optionalJson(deepResearchTitle)},
          {"deep_research_description", optionalJson(deepResearchDescription)},
          {"is_canvas", isCanvas},
          {"canvas_title", optionalJson(canvasTitle)},
          {"canvas_description", optionalJson(canvasDescription)}};
}

// Images and places appear only as their counts, to keep the line short.
QString Datalist::toString() const {
  return QStringList{search,
                     response ? response->toString() : QStringLiteral("null"),
                     action,
                     orNone(timestamp),
                     feedbackType,
                     QString::number(images.size()),
                     QString::number(mapData.size()),
                     isDeepResearch ? QStringLiteral("true") : QStringLiteral("false"),
                     orNone(deepResearchTitle),
                     orNone(deepResearchDescription),
                     isCanvas ? QStringLiteral("true") : QStringLiteral("false"),
                     orNone(canvasTitle),
                     orNone(canvasDescription)}
      .join(", ");
}

GetChatByChatIdResponse GetChatByChatIdResponse::fromJson(const QJsonObject& json) {
  GetChatByChatIdResponse r;
  r.status = text(json, "status");
  const QJsonValue info = json.value(QLatin1String("chatInfo"));
  if (info.isObject()) r.chatInfo = ChatInfo::fromJson(info.toObject());
  const QJsonValue rows = json.value(QLatin1String("datalist"));
  if (rows.isArray()) {
    // Rows keep the order of the list. A row that is not an object is not skipped: it becomes a
    // Datalist with default values.
    for (const QJsonValue& v : rows.toArray()) r.datalist.append(Datalist::fromJson(v.toObject()));
  } else if (rows.isObject()) {
    // A decoded JSON object no longer knows the order of its keys; the backend's row ids are
    // numbers, so rows keyed by numbers are taken in numeric order.
    const QJsonObject byId = rows.toObject();
    // keys() comes sorted as text, so the rows "9", "10" and "100" arrive here as "10", "100",
    // "9"; the numeric sort below restores 9, 10, 100.
    QStringList keys = byId.keys();
    // A single key that is not a number turns the sort off for all of them, because toLongLong()
    // would give 0 for it and misplace its row.
    bool allNumbers = true;
    for (const QString& k : keys) {
      bool ok = false;
      k.toLongLong(&ok);
      allNumbers = allNumbers && ok;
    }
    if (allNumbers) {
      std::sort(keys.begin(), keys.end(),
                [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
    }
    for (const QString& k : keys) r.datalist.append(Datalist::fromJson(byId.value(k).toObject()));
  }
  return r;
}

// Rows go out as a list, in their order in datalist; the ids that keyed them in an object are not
// kept.
QJsonObject GetChatByChatIdResponse::toJson() const {
  QJsonArray rows;
  for (const auto& d : datalist) rows.append(d.toJson());
  return {{"status", status},
          {"chatInfo", chatInfo ? QJsonValue(chatInfo->toJson()) : QJsonValue(QJsonValue::Null)},
          {"datalist", rows}};
}

QString GetChatByChatIdResponse::toString() const {
  QStringList rows;
  for (const auto& d : datalist) rows << d.toString();
  return QStringList{status, chatInfo ? chatInfo->toString() : QStringLiteral("null"), rows.join(", ")}.join(", ");
}
