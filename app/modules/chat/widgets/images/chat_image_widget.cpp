/*
 * Shows one picture, from a data address or from the network, as a shimmer while loading, then as
 * the picture or a broken-image icon. Showing, resizing and a new address lead to the load step,
 * which asks for an image of the box's size in device pixels. Results come back later through one
 * setter that changes the state and repaints. A generation number, raised with every request, lets
 * a late result be recognised and dropped.
 */
#include "app/modules/chat/widgets/images/chat_image_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/env_config.h"
#include "app/modules/chat/widgets/answer/answer_image_widget.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/utils/link_policy.h"
#include "platform/widgets/svg_icon.h"

ChatImageWidget::ChatImageWidget(const QString& address, QWidget* parent) : QWidget(parent), address_(address) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  shimmer_.setStartValue(0.0);
  shimmer_.setEndValue(1.0);
  shimmer_.setDuration(1200);
  // Loops without end, so it has to be stopped: _set does so when a result arrives, hideEvent when
  // the widget goes out of sight.
  shimmer_.setLoopCount(-1);
  connect(&shimmer_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QByteArray ChatImageWidget::dataUriBytes(const QString& address) {
  if (!address.startsWith(QLatin1String("data:image"))) return {};
  // Base64 has no comma in its alphabet, so the last comma is where the header ends and the data
  // begins.
  return QByteArray::fromBase64(address.mid(address.lastIndexOf(u',') + 1).trimmed().toLatin1());
}

void ChatImageWidget::setAddress(const QString& address) {
  if (address == address_) return;
  address_ = address;
  pixmap_ = {};
  decoded_ = {};
  // Without this reset _load would take the unchanged box size for a request already made and
  // never fetch the new address. A hidden widget leaves the loading to showEvent.
  wanted_ = {};
  state_ = State::loading;
  if (isVisible()) _load();
  update();
}

void ChatImageWidget::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void ChatImageWidget::resizeEvent(QResizeEvent*) {
  if (isVisible()) _load();
}

void ChatImageWidget::showEvent(QShowEvent*) {
  _load();
  if (state_ == State::loading) shimmer_.start();
}

void ChatImageWidget::hideEvent(QHideEvent*) {
  shimmer_.stop();
  // Out of sight (another tab, a closed page): its download need not go on.
  NetworkImageCache::instance().cancel(this);
  // Forgets the requested size, or the next showEvent would find it unchanged and never restart
  // the cancelled download.
  wanted_ = {};
}

// Requests the picture for the current box, unless the box is empty or this size was already asked
// for. With 300 x 150 pixels decoded, a box that shrinks keeps them, while one that needs 400 x
// 200 loads again. A failed picture isn't retried at another size; only setAddress puts the state
// back to loading.
void ChatImageWidget::_load() {
  const qreal dpr = devicePixelRatioF();
  // Measured in device pixels, so that the picture is sharp on scaled screens: a box of 200 x 100
  // at a ratio of 1.5 asks for 300 x 150.
  const QSize want(std::max(1, int(std::lround(width() * dpr))), std::max(1, int(std::lround(height() * dpr))));
  if (width() <= 0 || height() <= 0 || want == wanted_) return;
  // A larger box decodes again; a smaller one draws the picture it has, scaled down.
  if (state_ != State::loading &&
      (state_ == State::failed || (decoded_.width() >= want.width() && decoded_.height() >= want.height())))
    return;
  wanted_ = want;
  const int generation = ++generation_;
  if (address_.startsWith(QLatin1String("data:image"))) {
    // Decoded after the layout has settled, from the bytes in the address: no request.
    QPointer<ChatImageWidget> self(this);
    QTimer::singleShot(0, this, [self, generation, want] {
      if (!self || self->generation_ != generation) return;
      // These corners are not cut yet; 0 makes paintEvent clip them whenever the radius is above
      // zero.
      self->roundedAt_ = 0;
      self->_set(AnswerImageLoader::instance().decodeCoverCached(dataUriBytes(self->address_), want));
    });
    return;
  }
  const QUrl url(address_.trimmed());
  if (!isOpenableLink(url)) {
    // The failure is reported from the event loop, so stateChanged isn't emitted in the middle of
    // a show or resize event.
    QTimer::singleShot(0, this, [this, generation] {
      if (generation_ == generation) _set({});
    });
    return;
  }
  // Decoded and cut round off the UI thread.
  NetworkImageCache::Request request;
  request.url = url;
  request.size = want;
  // The cache cuts corners in device pixels, while the copy below stays in widget units so that
  // paintEvent can compare it with radius_.
  request.radius = radius_ * dpr;
  const qreal radius = radius_;
  NetworkImageCache::instance().load(request, this,
                                     [this, generation, radius](const NetworkImageCache::Picture& picture) {
                                       // A newer request, for another size or address, has
                                       // replaced this one.
                                       if (generation_ != generation) return;
                                       roundedAt_ = picture.image.isNull() ? 0 : radius;
                                       _set(picture.image);
                                     });
}

void ChatImageWidget::_set(const QImage& image) {
  shimmer_.stop();
  if (image.isNull()) {
    state_ = State::failed;
    pixmap_ = {};
  } else {
    state_ = State::loaded;
    pixmap_ = QPixmap::fromImage(image);
    // Makes the pixmap's natural size count in widget units again: 300 x 150 pixels at 1.5 are
    // drawn as 200 x 100.
    pixmap_.setDevicePixelRatio(devicePixelRatioF());
    decoded_ = image.size();
  }
  update();
  emit stateChanged(state_);
}

void ChatImageWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = rect();
  QPainterPath round;
  round.addRoundedRect(box, radius_, radius_);
  const AnswerWidgetColors& c = answerColors();
  switch (state_) {
    case State::loaded: {
      // Cover: the picture fills the box, centred, its overflow cut; its corners come cut from
      // the cache unless the radius changed since.
      if (radius_ > 0 && roundedAt_ != radius_) p.setClipPath(round);
      const QSizeF natural = QSizeF(pixmap_.size()) / pixmap_.devicePixelRatio();
      p.drawPixmap(widgets::fittedRect(natural, box, widgets::Fit::cover), pixmap_, pixmap_.rect());
      break;
    }
    case State::loading: {
      const qreal t = shimmer_.currentValue().toReal();
      // The band is as wide as the box and travels two widths per loop. For a width of 100 it
      // spans -100 to 0 at t = 0, 0 to 100 at t = 0.5 and 100 to 200 at t = 1. Beyond its ends the
      // gradient continues in the base colour, so the box is plain at both ends of the loop and
      // the restart doesn't show.
      QLinearGradient g(box.left() - box.width() + 2 * box.width() * t, 0, box.left() + 2 * box.width() * t, 0);
      g.setColorAt(0, c.shimmerBase);
      g.setColorAt(0.5, c.shimmerHighlight);
      g.setColorAt(1, c.shimmerBase);
      p.fillPath(round, g);
      break;
    }
    case State::failed: {
      // The icon is 24 at most and shrinks with a smaller box; an empty box draws nothing.
      const int side = std::min(24, std::min(width(), height()));
      if (side <= 0) break;
      const QPixmap icon = widgets::renderSvg(assetPath(QStringLiteral("assets/svg/broken_image.svg")),
                                              QSize(side, side), c.errorIcon, devicePixelRatioF());
      p.drawPixmap(QRectF(box.center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side)), icon, icon.rect());
      break;
    }
  }
}
