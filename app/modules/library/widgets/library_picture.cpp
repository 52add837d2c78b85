#include "app/data/config/theme_service.h"
#include "app/modules/library/widgets/library_picture.h"

#include <QCache>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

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
    return;
  }
  QNetworkRequest request(address);
  request.setTransferTimeout(30'000);
  QNetworkReply* reply = network()->get(request);
  QPointer<LibraryPicture> self(this);
  const QString wanted = url_;
  connect(reply, &QNetworkReply::finished, reply, [self, reply, wanted] {
    reply->deleteLater();
    QPixmap picture;
    // Decoded by what the bytes are, whatever type the server named.
    if (reply->error() == QNetworkReply::NoError) picture.loadFromData(reply->readAll());
    if (!picture.isNull())
      cache().insert(wanted, new QPixmap(picture), int(qint64(picture.width()) * picture.height() * 4 / 1024) + 1);
    if (!self || self->url_ != wanted) return;
    self->pixmap_ = picture;
    self->failed_ = picture.isNull();
    self->update();
  });
}

void LibraryPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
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
  if (fit_ == Fit::cover) {
    p.setClipPath(clip);
    p.drawPixmap(target, pixmap_, pixmap_.rect());
  } else {
    QPainterPath fitted;
    fitted.addRoundedRect(target, radius_, radius_);
    p.setClipPath(fitted);
    p.drawPixmap(target, pixmap_, pixmap_.rect());
  }
  if (dimmed_) {
    p.fillPath(clip, appTheme().pictureDim);
  }
}

void LibraryPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
