#include "app/data/config/theme_service.h"
#include "app/modules/library/widgets/library_picture.h"

#include <QCache>
#include <QImage>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QThreadPool>

#include "app/data/config/app_themes.h"
#include "app/ui/components/theme_follow.h"

namespace {

QCache<QString, QPixmap>& cache() {
  static QCache<QString, QPixmap> pictures(64 * 1024);  // in KiB
  return pictures;
}

QNetworkAccessManager* network() {
  static QNetworkAccessManager* manager = new QNetworkAccessManager;
  return manager;
}

}  // namespace

LibraryPicture::LibraryPicture(Fit fit, qreal radius, QWidget* parent) : QWidget(parent), fit_(fit), radius_(radius) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LibraryPicture::setUrl(const QString& url) {
  if (url == url_ && (isLoaded() || failed_)) return;
  url_ = url;
  pixmap_ = {};
  shown_ = {};
  failed_ = false;
  load();
  update();
}

void LibraryPicture::setDimmed(bool dimmed) {
  if (dimmed == dimmed_) return;
  dimmed_ = dimmed;
  update();
}

void LibraryPicture::load() {
  const QUrl address(url_);
  if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
    failed_ = true;
    return;
  }
  if (QPixmap* cached = cache().object(url_)) {
    pixmap_ = *cached;
    shown_ = {};
    return;
  }
  QNetworkRequest request(address);
  request.setTransferTimeout(30'000);
  QNetworkReply* reply = network()->get(request);
  QPointer<LibraryPicture> self(this);
  const QString wanted = url_;
  connect(reply, &QNetworkReply::finished, reply, [self, reply, wanted] {
    reply->deleteLater();
    QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    // Decoded off the UI thread (by what the bytes are, whatever type the server named); a grid
    // that comes into view decodes its pictures side by side without a stall.
    QThreadPool::globalInstance()->start([self, wanted, bytes = std::move(bytes)] {
      QImage image;
      if (!bytes.isEmpty()) image.loadFromData(bytes);
      QMetaObject::invokeMethod(network(), [self, wanted, image = std::move(image)] {
        const QPixmap picture = QPixmap::fromImage(image);
        if (!picture.isNull())
          cache().insert(wanted, new QPixmap(picture), int(qint64(picture.width()) * picture.height() * 4 / 1024) + 1);
        if (!self || self->url_ != wanted) return;
        self->pixmap_ = picture;
        self->shown_ = {};
        self->failed_ = picture.isNull();
        self->update();
      });
    });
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
  QSizeF size = pixmap_.size();
  size.scale(area.size(), fit_ == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
  // Cropped, scaled and rounded once for the size it is shown at, and shared between the cells
  // of one picture (a grid's cells come and go as it scrolls): a repaint is a plain copy.
  const QRectF shownArea = fit_ == Fit::cover ? area : target;
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (shownArea.size() * dpr).toSize();
  if (shown_.isNull() || shown_.size() != pixels) {
    const QString key =
        QStringLiteral("library:%1:%2@%3x%4").arg(url_).arg(int(fit_)).arg(pixels.width()).arg(pixels.height());
    if (!QPixmapCache::find(key, &shown_)) {
      QPixmap out(pixels);
      out.fill(Qt::transparent);
      QPainter q(&out);
      q.setRenderHint(QPainter::Antialiasing);
      q.setRenderHint(QPainter::SmoothPixmapTransform);
      QPainterPath round;
      round.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), radius_ * dpr, radius_ * dpr);
      q.setClipPath(round);
      const QRectF into((target.topLeft() - shownArea.topLeft()) * dpr, target.size() * dpr);
      q.drawPixmap(into, pixmap_, pixmap_.rect());
      q.end();
      shown_ = out;
      QPixmapCache::insert(key, shown_);
    }
    shown_.setDevicePixelRatio(dpr);
  }
  p.drawPixmap(shownArea.topLeft(), shown_);
  if (dimmed_) {
    p.fillPath(clip, appTheme().pictureDim);
  }
}

void LibraryPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
