/*
 * Asks the picture cache for a picture at the widget's size in physical pixels and paints one of
 * three states: spinner, picture or error mark. Showing, resizing and a new address all lead to
 * _load, which decides whether a request is needed; the answer comes back through _set, which
 * changes the state and may start the fade. Hiding the widget withdraws its request.
 */
#include "app/ui/components/common_network_image/common_network_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <cmath>

#include "app/data/config/app_themes.h"
#include "app/ui/components/theme_follow.h"

CommonNetworkImage::CommonNetworkImage(const QString& imageUrl, int width, int height, qreal radius, Fit fit,
                                       QWidget* parent)
    : QWidget(parent), url_(imageUrl), fixed_(width, height), radius_(radius), fit_(fit) {
  if (width > 0) setFixedWidth(width);
  if (height > 0) setFixedHeight(height);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  fade_.setDuration(kFadeMs);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(&fade_, &QVariantAnimation::finished, this, [this] { previous_ = {}; });
  spin_.setStartValue(0.0);
  spin_.setEndValue(360.0);
  spin_.setDuration(1000);
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  followTheme(this, [this] { update(); });
}

QSize CommonNetworkImage::sizeHint() const {
  return {fixed_.width() > 0 ? fixed_.width() : 100, fixed_.height() > 0 ? fixed_.height() : 100};
}

void CommonNetworkImage::setImageUrl(const QString& imageUrl) {
  if (imageUrl == url_) return;
  url_ = imageUrl;
  // The old picture is kept only to fade out under the new one. Emptying pixmap_ makes _set treat
  // the next picture as a first one and start the fade, and the resets below let _load get past
  // its early returns. This is also the only way out of the failed state: showing or resizing does
  // not try again.
  previous_ = pixmap_;
  pixmap_ = {};
  image_ = {};
  requested_ = {};
  state_ = State::loading;
  emit stateChanged(state_);
  if (isVisible()) _load();
  update();
}

void CommonNetworkImage::showEvent(QShowEvent*) {
  _load();
  if (state_ == State::loading) spin_.start();
}

void CommonNetworkImage::hideEvent(QHideEvent*) {
  spin_.stop();
  // Out of sight: its download need not go on; it is asked for again when shown.
  NetworkImageCache::instance().cancel(this);
  // Left set, it would equal the wanted size at the next show, and _load would return without
  // asking.
  requested_ = {};
}

void CommonNetworkImage::resizeEvent(QResizeEvent*) {
  if (isVisible()) _load();
}

void CommonNetworkImage::_load() {
  const qreal dpr = devicePixelRatioF();
  const QSize want(std::max(1, int(std::lround(width() * dpr))), std::max(1, int(std::lround(height() * dpr))));
  if (width() <= 0 || height() <= 0 || want == requested_) return;
  // A smaller box draws the picture it has, scaled down; a larger one decodes again.
  if (state_ == State::failed) return;
  // Loaded at 150x75, a box that now needs 120x60 keeps its picture, while one that needs 200x100
  // asks again.
  if (state_ == State::loaded && image_.width() >= want.width() && image_.height() >= want.height()) return;
  requested_ = want;
  // A resize can send a second request while the first is still open. Each carries its own number,
  // and an answer whose number is no longer the latest is dropped.
  const int generation = ++generation_;
  // A picture that fills its box comes with its corners already cut (off the UI thread).
  NetworkImageCache::Request request;
  request.url = QUrl(url_.trimmed());
  request.size = want;
  request.fit = fit_;
  // The cache cuts corners in physical pixels: a radius of 8 at a ratio of 2 is sent as 16. Other
  // fits send 0 and are clipped in paintEvent.
  request.radius = fit_ == Fit::cover ? radius_ * dpr : 0;
  NetworkImageCache::instance().load(request, this, [this, generation](const NetworkImageCache::Picture& picture) {
    if (generation == generation_) _set(picture.image);
  });
}

void CommonNetworkImage::_set(const QImage& image) {
  spin_.stop();
  if (image.isNull()) {
    state_ = State::failed;
  } else {
    // A sharper decode of the same picture after a resize finds pixmap_ filled and replaces it
    // without a fade.
    const bool first = pixmap_.isNull();
    image_ = image;
    pixmap_ = QPixmap::fromImage(image);
    pixmap_.setDevicePixelRatio(devicePixelRatioF());
    state_ = State::loaded;
    if (first) {
      fade_.stop();
      fade_.start();
    }
  }
  emit stateChanged(state_);
  update();
}

void CommonNetworkImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = rect();
  // A filled box's picture is rounded already; a contained one is cut by the box's corners.
  if (fit_ != Fit::cover && radius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(box, radius_, radius_);
    p.setClipPath(clip);
  }
  const auto draw = [&](const QPixmap& pixmap, qreal opacity) {
    if (pixmap.isNull()) return;
    const QSizeF shown = pixmap.deviceIndependentSize();
    QRectF target = box;
    if (fit_ == Fit::contain) {
      // A 200x100 picture in a 100x100 box becomes 100x50, with 25 px free above and below it.
      const QSizeF inside = shown.scaled(box.size(), Qt::KeepAspectRatio);
      target = QRectF(box.center() - QPointF(inside.width() / 2, inside.height() / 2), inside);
    }
    p.setOpacity(opacity);
    p.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), pixmap.size()));
  };
  // At 100 of the 250 ms the new picture is drawn at 0.4 and the old one at 0.6. With no fade
  // running the new one is drawn fully.
  const qreal t = fade_.state() == QAbstractAnimation::Running ? fade_.currentValue().toReal() : 1.0;
  if (!previous_.isNull() && t < 1.0) draw(previous_, 1.0 - t);
  if (state_ == State::loaded) {
    draw(pixmap_, t);
    return;
  }
  p.setOpacity(1.0);
  const AppTheme& theme = currentTheme();
  if (state_ == State::loading) {
    const qreal d = std::min<qreal>(36, std::min(box.width(), box.height()) * 0.6);
    const QRectF ring(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    QPen pen(theme.primary, std::max<qreal>(2, d / 9));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Angles count in sixteenths of a degree and grow counter-clockwise, so the minus sign turns
    // the three-quarter ring clockwise.
    p.drawArc(ring, int(-spin_.currentValue().toReal() * 16), 270 * 16);
    return;
  }
  // The standard error mark: a circle with an exclamation mark.
  const qreal d = std::min<qreal>(24, std::min(box.width(), box.height()) * 0.8);
  const QRectF mark(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
  p.setPen(Qt::NoPen);
  p.setBrush(theme.error);
  p.drawEllipse(mark);
  p.setBrush(theme.onError);
  // The sizes follow the circle: at the full 24 px the bar is 3 wide and 9.6 high, and the dot
  // under it 3.6 across.
  const qreal w = d / 8;
  p.drawRoundedRect(QRectF(mark.center().x() - w / 2, mark.top() + d * 0.2, w, d * 0.4), w / 2, w / 2);
  p.drawEllipse(QRectF(mark.center().x() - w * 0.6, mark.top() + d * 0.7, w * 1.2, w * 1.2));
}
