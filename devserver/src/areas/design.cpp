// The interior-design module's backend: the design request (a room photo with its type and theme)
// answered by a redesigned picture the devserver makes from the photo, and products that match the
// room; the pictures themselves, the products' pages, and each user's designs.
//
// The module's client sends "x-api-key" and its bearer token (or "Bearer null" without one). A
// missing key gets 403, a token that does not pass 401 with "status" 401 in the body (the module
// signs itself out on that); both as JSON with a numeric "status", as the module reads them.
#include "devserver/src/areas/design.h"

#include "devserver/src/http_util.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <regex>

namespace devserver {

namespace {

constexpr std::array<const char*, 9> kRoomTypes = {"living room", "dining room",   "bedroom",
                                                   "bathroom",    "office",        "kitchen",
                                                   "basement",    "outdoor patio", "gaming room"};
struct ThemeLook {
  const char* name;
  QColor tint;
};
const std::array<ThemeLook, 9>& themes() {
  static const std::array<ThemeLook, 9> list = {{{"modern", QColor(0x6C, 0x75, 0x7D)},
                                                 {"summer", QColor(0xFF, 0xC0, 0x3B)},
                                                 {"professional", QColor(0x1C, 0x3F, 0x60)},
                                                 {"tropical", QColor(0x2B, 0x8A, 0x3E)},
                                                 {"coastal", QColor(0x19, 0x71, 0xC2)},
                                                 {"vintage", QColor(0x8C, 0x5A, 0x2F)},
                                                 {"industrial", QColor(0x5C, 0x5F, 0x66)},
                                                 {"neoclassic", QColor(0xC5, 0xA5, 0x72)},
                                                 {"tribal", QColor(0xE8, 0x59, 0x0C)}}};
  return list;
}
const ThemeLook* themeNamed(const std::string& name) {
  for (const ThemeLook& t : themes())
    if (name == t.name) return &t;
  return nullptr;
}
bool isRoomType(const std::string& type) {
  return std::find(kRoomTypes.begin(), kRoomTypes.end(), type) != kRoomTypes.end();
}

std::string newId() {
  const quint64 a = QRandomGenerator::system()->generate64();
  const quint64 b = QRandomGenerator::system()->generate64();
  return QByteArray::number(a, 16).rightJustified(16, '0').toStdString() +
         QByteArray::number(b, 16).rightJustified(16, '0').toStdString();
}

// The photo made over in the theme's colours: warmer or cooler light, a tint, a soft vignette and
// a few shapes in the theme's colour, at most 1024 px on its longer side, as JPEG.
std::string redesigned(const QImage& photo, const std::string& theme, const std::string& roomType) {
  QImage image = photo.convertToFormat(QImage::Format_RGB32);
  if (std::max(image.width(), image.height()) > 1024)
    image = image.scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const ThemeLook* look = themeNamed(theme);
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(roomType + "/" + theme), QCryptographicHash::Sha1);
  const QColor tint = look ? look->tint : QColor::fromHsv(static_cast<unsigned char>(digest[0]) * 360 / 256, 120, 180);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setCompositionMode(QPainter::CompositionMode_Overlay);
  p.fillRect(image.rect(), tint);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QColor wash = tint;
  wash.setAlpha(60);
  p.fillRect(image.rect(), wash);
  const double w = image.width(), h = image.height();
  QRadialGradient vignette(QPointF(w / 2, h / 2), std::max(w, h) * 0.75);
  vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
  vignette.setColorAt(1.0, QColor(0, 0, 0, 110));
  p.fillRect(image.rect(), vignette);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {  // new pieces in the room: a rug, a lamp, a plant
    QColor piece = tint.lighter(120 + 20 * i);
    piece.setAlpha(170);
    p.setBrush(piece);
    const double x = (static_cast<unsigned char>(digest[1 + i]) / 255.0) * w * 0.7 + w * 0.1;
    const double size = std::min(w, h) * (0.08 + i * 0.03);
    if (i == 0)
      p.drawRoundedRect(QRectF(w * 0.25, h * 0.8, w * 0.5, h * 0.1), 12, 12);
    else
      p.drawEllipse(QPointF(x, h * (0.45 + 0.15 * i)), size, size);
  }
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 88);
  return bytes.toStdString();
}

// The products that go with a room: the same few for every design of that type and theme.
QJsonArray productsFor(const std::string& base, const std::string& roomType, const std::string& theme) {
  struct Item {
    const char* sku;
    const char* title;
    const char* description;
    double price;  // < 0: given as text
    const char* priceText;
    const char* currency;  // nullptr: none given
  };
  static const Item items[] = {
      {"lounge-chair", "Lounge Chair", "Solid oak frame with a linen cushion, for reading corners and bright rooms.",
       249, nullptr, "$"},
      {"floor-lamp", "Arc Floor Lamp", "A warm dimmable light on a brushed steel arc.", -1, "89.5", nullptr},
      {"wool-rug", "Hand-woven Wool Rug", "160 x 230 cm, flat weave, in colours that match the room.", 12, nullptr,
       "$"},
      {"plant-pot", "Ceramic Plant Pot", "Glazed stoneware with a drainage tray.", 34.9, nullptr, "\u20AC"},
      {"wall-shelf", "Floating Wall Shelf", "Walnut veneer, hidden brackets, 90 cm.", 59, nullptr, "$"},
  };
  const std::string themeWord = theme.empty() ? std::string("classic") : theme;
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(roomType + "/" + theme), QCryptographicHash::Sha1);
  QJsonArray list;
  const int first = static_cast<unsigned char>(digest[0]) % 5;
  for (int k = 0; k < 4; ++k) {
    const Item& item = items[(first + k) % 5];
    const std::string sku = std::string(item.sku) + "-" + themeWord;
    QJsonObject product{{"id", (first + k) % 5 + 1},
                        {"sku", qs(sku)},
                        {"title_string", qs(std::string(item.title) + " (" + themeWord + ")")},
                        {"description_string", qs(item.description)},
                        {"product_name", qs(item.title)},
                        {"merchant", "Fenmark Home"},
                        {"availability", "in stock"},
                        {"category", qs(roomType)},
                        {"brand", "Fenmark"},
                        {"redirect_url", qs(base + "design/products/" + sku)},
                        {"image_small", qs(base + "pictures/" + sku + ".png?w=130&h=110")},
                        {"image_zoom", qs(base + "pictures/" + sku + ".png?w=260&h=220")},
                        {"lastmodified", "2025-05-01T10:00:00Z"}};
    if (item.price >= 0)
      product.insert("price", item.price);
    else
      product.insert("price", item.priceText);
    if (item.currency) product.insert("currency", qs(item.currency));
    list.append(product);
  }
  return list;
}

bool isDecodablePicture(const std::string& bytes, QImage& out) {
  out = QImage::fromData(QByteArray::fromStdString(bytes));
  return !out.isNull();
}

}  // namespace

void DesignArea::routes(Router& api) {
  api.on({"POST"}, "/app/redesign", this, &DesignArea::redesign);
  api.on({"GET"}, "/app/redesign/history", this, &DesignArea::designHistory);
  api.on({"GET"}, R"(/design/results/([^/]*))", this, &DesignArea::designResult);
  api.on({"GET"}, R"(/design/products/([^/]*))", this, &DesignArea::designProduct);
}

DesignStore::DesignStore() {
  // One earlier design of the demo account: a living room in the modern look.
  QImage room(640, 420, QImage::Format_RGB32);
  room.fill(QColor(0xE9, 0xEC, 0xEF));
  {
    QPainter p(&room);
    p.fillRect(QRect(0, 300, 640, 120), QColor(0x8D, 0x6E, 0x63));
    p.fillRect(QRect(60, 200, 280, 110), QColor(0x45, 0x5A, 0x64));
    p.fillRect(QRect(420, 60, 150, 150), QColor(0xBB, 0xDE, 0xFB));
  }
  DesignRecord seeded;
  seeded.id = "demo-living-room-modern";
  seeded.ownerKey = Sessions::demoEmail;
  seeded.roomType = "living room";
  seeded.theme = "modern";
  seeded.fileName = "living-room.jpg";
  seeded.contentType = "image/jpg";
  seeded.jpeg = redesigned(room, seeded.theme, seeded.roomType);
  seeded.createdAt = QDateTime::currentSecsSinceEpoch() - 86400;
  order.push_back(seeded.id);
  byId.emplace(seeded.id, std::move(seeded));
}

// POST app/redesign (multipart: imageFenmark, room_type, uid, theme).
void DesignArea::redesign(const Incoming& in, httplib::Response& res) {
  if (in.request.header("x-api-key").empty()) {
    sendJson(res, 403, QJsonObject{{"status", 403}, {"message", "API key required"}});
    return;
  }
  std::optional<std::string> authorization;
  if (const auto it = in.request.headers.find("authorization"); it != in.request.headers.end())
    authorization = it->second;
  const SessionCheck session = sessions.check(authorization);
  if (session.outcome != SessionCheck::Outcome::passed) {
    sendJson(res, 401, QJsonObject{{"status", 401}, {"message", "Unauthorized: please sign in again"}});
    return;
  }
  // The form's fields in this order, the theme left out when none was chosen; the module names its
  // source in a header and in the query, and marks the request as one it encrypts.
  static const Expect shape = Expect::multipart({"imageFenmark", "room_type", "uid", "theme"})
                                  .inOrder()
                                  .maybe({"theme"})
                                  .withQuery({"request_source"})
                                  .header("encrypt")
                                  .header("request_source");
  if (const std::string problem = shape.problem(in); !problem.empty()) {
    sendJson(res, 400, QJsonObject{{"status", 400}, {"message", qs(problem)}});
    return;
  }
  const auto account = sessions.findByEmail(session.email);
  const std::string uid = in.field("uid");
  if (account && !uid.empty() && uid != account->uid) {
    sendJson(res, 403, QJsonObject{{"status", 403}, {"message", "The uid is not the signed-in user's"}});
    return;
  }
  const httplib::MultipartFormData* photo = nullptr;
  for (const auto& part : in.parts)
    if (part.name == "imageFenmark" && !part.filename.empty()) photo = &part;
  if (!photo) {
    sendJson(res, 200, QJsonObject{{"status", false}, {"message", "No room photo was sent"}});
    return;
  }
  const std::string roomType = in.field("room_type");
  const std::string theme = in.field("theme");
  QImage picture;
  // The backend's own words for a photo it cannot take or a room type it does not know.
  if (!isRoomType(roomType) || !isDecodablePicture(photo->content, picture)) {
    sendBody(res, 200, "text/plain; charset=utf-8", "Some error occured\n");
    return;
  }
  if (!theme.empty() && !themeNamed(theme)) {
    sendJson(res, 200, QJsonObject{{"status", false}, {"message", "Unknown theme"}});
    return;
  }
  DesignRecord record;
  record.id = newId();
  record.ownerKey = session.userKey();
  record.roomType = roomType;
  record.theme = theme;
  record.fileName = photo->filename;
  record.contentType = photo->content_type;
  record.jpeg = redesigned(picture, theme, roomType);
  record.createdAt = QDateTime::currentSecsSinceEpoch();
  const std::string base = baseOf(in.request);
  const std::string id = record.id;
  {
    std::lock_guard lock(designs.mutex);
    designs.order.push_back(id);
    designs.byId.emplace(id, std::move(record));
    while (designs.order.size() > DesignStore::kMaxDesigns) {
      designs.byId.erase(designs.order.front());
      designs.order.pop_front();
    }
  }
  sendJson(res, 200,
           QJsonObject{{"status", true},
                       {"message", "Your room is redesigned"},
                       {"image", qs(base + "design/results/" + id + ".jpg")},
                       {"product_details", productsFor(base, roomType, theme)}});
}

// GET app/redesign/history: the signed-in user's designs, newest first.
void DesignArea::designHistory(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string base = baseOf(in.request);
  QJsonArray list;
  std::lock_guard lock(designs.mutex);
  for (auto it = designs.order.rbegin(); it != designs.order.rend(); ++it) {
    const DesignRecord& d = designs.byId.at(*it);
    if (d.ownerKey != session->userKey()) continue;
    list.append(QJsonObject{{"id", qs(d.id)},
                            {"room_type", qs(d.roomType)},
                            {"theme", qs(d.theme)},
                            {"file_name", qs(d.fileName)},
                            {"content_type", qs(d.contentType)},
                            {"image", qs(base + "design/results/" + d.id + ".jpg")},
                            {"created_at", QDateTime::fromSecsSinceEpoch(d.createdAt, Qt::UTC).toString(Qt::ISODate)}});
  }
  QJsonObject reply{{"success", true}, {"message", "ok"}, {"data", list}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// GET design/results/ID.jpg: a redesigned picture (no session: its id is the key).
void DesignArea::designResult(const Incoming& in, httplib::Response& res) {
  static const std::regex pattern(R"(/design/results/([a-z0-9-]{1,64})\.jpg)");
  std::smatch m;
  if (!std::regex_match(in.request.path, m, pattern)) {
    sendJson(res, 404, failure("Not found"));
    return;
  }
  std::string jpeg;
  {
    std::lock_guard lock(designs.mutex);
    const auto it = designs.byId.find(m[1]);
    if (it != designs.byId.end()) jpeg = it->second.jpeg;
  }
  if (jpeg.empty()) {
    sendJson(res, 404, failure("No such design"));
    return;
  }
  res.set_header("Cache-Control", "max-age=86400");
  sendBody(res, 200, "image/jpeg", std::move(jpeg));
}

// GET design/products/SKU: the product's page, where a product card leads.
void DesignArea::designProduct(const Incoming& in, httplib::Response& res) {
  static const std::regex pattern(R"(/design/products/([a-z0-9-]{1,64}))");
  std::smatch m;
  if (!std::regex_match(in.request.path, m, pattern)) {
    sendJson(res, 404, failure("Not found"));
    return;
  }
  const std::string sku = m[1];
  sendBody(res, 200, "text/html; charset=utf-8",
           "<!doctype html><html><head><title>Fenmark Home: " + sku + "</title></head><body><h1>" + sku +
               "</h1><p>This product page is served by devserver.</p></body></html>");
}

}  // namespace devserver
