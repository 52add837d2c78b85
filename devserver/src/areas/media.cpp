// Pictures the devserver makes itself, so that maps and answer pictures show without any outside
// server: map tiles (a grid with "z/x/y" written on it, PNG) and named picture files (a colour and a
// pattern drawn from the name) as PNG or JPEG by their extension, served with that content type
// (and as WebP for the library, areas/library.cpp). All may be cached by the client for a day.
#include "devserver/src/areas/media.h"

#include "devserver/src/http_util.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <regex>

namespace devserver {
namespace {

std::string encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 90);
  return bytes.toStdString();
}

// One character of "0123456789/" as seven segments (a slash is a diagonal), `h` pixels high.
void drawGlyph(QPainter& p, char c, QPointF at, double h) {
  const double w = h * 0.55, t = std::max(2.0, h * 0.12);
  if (c == '/') {
    p.setPen(QPen(p.brush().color(), t));
    p.drawLine(QPointF(at.x() + w, at.y()), QPointF(at.x(), at.y() + h));
    p.setPen(Qt::NoPen);
    return;
  }
  static const int segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const int s = segments[c - '0'];
  const double mid = at.y() + h / 2 - t / 2;
  const QRectF bars[7] = {{at.x(), at.y(), w, t},
                          {at.x() + w - t, at.y(), t, h / 2},
                          {at.x() + w - t, at.y() + h / 2, t, h / 2},
                          {at.x(), at.y() + h - t, w, t},
                          {at.x(), at.y() + h / 2, t, h / 2},
                          {at.x(), at.y(), t, h / 2},
                          {at.x(), mid, w, t}};
  for (int i = 0; i < 7; ++i)
    if (s & (1 << i)) p.drawRect(bars[i]);
}

void drawText(QPainter& p, const std::string& text, QPointF at, double h) {
  for (char c : text) {
    drawGlyph(p, c, at, h);
    at.rx() += h * 0.8;
  }
}

QImage tile(int z, int x, int y) {
  QImage image(256, 256, QImage::Format_RGB32);
  const bool odd = (x + y) % 2;
  image.fill(odd ? QColor(0xEE, 0xEC, 0xE4) : QColor(0xF6, 0xF4, 0xEC));
  QPainter p(&image);
  p.setPen(QPen(QColor(0xC9, 0xC4, 0xB4), 1));
  for (int i = 0; i <= 256; i += 32) {  // a street grid
    p.drawLine(i, 0, i, 256);
    p.drawLine(0, i, 256, i);
  }
  p.setPen(QPen(QColor(0x9A, 0xB8, 0xD8), 6));  // a river across every tile
  p.drawLine(0, 200, 256, 150);
  p.setPen(QPen(QColor(0x88, 0x80, 0x70), 2));
  p.drawRect(0, 0, 255, 255);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x55, 0x50, 0x48));
  drawText(p, std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y), QPointF(12, 12), 18);
  return image;
}

QImage picture(const std::string& name, int w, int h) {
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha1);
  const auto byte = [&](int i) { return static_cast<unsigned char>(digest[i]); };
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor a = QColor::fromHsv(byte(0) * 360 / 256, 120 + byte(1) % 100, 150 + byte(2) % 90);
  const QColor b = QColor::fromHsv((byte(0) * 360 / 256 + 60 + byte(3) % 90) % 360, 140, 200);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.fillRect(image.rect(), g);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 6; ++i) {
    p.setBrush(QColor(255, 255, 255, 40 + byte(4 + i) % 60));
    const double r = (0.08 + byte(10 + i) / 1024.0) * std::min(w, h);
    p.drawEllipse(QPointF(byte(16 + i % 4) / 255.0 * w, byte(5 + i) / 255.0 * h), r, r);
  }
  return image;
}

int sizeValue(const std::string& text, int fallback) {
  const long long v = util::parseNonNegative(text, fallback);
  return static_cast<int>(std::clamp<long long>(v, 8, 2048));
}

void sendPicture(httplib::Response& res, const QImage& image, bool jpeg = false) {
  res.set_header("Cache-Control", "max-age=86400");
  if (jpeg)
    sendBody(res, 200, "image/jpeg", encoded(image, "JPEG"));
  else
    sendBody(res, 200, "image/png", encoded(image, "PNG"));
}

}  // namespace

std::string namedPicturePng(const std::string& name, int width, int height) {
  return encoded(picture(name, width, height), "PNG");
}

std::optional<std::string> namedPictureWebp(const std::string& name, int width, int height) {
  // Qt writes WebP through its image-formats plugin (Debian's qt6-image-formats-plugins); without
  // it there is no writer, and nothing else may stand in for the real bytes.
  static const bool canWrite = QImageWriter::supportedImageFormats().contains("webp");
  if (!canWrite) return std::nullopt;
  std::string bytes = encoded(picture(name, width, height), "webp");
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

void MediaArea::routes(Router& api) {
  api.on({"GET"}, R"(/tiles/.*)", this, &MediaArea::mapTile);
  api.on({"GET"}, R"(/pictures/.*)", this, &MediaArea::namedPicture);
}

void MediaArea::mapTile(const Incoming& in, httplib::Response& res) {
  static const std::regex pattern(R"(/tiles/(\d{1,2})/(\d{1,7})/(\d{1,7})\.png)");
  std::smatch m;
  if (!std::regex_match(in.request.path, m, pattern)) {
    sendJson(res, 404, failure("Not found"));
    return;
  }
  const int z = std::stoi(m[1]), x = std::stoi(m[2]), y = std::stoi(m[3]);
  if (z > 19 || x >= (1 << z) || y >= (1 << z)) {
    sendJson(res, 404, failure("No such tile"));
    return;
  }
  sendPicture(res, tile(z, x, y));
}

void MediaArea::namedPicture(const Incoming& in, httplib::Response& res) {
  static const std::regex pattern(R"(/pictures/([a-z0-9-]{1,64})\.(png|jpg|jpeg))");
  std::smatch m;
  if (!std::regex_match(in.request.path, m, pattern)) {
    sendJson(res, 404, failure("Not found"));
    return;
  }
  sendPicture(res,
              picture(m[1], sizeValue(in.request.queryValue("w"), 480), sizeValue(in.request.queryValue("h"), 360)),
              m[2] != "png");
}

}  // namespace devserver
