/*
 * Turns the JSON reply of the deals page into typed records and back. DealsResponse::fromJson
 * reads the outer record and hands the inner object to deals::Response::fromJson, which builds the
 * filter and the deal lists. A decoded JSON object keeps its keys sorted, so the order of the deal
 * categories is recovered separately from the reply's raw text and passed down. The toJson methods
 * mirror the readers, except that the written category order does not survive them.
 */
#include "app/modules/settings/models/deals_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "app/data/models/json_read.h"
#include "app/utils/json_key_order.h"

namespace {

// A text member; "" when missing or null, a failure for any other type.
QString text(const QJsonObject& json, const char* record, const char* key) {
  return json_read::optionalString(json, record, key).value_or(QString());
}

QJsonArray dealsArray(const QList<Deal>& deals) {
  QJsonArray out;
  for (const Deal& d : deals) out.append(d.toJson());
  return out;
}

}  // namespace

// A missing member and an empty one both end as "", so toJson, which writes all eight keys, can
// add keys the reply did not have.
Deal Deal::fromJson(const QJsonObject& json) {
  constexpr const char* r = "Deal";
  Deal d;
  d.brandId = text(json, r, "brand_id");
  d.store = text(json, r, "store");
  d.merchant = text(json, r, "merchant");
  d.cashbackValue = text(json, r, "cashback_value");
  d.redirectLink = text(json, r, "redirect_link");
  d.imageUrl = text(json, r, "image_url");
  d.txtImg = text(json, r, "txt_img");
  d.cashback = text(json, r, "cashback");
  return d;
}

QJsonObject Deal::toJson() const {
  return QJsonObject{{"brand_id", brandId},
                     {"store", store},
                     {"merchant", merchant},
                     {"cashback_value", cashbackValue},
                     {"redirect_link", redirectLink},
                     {"image_url", imageUrl},
                     {"txt_img", txtImg},
                     {"cashback", cashback}};
}

namespace deals {

Filter Filter::fromJson(const QJsonObject& json) {
  constexpr const char* r = "Filter";
  return Filter{text(json, r, "alphabet"), text(json, r, "category")};
}

QJsonObject Filter::toJson() const { return QJsonObject{{"alphabet", alphabet}, {"category", category}}; }

Response Response::fromJson(const QJsonObject& json, const QStringList& dealsOrder) {
  constexpr const char* r = "Response";
  Response out;
  const QJsonValue categories = json.value(QLatin1String("categories"));
  if (!json_read::absent(categories)) {
    if (!categories.isArray()) json_read::fail(r, "categories", "is not a list");
    for (const QJsonValue& c : categories.toArray()) {
      if (!c.isString()) json_read::fail(r, "categories", "holds an item that is not a text");
      out.categories << c.toString();
    }
  }
  const QJsonValue filter = json.value(QLatin1String("filter"));
  if (!json_read::absent(filter)) {
    if (!filter.isObject()) json_read::fail(r, "filter", "is not an object");
    out.filter = Filter::fromJson(filter.toObject());
  }
  const QJsonValue deals = json.value(QLatin1String("deals"));
  // Unlike the two members above, a wrong type is no failure here: the deals just stay empty.
  if (deals.isObject()) {
    const QJsonObject map = deals.toObject();
    QStringList order = dealsOrder;
    const QStringList sorted = map.keys();
    // Equal size and equal sets together prove that the order names each key exactly once. With
    // the keys a and b, the order a, a, b fails on size and a, a fails on the set; both fall back
    // to the sorted keys, as does an empty order.
    if (order.size() != sorted.size() ||
        QSet<QString>(order.begin(), order.end()) != QSet<QString>(sorted.begin(), sorted.end()))
      order = sorted;
    for (const QString& name : order) {
      const QJsonValue list = map.value(name);
      QList<Deal> items;
      // A null list keeps its category, with no deals in it.
      if (!list.isNull()) {
        if (!list.isArray())
          throw JsonFormatError("Response: the deals of \"" + name.toStdString() + "\" are not a list");
        items = json_read::listOf<Deal>(list.toArray(), "Deal");
      }
      out.deals.append({name, items});
    }
  }
  return out;
}

QJsonObject Response::toJson() const {
  QJsonObject map;
  // Inserting into a JSON object sorts the names again, and a name listed twice would keep only
  // its last list.
  for (const auto& [name, items] : deals) map.insert(name, dealsArray(items));
  return QJsonObject{{"categories", QJsonArray::fromStringList(categories)},
                     {"filter", filter ? QJsonValue(filter->toJson()) : QJsonValue(QJsonValue::Null)},
                     {"deals", map}};
}

QList<Deal> Response::dealsOf(const QString& category) const {
  // The first match wins, and the result does not tell an unknown category from one without deals.
  for (const auto& [name, items] : deals)
    if (name == category) return items;
  return {};
}

}  // namespace deals

DealsResponse DealsResponse::fromJson(const QJsonObject& json, const QByteArray& body) {
  constexpr const char* r = "DealsResponse";
  DealsResponse out;
  out.status = json_read::optionalBool(json, r, "status").value_or(false);
  const QJsonValue response = json.value(QLatin1String("response"));
  if (!json_read::absent(response)) {
    if (!response.isObject()) json_read::fail(r, "response", "is not an object");
    // Without the raw text the order stays empty, and Response::fromJson then uses the sorted
    // keys.
    const QStringList order =
        body.isEmpty() ? QStringList()
                       : objectKeysInWrittenOrder(body, {QStringLiteral("response"), QStringLiteral("deals")});
    out.response = deals::Response::fromJson(response.toObject(), order);
  }
  out.message = text(json, r, "message");
  return out;
}

QJsonObject DealsResponse::toJson() const {
  return QJsonObject{{"status", status},
                     {"response", response ? QJsonValue(response->toJson()) : QJsonValue(QJsonValue::Null)},
                     {"message", message}};
}
