// The style questionnaire's endpoint: POST /app/redesignStyle, a multipart form of the answers in
// the men's or the women's keys with the photo as the file part "imageVidedOZO". Every field is
// checked; the reply is a recommended look (a generated picture) with products picked from the
// clothing types asked for. A signed-in user's latest answers are kept; a request that names a
// user id must come from that user's session, and a guest names none.
#include "devserver/src/areas/style.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace devserver {

namespace {

// Matching against these three lists is exact and case-sensitive. The chosen shape also ends up in
// the picture's file name through slug, so "Inverted Triangle" becomes "inverted-triangle".
const QStringList kShapes = {"Inverted Triangle", "Slim", "Oval", "Triangle"};
// Preferences are checked and kept with the answers but play no part in picking products. No entry
// here or in the clothing types may contain a comma followed by a space, because listOf splits on
// that.
const QStringList kPreferences = {"A Good Fit",         "Saving Time",           "Updating My Wardrobe",
                                  "Improve My Style",   "Having my own stylist", "Find my best fit",
                                  "A fun surprise",     "Unique pieces",         "Update my look",
                                  "Save time shopping", "Try new trends",        "Browse a personalized shop"};
// "Night Out" and "Night out" are both listed because the check compares case. productsFor
// lower-cases the type, so the two lead to the same products.
const QStringList kClothesTypes = {"Casual",    "Business Casual",   "Night Out", "Active",
                                   "Leisure",   "Special Occasions", "Night out", "Workwear",
                                   "Maternity", "Social occasions"};

// The form field names that differ between the two forms. The handler picks one set by gender and
// reads through it, so the checks are written once for both forms.
struct Keys {
  const char *preferences, *clothesType, *weight, *feet, *inches, *shape;
};
const Keys kMen{"preferences", "clothes_type", "weightM", "ftM", "InM", "shape"};
const Keys kWomen{"preferences_women", "clothes_type_women", "weight", "ft", "In", "shape_women"};

// "[a, b]" as the client writes a list; nothing when the text is not such a list.
std::optional<QStringList> listOf(const QString& text) {
  // "[]" passes and gives an empty list, which is distinct from nullopt for text without the
  // brackets.
  if (!text.startsWith('[') || !text.endsWith(']')) return std::nullopt;
  const QString inner = text.mid(1, text.size() - 2);
  if (inner.trimmed().isEmpty()) return QStringList{};
  // Only a comma with a space separates items: "[Casual, Active]" gives two, while
  // "[Casual,Active]" stays one item and later fails the lookup of known values.
  QStringList items = inner.split(QStringLiteral(", "));
  for (QString& i : items) i = i.trimmed();
  return items;
}

std::optional<double> numberOf(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  const QString t = text.trimmed();
  if (!number.match(t).hasMatch()) return std::nullopt;
  return t.toDouble();
}

// Each run of characters outside a-z and 0-9 becomes one dash, and dashes at the ends are dropped:
// "High-Rise Cigarette Trousers" gives "high-rise-cigarette-trousers". The result is used in URLs.
QString slug(const QString& text) {
  QString s = text.toLower();
  s.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
  while (s.startsWith('-')) s.remove(0, 1);
  while (s.endsWith('-')) s.chop(1);
  return s.left(40);
}

// The pointers refer to string literals, so copies of a Product stay valid for the whole run. The
// title serves as its identity when duplicates are dropped.
struct Product {
  const char* title;
  const char* description;
  double price;
  const char* category;
};

// A few products for each kind of clothes.
QList<Product> productsFor(const QString& type, bool men) {
  // Tests run on the lower-cased type and the first match wins. "Business Casual" is caught by
  // "business"; nothing tests for "casual".
  const QString t = type.toLower();
  if (t.contains("business") || t.contains("workwear"))
    return {{men ? "Slim Oxford Shirt" : "Tailored Silk Blouse", "Crisp cotton that stays sharp from desk to dinner.",
             men ? 49.5 : 64.0, "Shirts"},
            {men ? "Wool Blend Chinos" : "High-Rise Cigarette Trousers", "A clean line with a little stretch.",
             men ? 59.0 : 72.0, "Trousers"}};
  if (t.contains("night"))
    return {{men ? "Black Knit Polo" : "Satin Slip Dress", "Dark, soft and made for evenings out.", men ? 45.0 : 89.0,
             "Evening"},
            {"Leather Chelsea Boots", "Polished boots that go with everything after dark.", 119.99, "Shoes"}};
  if (t.contains("active"))
    return {{"Breathable Training Tee", "Light fabric that dries fast.", 24.0, "Activewear"},
            {"Tapered Joggers", "Cuffed joggers for the gym and the street.", 39.5, "Activewear"}};
  if (t.contains("special") || t.contains("social"))
    return {{men ? "Navy Two-Piece Suit" : "Wrap Midi Dress", "For the days that ask a little more.",
             men ? 249.0 : 129.0, "Occasion"}};
  if (t.contains("maternity"))
    return {{"Stretch Jersey Maternity Dress", "Soft jersey that grows with you.", 58.0, "Maternity"}};
  if (t.contains("leisure")) return {{"Linen Camp Shirt", "Loose linen for slow weekends.", 42.0, "Shirts"}};
  // The fallback, which of the known clothing types only "Casual" reaches.
  return {{men ? "Everyday Denim Jacket" : "Relaxed Denim Jacket", "A washed denim layer for every season.", 79.0,
           "Outerwear"},
          {"Organic Cotton Tee", "The white tee that goes with it all.", 19.5, "Tops"},
          {men ? "Straight Leg Jeans" : "Mom Fit Jeans", "Mid-wash denim with a comfortable rise.", 69.0, "Jeans"}};
}

}  // namespace

void StyleArea::routes(Router& api) { api.on({"POST"}, "/app/redesignStyle", this, &StyleArea::redesignStyle); }

// Checks run one after another and the first failure sends its reply and returns. Nothing is
// stored until all of them have passed, so a refused request leaves the user's earlier answers
// untouched.
void StyleArea::redesignStyle(const Incoming& in, httplib::Response& res) {
  // The men's or the women's form, entries in the order of the request record (the photo fourth);
  // a photo that could not be read is left out.
  static const Expect menForm = Expect::multipart({"uid", "firstNameInput", "gender", "imageVidedOZO", "preferences",
                                                   "clothes_type", "weightM", "ftM", "InM", "shape"})
                                    .inOrder()
                                    .maybe({"imageVidedOZO"});
  static const Expect womenForm =
      Expect::multipart({"uid", "firstNameInput", "gender", "imageVidedOZO", "preferences_women", "clothes_type_women",
                         "weight", "ft", "In", "shape_women"})
          .inOrder()
          .maybe({"imageVidedOZO"});
  // Any gender other than "men" is measured against the women's form here; the exact value is
  // checked further down.
  if (const std::string problem = (in.field("gender") == "men" ? menForm : womenForm).problem(in); !problem.empty()) {
    sendJson(res, 400, failure(problem));
    return;
  }
  bool sessionOk = true;
  // No session with sessionOk still true means a guest. When sessionOk is cleared, the handler
  // returns without writing a reply of its own.
  const auto session = optionalSession(in, res, sessionOk);
  if (!sessionOk) return;
  const auto field = [&](const char* name) { return qs(in.field(name)); };
  // Tells a field that was not sent from one sent empty, a difference that matters for uid and for
  // the women's inches.
  const auto has = [&](const char* name) { return in.request.form.count(name) > 0; };
  const auto refuse = [&](int status, const std::string& message) { sendJson(res, status, failure(message)); };

  // Whose answers these are: the session's account; a user id must be that account's own.
  const QString uid = field("uid");
  if (!has("uid")) return refuse(400, "uid is required (empty for a guest)");
  // An empty uid skips this block even when there is a session; the answers are then still kept
  // under the session's own key.
  if (!uid.isEmpty()) {
    if (!session) return refuse(401, "Authorization required: sign in first");
    const auto account = sessions.findByEmail(session->email);
    if (!account || qs(account->uid) != uid) return refuse(403, "uid is not the signed-in user's");
  }

  const QString gender = field("gender");
  if (gender != "men" && gender != "women") return refuse(400, "gender must be men or women");
  const bool men = gender == "men";
  const Keys& keys = men ? kMen : kWomen;
  const Keys& other = men ? kWomen : kMen;
  for (const char* k : {other.preferences, other.clothesType, other.shape})
    if (has(k)) return refuse(400, std::string(k) + " does not belong to the " + gender.toStdString() + "'s form");

  // Trimmed first, so a name made only of spaces counts as missing.
  const QString firstName = field("firstNameInput").trimmed();
  if (firstName.isEmpty()) return refuse(400, "firstNameInput is required");
  if (firstName.size() > 100) return refuse(400, "firstNameInput is too long");

  // Points into in.parts, so it is valid only as long as the request. A part without a file name
  // is passed over, and if several parts qualify the last one is used.
  const httplib::MultipartFormData* photo = nullptr;
  for (const auto& part : in.parts)
    if (part.name == "imageVidedOZO" && !part.filename.empty()) photo = &part;
  if (!photo) return refuse(400, "imageVidedOZO (the photo) is required");
  // The limit is 100 * 1024 bytes and is itself refused: 102401 bytes is the smallest photo
  // accepted.
  if (photo->content.size() <= 102400) return refuse(400, "The photo must be larger than 100 KB");

  // Gives nullopt for a malformed list, an empty one or one with an unknown value, so a result
  // that is set has at least one known item. Repeated items are let through.
  const auto chosen = [&](const char* key, const QStringList& allowed) -> std::optional<QStringList> {
    const auto list = listOf(field(key));
    if (!list || list->isEmpty()) return std::nullopt;
    for (const QString& v : *list)
      if (!allowed.contains(v)) return std::nullopt;
    return list;
  };
  const auto preferences = chosen(keys.preferences, kPreferences);
  if (!preferences) return refuse(400, std::string(keys.preferences) + " must list known preferences, as [a, b]");
  const auto types = chosen(keys.clothesType, kClothesTypes);
  if (!types) return refuse(400, std::string(keys.clothesType) + " must list known clothing types, as [a, b]");

  // Both bounds are inclusive and fractions count, so 5.5 feet passes.
  const auto inRange = [&](const char* key, double low, double high, bool emptyOk) {
    const QString t = field(key);
    if (emptyOk && t.isEmpty()) return true;
    const auto v = numberOf(t);
    return v && *v >= low && *v <= high;
  };
  if (!has(keys.weight) || !inRange(keys.weight, 30, 500, false))
    return refuse(400, std::string(keys.weight) + " must be a number from 30 to 500");
  if (!has(keys.feet) || !inRange(keys.feet, 3, 7, false))
    return refuse(400, std::string(keys.feet) + " must be a number from 3 to 7");
  // The field must be sent in both forms, but only the women's form may leave it empty.
  if (!has(keys.inches) || !inRange(keys.inches, 0, 11, !men))
    return refuse(400, std::string(keys.inches) + " must be a number from 0 to 11");
  const QString shape = field(keys.shape);
  if (!kShapes.contains(shape)) return refuse(400, std::string(keys.shape) + " must be a known body type");

  // A guest keeps 1, which means no rotation below and the same picture number each time.
  int asked = 1;
  if (session) {
    asked = users.with(session->userKey(), [&](Mine& mine) {
      // Cleared first, or a user who switches from the men's to the women's form would keep old
      // keys such as "weightM" beside the new ones.
      mine.answers.clear();
      for (const auto& [k, v] : in.request.form) mine.answers[k] = v;
      // Only the photo's file name and size are kept, not its bytes.
      mine.answers["imageVidedOZO"] = photo->filename + " (" + std::to_string(photo->content.size()) + " bytes)";
      return ++mine.requests;
    });
  }

  const std::string base = baseOf(in.request);
  QJsonArray products;
  int id = 1;
  // Collects the products of each type in the order asked, skipping titles already present, so
  // "Night Out" with "Night out" yields two products rather than four.
  QList<Product> picked;
  for (const QString& type : *types)
    for (const Product& p : productsFor(type, men))
      if (std::none_of(picked.begin(), picked.end(), [&](const Product& q) { return !qstrcmp(q.title, p.title); }))
        picked.append(p);
  // A returning user starts the carousel elsewhere.
  if (!picked.isEmpty()) std::rotate(picked.begin(), picked.begin() + (asked - 1) % picked.size(), picked.end());
  // At most six are sent, taken after the rotation. For men asking for Casual and Active, five are
  // picked; when asked is 3 the shift is (3 - 1) % 5 = 2, so "Straight Leg Jeans" comes first.
  for (const Product& p : picked.mid(0, 6)) {
    const QString name = slug(QString::fromUtf8(p.title));
    // Built from id before the object below increments it, so the first men's product is
    // "VS-M-001". The number is the place in this reply, so a product's id and sku change with the
    // rotation.
    const QString sku = QStringLiteral("VS-%1-%2").arg(men ? "M" : "W").arg(id, 3, 10, QLatin1Char('0'));
    products.append(QJsonObject{
        {"id", id++},
        {"price", p.price},
        {"link_string", "shop.example"},
        {"title_string", QString::fromUtf8(p.title)},
        {"description_string", QString::fromUtf8(p.description)},
        {"redirect_url", "https://shop.example/products/" + name},
        {"campaign_id", "style-demo"},
        {"expectedcpc", "0.12"},
        {"lastmodified", "2026-01-01 00:00:00"},
        {"image_small", qs(base) + "pictures/product-" + name + ".png?w=400&h=400"},
        {"image_zoom", qs(base) + "pictures/product-" + name + ".png?w=1000&h=1000"},
        {"product_name", QString::fromUtf8(p.title)},
        {"merchant", "Shop Example"},
        {"availability", "in stock"},
        {"currency", "USD"},
        {"category", QString::fromUtf8(p.category)},
        {"brand", "Vided"},
        {"master_category", "Clothing"},
        {"category_display", QString::fromUtf8(p.category)},
        {"feed_name", "style-demo"},
        {"sku", sku},
        {"feature", *types == QStringList{} ? QString() : types->join(", ")},
    });
  }
  // The count is part of the picture's name, so a returning user gets a new address each time,
  // such as "look-men-slim-3.png".
  QJsonObject reply{{"status", true},
                    {"image", qs(base) + "pictures/look-" + gender + "-" + slug(shape) + "-" + QString::number(asked) +
                                  ".png?w=640&h=800"},
                    {"product_details", products}};
  if (session) addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

}  // namespace devserver
