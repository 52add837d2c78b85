#include "app/modules/library/widgets/library_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/data/config/app_themes.h"
#include "app/data/config/theme_service.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/link_policy.h"

LibraryPicture::LibraryPicture(Fit fit, qreal radius, QWidget* parent) : QWidget(parent), fit_(fit), radius_(radius) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LibraryPicture::setUrl(const QString& url) {
  if (url == url_ && (isLoaded() || failed_)) return;
  url_ = url;
  pixmap_ = {};
  shown_ = {};
  natural_ = {};
  requested_ = {};
  ++generation_;
  NetworkImageCache::instance().cancel(this);
  failed_ = !isOpenableLink(QUrl(url_));
  load();
  update();
}

void LibraryPicture::setDimmed(bool dimmed) {
  if (dimmed == dimmed_) return;
  dimmed_ = dimmed;
  update();
}

void LibraryPicture::showEvent(QShowEvent*) { load(); }

void LibraryPicture::resizeEvent(QResizeEvent*) { load(); }

void LibraryPicture::hideEvent(QHideEvent*) {
  // Out of sight (a cell scrolled away, a page left): its download need not go on.
  NetworkImageCache::instance().cancel(this);
  requested_ = {};
}

void LibraryPicture::load() {
  if (failed_ || !isVisible() || width() <= 0 || height() <= 0) return;
  const qreal dpr = devicePixelRatioF();
  const QSize want(std::max(1, int(std::lround(width() * dpr))), std::max(1, int(std::lround(height() * dpr))));
  if (want == requested_) return;
  if (isLoaded()) {
    // A filled box takes the picture cut to its size exactly; a contained picture is decoded
    // again only when the box could show more of it.
    if (fit_ == Fit::cover && pixmap_.size() == want) return;
    if (fit_ == Fit::contain &&
        (pixmap_.size() == natural_ || pixmap_.width() >= want.width() || pixmap_.height() >= want.height()))
      return;
  }
  requested_ = want;
  const int generation = ++generation_;
  NetworkImageCache::Request request;
  request.url = QUrl(url_);
  request.size = want;
  request.fit = fit_ == Fit::cover ? NetworkImageCache::Fit::cover : NetworkImageCache::Fit::contain;
  // A filled box is cut round with the picture; a contained picture is rounded where it lands.
  request.radius = fit_ == Fit::cover ? radius_ * dpr : 0;
  NetworkImageCache::instance().load(request, this, [this, generation](const NetworkImageCache::Picture& picture) {
    if (generation != generation_) return;
    if (picture.image.isNull()) {
      failed_ = !isLoaded();  // a picture already shown stays when a larger copy cannot be had
    } else {
      pixmap_ = QPixmap::fromImage(picture.image);
      pixmap_.setDevicePixelRatio(devicePixelRatioF());
      natural_ = picture.natural;
      shown_ = {};
    }
    update();
  });
}

void LibraryPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  QPainterPath clip;
  clip.addRoundedRect(area, radius_, radius_);
  const AppTheme& t = currentTheme();
  if (pixmap_.isNull()) {
    p.fillPath(clip, t.infoPanel);
    if (failed_) {
      p.setPen(t.mutedIcon);
      p.drawText(area, Qt::AlignCenter, QStringLiteral("⚠"));
    }
    return;
  }
  const qreal dpr = devicePixelRatioF();
  if (fit_ == Fit::cover) {
    // Cut and rounded for this box off the UI thread: a plain copy. One of another size (the box
    // has just changed and its own is on the way) is scaled into it meanwhile.
    if (pixmap_.size() == (area.size() * dpr).toSize()) {
      p.drawPixmap(QPointF(0, 0), pixmap_);
    } else {
      p.setClipPath(clip);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawPixmap(area, pixmap_, pixmap_.rect());
    }
  } else {
    QSizeF size = pixmap_.size();
    size.scale(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    // Scaled and rounded once for the place it is shown at, and shared between the widgets of
    // one picture: a repaint is a plain copy.
    const QSize pixels = (target.size() * dpr).toSize();
    if (shown_.isNull() || shown_.size() != pixels) {
      const QString key = QStringLiteral("library:%1:%2:%3@%4x%5")
                              .arg(url_)
                              .arg(pixmap_.width())
                              .arg(radius_)
                              .arg(pixels.width())
                              .arg(pixels.height());
      if (!QPixmapCache::find(key, &shown_)) {
        QPixmap out(pixels);
        out.fill(Qt::transparent);
        QPainter q(&out);
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath round;
        round.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), radius_ * dpr, radius_ * dpr);
        q.setClipPath(round);
        q.drawPixmap(QRectF(QPointF(0, 0), QSizeF(pixels)), pixmap_, pixmap_.rect());
        q.end();
        shown_ = out;
        QPixmapCache::insert(key, shown_);
      }
      shown_.setDevicePixelRatio(dpr);
    }
    p.drawPixmap(target.topLeft(), shown_);
  }
  if (dimmed_) {
    p.fillPath(clip, appTheme().pictureDim);
  }
}

void LibraryPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
