/*
 * Draws SVG files through two caches: parsed renderers, kept per path for the life of the program,
 * and finished pixmaps in QPixmapCache. renderSvg() places the picture with fittedRect(), paints
 * it at device resolution and stores the result; the widget keeps only its settings and the
 * natural size, and asks for the pixmap on each paint. The renderer cache has no lock and pixmaps
 * belong to the GUI thread, so calls must stay there.
 */
#include "platform/widgets/svg_icon.h"

#include <QDebug>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

namespace widgets {
namespace {

// One parsed renderer per file: icons are drawn often and parsed once.
QSvgRenderer* rendererFor(const QString& path) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->get();
  auto renderer = std::make_shared<QSvgRenderer>(path);
  if (!renderer->isValid()) {
    static QSet<QString> warned;
    if (!warned.contains(path)) {
      warned.insert(path);
      qWarning().noquote() << "SVG picture could not be read:" << path;
    }
  }
  // Unreadable files are stored too, so they are not parsed again and callers must test isValid().
  // The cache owns the renderer; the returned pointer must not be deleted.
  cache.insert(path, renderer);
  return renderer.get();
}

}  // namespace

QRectF fittedRect(const QSizeF& natural, const QRectF& box, Fit fit) {
  // Guards the divisions below; a picture without a size of its own simply takes the whole box.
  if (natural.isEmpty() || box.isEmpty()) return box;
  const qreal sx = box.width() / natural.width();
  const qreal sy = box.height() / natural.height();
  QSizeF out;
  switch (fit) {
    case Fit::fill:
      out = box.size();
      break;
    case Fit::contain:
      // A 24x12 picture in a 48x48 box has sx 2 and sy 4: contain gives 48x24, cover 96x48, which
      // overhangs the box at both sides.
      out = natural * std::min(sx, sy);
      break;
    case Fit::cover:
      out = natural * std::max(sx, sy);
      break;
    case Fit::fitWidth:
      out = natural * sx;
      break;
    case Fit::fitHeight:
      out = natural * sy;
      break;
    case Fit::scaleDown:
      out = natural * std::min<qreal>(1.0, std::min(sx, sy));
      break;
    case Fit::none:
      out = natural;
      break;
  }
  return QRectF(box.center().x() - out.width() / 2, box.center().y() - out.height() / 2, out.width(), out.height());
}

QSizeF svgNaturalSize(const QString& path) {
  QSvgRenderer* r = rendererFor(path);
  if (!r->isValid()) return {};
  QSizeF s = r->defaultSize();
  if (s.isEmpty()) s = r->viewBoxF().size();
  return s;
}

QPixmap renderSvg(const QString& path, const QSize& size, std::optional<QColor> tint, qreal dpr, Fit fit) {
  if (size.isEmpty()) return {};
  QSvgRenderer* r = rendererFor(path);
  if (!r->isValid()) return {};
  // Everything that changes the pixels must be in the key, or a stale picture would be returned.
  // HexArgb keeps tints apart that differ only in opacity.
  const QString key = QStringLiteral("svg|%1|%2x%3|%4|%5|%6")
                          .arg(path)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(tint ? tint->name(QColor::HexArgb) : QStringLiteral("own"))
                          .arg(dpr)
                          .arg(int(fit));
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return cached;

  // Rounded up so that a fraction of a pixel is not cut off: 18 at a ratio of 1.25 is 22.5, so 23
  // device pixels.
  const QSize device(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
  QImage image(device, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is moved into the pixmap.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF target = fittedRect(svgNaturalSize(path), QRectF(QPointF(0, 0), QSizeF(device)), fit);
    p.setClipRect(QRectF(QPointF(0, 0), QSizeF(device)));
    r->render(&p, target);
    if (tint) {
      // SourceIn multiplies the tint by the alpha already in the image, so this fill must follow
      // the render: on the empty image it would paint nothing.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(image.rect(), *tint);
    }
  }
  QPixmap pm = QPixmap::fromImage(std::move(image));
  // Set before caching, so that a cache hit also draws at its logical size.
  pm.setDevicePixelRatio(dpr);
  QPixmapCache::insert(key, pm);
  return pm;
}

SvgIcon::SvgIcon(const QString& path, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setSource(path);
}

void SvgIcon::setSource(const QString& path) {
  path_ = path;
  natural_ = path.isEmpty() ? QSizeF() : svgNaturalSize(path);
  updateGeometry();
  update();
}

void SvgIcon::setTint(std::optional<QColor> tint) {
  tint_ = tint;
  update();
}

void SvgIcon::setFit(Fit fit) {
  fit_ = fit;
  update();
}

void SvgIcon::setIconSize(std::optional<int> width, std::optional<int> height) {
  width_ = width;
  height_ = height;
  updateGeometry();
  update();
}

bool SvgIcon::isValid() const { return !natural_.isEmpty(); }

QSize SvgIcon::sizeHint() const {
  const QSizeF n = natural_.isEmpty() ? QSizeF(24, 24) : natural_;
  if (width_ && height_) return {*width_, *height_};
  // A 48x24 picture with only a width of 32 set asks for 32x16.
  if (width_) return {*width_, int(std::round(*width_ * n.height() / n.width()))};
  if (height_) return {int(std::round(*height_ * n.width() / n.height())), *height_};
  return n.toSize();
}

void SvgIcon::paintEvent(QPaintEvent*) {
  if (path_.isEmpty() || width() <= 0 || height() <= 0) return;
  QPainter p(this);
  const QPixmap pm = renderSvg(path_, size(), tint_, devicePixelRatioF(), fit_);
  if (!pm.isNull()) p.drawPixmap(0, 0, pm);
}

}  // namespace widgets
