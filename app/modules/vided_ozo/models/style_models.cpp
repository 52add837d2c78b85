/*
 * Turns the questionnaire's answers into form fields, and reads and writes the JSON of the reply.
 * Reading throws at the first value of a wrong type, so the caller gets a whole model or none. A
 * missing key and a null both become an empty optional, and writing turns that into null. The
 * table kTextFields drives both directions for a product's texts, so reading and writing use the
 * same keys.
 */
#include "app/modules/vided_ozo/models/style_models.h"

#include <QJsonArray>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// The message names the key, as in: style reply: "price" is not a number.
[[noreturn]] void wrongType(const char* key, const char* wanted) {
  throw std::runtime_error(std::string("style reply: \"") + key + "\" is not " + wanted);
}

// An empty string is kept as a text, distinct from no value; a number or a flag under the key
// throws.
std::optional<QString> text(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) wrongType(key, "a text");
  return v.toString();
}

// The key is written even without a value, so the object has the same keys for every product.
void put(QJsonObject& json, const char* key, const std::optional<QString>& value) {
  json.insert(QLatin1String(key), value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
}

// The fields that are texts, in the order they are written back.
struct TextField {
  const char* key;
  std::optional<QString> ProductDetail::*member;
};
// A new text of a product needs a member in ProductDetail and a row here; without the row it is
// neither read nor written.
const TextField kTextFields[] = {
    {"link_string", &ProductDetail::linkString},
    {"title_string", &ProductDetail::titleString},
    {"description_string", &ProductDetail::descriptionString},
    {"redirect_url", &ProductDetail::redirectUrl},
    {"campaign_id", &ProductDetail::campaignId},
    {"expectedcpc", &ProductDetail::expectedcpc},
    {"lastmodified", &ProductDetail::lastmodified},
    {"image_small", &ProductDetail::imageSmall},
    {"image_zoom", &ProductDetail::imageZoom},
    {"product_name", &ProductDetail::productName},
    {"merchant", &ProductDetail::merchant},
    {"availability", &ProductDetail::availability},
    {"currency", &ProductDetail::currency},
    {"category", &ProductDetail::category},
    {"brand", &ProductDetail::brand},
    {"master_category", &ProductDetail::masterCategory},
    {"category_display", &ProductDetail::categoryDisplay},
    {"feed_name", &ProductDetail::feedName},
    {"sku", &ProductDetail::sku},
    {"feature", &ProductDetail::feature},
};

// The flag alone picks the keys, and r.gender is sent without being compared with it, so the
// caller must choose the method that fits the gender.
FormMap form(const StyleRequestModel& r, bool men) {
  // The lambda's men and women are the two keys and hide the outer flag, which therefore comes in
  // as m: s("ftM", "ft", true) gives "ftM".
  const auto s = [](const char* men, const char* women, bool m) { return QString::fromLatin1(m ? men : women); };
  FormMap f;
  f.append({QStringLiteral("uid"), r.uid});
  f.append({QStringLiteral("firstNameInput"), r.firstName});
  f.append({QStringLiteral("gender"), r.gender});
  f.append({QStringLiteral("imageVidedOZO"), QVariant::fromValue(FileRef{r.imagePath})});
  f.append({s("preferences", "preferences_women", men), QVariant(r.preferences)});
  f.append({s("clothes_type", "clothes_type_women", men), QVariant(r.clothesType)});
  f.append({s("weightM", "weight", men), r.weight});
  f.append({s("ftM", "ft", men), r.heightFeet});
  // The && binds tighter than the ?:, so "0" stands in only for empty inches in the men's form.
  // Inches of "4" go out as "4" in both.
  f.append({s("InM", "In", men), men && r.heightInches.isEmpty() ? QStringLiteral("0") : r.heightInches});
  f.append({s("shape", "shape_women", men), r.shape});
  return f;
}

}  // namespace

FormMap StyleRequestModel::toMenJson() const { return form(*this, true); }
FormMap StyleRequestModel::toWomenJson() const { return form(*this, false); }

ProductDetail ProductDetail::fromJson(const QJsonObject& json) {
  ProductDetail p;
  const QJsonValue id = json.value(QLatin1String("id"));
  if (!id.isUndefined() && !id.isNull()) {
    const double d = id.isDouble() ? id.toDouble() : std::numeric_limits<double>::quiet_NaN();
    // JSON numbers are read as doubles, so 12.0 passes as 12 while 12.5 and 3000000000 throw. The
    // range must be checked before the cast below, because converting a double that does not fit
    // an int is undefined.
    if (!id.isDouble() || std::floor(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
      wrongType("id", "an integer");
    p.id = int(d);
  }
  const QJsonValue price = json.value(QLatin1String("price"));
  if (!price.isUndefined() && !price.isNull()) {
    if (!price.isDouble()) wrongType("price", "a number");
    p.price = price.toDouble();
  }
  for (const TextField& f : kTextFields) p.*(f.member) = text(json, f.key);
  return p;
}

QJsonObject ProductDetail::toJson() const {
  QJsonObject json;
  json.insert(QStringLiteral("id"), id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null));
  json.insert(QStringLiteral("price"), price ? QJsonValue(*price) : QJsonValue(QJsonValue::Null));
  for (const TextField& f : kTextFields) put(json, f.key, this->*(f.member));
  return json;
}

QString ProductDetail::priceText() const {
  // QString::number ignores the user's locale: 1234.5 gives "$1234.50", with a point and no
  // grouping.
  return price ? QStringLiteral("$") + QString::number(*price, 'f', 2) : QStringLiteral("$");
}

StyleResponseModel StyleResponseModel::fromJson(const QJsonObject& json) {
  StyleResponseModel r;
  // A reply without a status leaves it empty, which stays distinct from false.
  const QJsonValue status = json.value(QLatin1String("status"));
  if (!status.isUndefined() && !status.isNull()) {
    if (!status.isBool()) wrongType("status", "a flag");
    r.status = status.toBool();
  }
  r.image = text(json, "image");
  const QJsonValue products = json.value(QLatin1String("product_details"));
  if (!products.isUndefined() && !products.isNull()) {
    if (!products.isArray()) wrongType("product_details", "a list");
    for (const QJsonValue& v : products.toArray()) {
      // One entry that is no object fails the whole reply; entries are not skipped.
      if (!v.isObject()) wrongType("product_details", "a list of objects");
      r.productDetails.append(ProductDetail::fromJson(v.toObject()));
    }
  }
  return r;
}

QJsonObject StyleResponseModel::toJson() const {
  QJsonObject json;
  json.insert(QStringLiteral("status"), status ? QJsonValue(*status) : QJsonValue(QJsonValue::Null));
  put(json, "image", image);
  QJsonArray list;
  for (const ProductDetail& p : productDetails) list.append(p.toJson());
  // The list is written even when empty, so a reply read without "product_details" comes back with
  // [].
  json.insert(QStringLiteral("product_details"), list);
  return json;
}
