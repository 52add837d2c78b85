/*
 * Converts a design answer, with its picture address and product list, between JSON and typed
 * values. Reading is lenient about what is missing and strict about what is wrong: an absent or
 * null field becomes an empty value, while a field of an unexpected type throws
 * std::invalid_argument. ImageDesignModel reads its products through ProductDetail, so an
 * exception from one product ends the reading of the whole answer.
 */
#include "fenmark/app/modules/dashboard/models/image_design_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

#include "app/data/models/json_number.h"

namespace fenmark {
namespace {

// Marked as never returning, so callers need no branch after it: the code that follows a failed
// check can rely on the type.
[[noreturn]] void typeError(const char* key) {
  throw std::invalid_argument(std::string("type error: '") + key + "' has the wrong type");
}

// QJsonObject::value gives Undefined for a missing key and Null for an explicit null; both count
// as no value.
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// An empty string is kept as a present value, and a number is not converted: 5 in a text field
// throws.
std::optional<QString> text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (absent(v)) return std::nullopt;
  if (!v.isString()) typeError(key);
  return v.toString();
}

// An empty optional is written as null, so its key still appears in the output.
QJsonValue out(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// The text form of any JSON value, as the id keeps it.
QString textForm(const QJsonValue& v) {
  // Null and Undefined must be ruled out by the caller, as they would end up in the object branch
  // and read as "{}".
  if (v.isString()) return v.toString();
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.isDouble()) return jsonNumberText(v.toDouble());
  if (v.isArray()) return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
  return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace

ProductDetail ProductDetail::fromJson(const QJsonObject& o) {
  ProductDetail p;
  // The id may have any JSON type: both 42 and "42" are kept as text.
  if (const QJsonValue id = o.value("id"); !absent(id)) p.id = textForm(id);
  p.linkString = text(o, "link_string");
  p.titleString = text(o, "title_string");
  p.descriptionString = text(o, "description_string");
  p.redirectUrl = text(o, "redirect_url");
  p.campaignId = text(o, "campaign_id");
  p.expectedcpc = text(o, "expectedcpc");
  p.imageSmall = text(o, "image_small");
  p.imageZoom = text(o, "image_zoom");
  p.productName = text(o, "product_name");
  p.merchant = text(o, "merchant");
  if (const QJsonValue price = o.value("price"); !absent(price)) {
    // A text price is kept as it came, while a number is given two decimals: 12.5 becomes "12.50".
    // Any other type throws.
    if (price.isString())
      p.price = price.toString();
    else if (price.isDouble())
      p.price = QString::number(price.toDouble(), 'f', 2);
    else
      typeError("price");
  }
  if (const QJsonValue t = o.value("lastmodified"); !absent(t)) {
    if (!t.isString()) typeError("lastmodified");
    QDateTime when = QDateTime::fromString(t.toString(), Qt::ISODateWithMs);
    // The second pattern is tried only if the ISO form gives no valid date-time. A text that fits
    // neither, an empty one included, throws.
    if (!when.isValid()) when = QDateTime::fromString(t.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) throw std::invalid_argument("lastmodified is no valid date-time");
    p.lastmodified = when;
  }
  p.availability = text(o, "availability");
  p.currency = text(o, "currency");
  p.category = text(o, "category");
  p.brand = text(o, "brand");
  p.masterCategory = text(o, "master_category");
  p.categoryDisplay = text(o, "category_display");
  p.feedName = text(o, "feed_name");
  p.sku = text(o, "sku");
  return p;
}

// Types are not always restored: an id or a price that was read as a number is written back as
// text.
QJsonObject ProductDetail::toJson() const {
  return {{"id", out(id)},
          {"link_string", out(linkString)},
          {"title_string", out(titleString)},
          {"description_string", out(descriptionString)},
          {"redirect_url", out(redirectUrl)},
          {"campaign_id", out(campaignId)},
          {"expectedcpc", out(expectedcpc)},
          {"image_small", out(imageSmall)},
          {"image_zoom", out(imageZoom)},
          {"product_name", out(productName)},
          {"merchant", out(merchant)},
          {"price", out(price)},
          {"lastmodified", lastmodified ? QJsonValue(lastmodified->toString(Qt::ISODateWithMs)) : QJsonValue()},
          {"availability", out(availability)},
          {"currency", out(currency)},
          {"category", out(category)},
          {"brand", out(brand)},
          {"master_category", out(masterCategory)},
          {"category_display", out(categoryDisplay)},
          {"feed_name", out(feedName)},
          {"sku", out(sku)}};
}

ImageDesignModel ImageDesignModel::fromJson(const QJsonObject& o) {
  ImageDesignModel m;
  if (const QJsonValue s = o.value("status"); !absent(s)) {
    if (!s.isBool()) typeError("status");
    m.status = s.toBool();
  }
  m.image = text(o, "image");
  if (const QJsonValue list = o.value("product_details"); !absent(list)) {
    if (!list.isArray()) typeError("product_details");
    for (const QJsonValue& item : list.toArray()) {
      // An item that is no object, null included, is not skipped: it fails the whole list.
      if (!item.isObject()) typeError("product_details");
      m.productDetails.append(ProductDetail::fromJson(item.toObject()));
    }
  }
  return m;
}

// The product list is written as an array even when it is empty, so a list that was missing on
// reading comes back as [] and not as null.
QJsonObject ImageDesignModel::toJson() const {
  QJsonArray products;
  for (const ProductDetail& p : productDetails) products.append(p.toJson());
  return {
      {"status", status ? QJsonValue(*status) : QJsonValue()}, {"image", out(image)}, {"product_details", products}};
}

}  // namespace fenmark
