#include "app/modules/chat/widgets/answer/answer_image_widget.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

#include "app/data/config/theme_service.h"
#include "app/data/config/app_settings.h"
#include "app/utils/app_utils.h"
#include "app/utils/link_policy.h"

namespace {
constexpr int kRadius = 10;
constexpr int kThumbDecode = 50;
constexpr int kThumbShown = 25;

bool isResource(const QString& src) {
  return src.startsWith(QLatin1String("qrc:/")) || src.startsWith(QLatin1String(":/"));
}
}  // namespace

// --- loader ---

AnswerImageLoader& AnswerImageLoader::instance() {
  static AnswerImageLoader loader;
  return loader;
}

QImage AnswerImageLoader::decodeCover(const QByteArray& bytes, const QSize& size) {
  return NetworkImageCache::decode(bytes, size, NetworkImageCache::Fit::cover);
}

QImage AnswerImageLoader::decodeCoverCached(const QByteArray& bytes, const QSize& size) {
  return NetworkImageCache::instance().decodeCoverCached(bytes, size);
}

void AnswerImageLoader::load(const QUrl& url, const QSize& decodeSize, QObject* receiver, Done done) {
  NetworkImageCache::instance().load(url, decodeSize, receiver, std::move(done), NetworkImageCache::Fit::cover);
}

// --- widget ---

AnswerImageWidget::AnswerImageWidget(const QString& src, bool fullImages, bool phone,
                                     const std::optional<QByteArray>& turnBytes, QWidget* parent)
    : QWidget(parent), src_(src), fullImages_(fullImages), turnBytes_(turnBytes) {
  const qreal r = parent ? parent->devicePixelRatioF() : qGuiApp->devicePixelRatio();
  const qreal w = phone ? 0.9 * appWindowWidth() : 500.0;
  const qreal h = phone ? 300.0 : 500.0;
  const int cw = std::max(1, int(std::lround(w * r)));
  const int ch = std::max(1, int(std::lround(h * r)));
  displayed_ = QSize(int(std::lround(cw / r)), int(std::lround(ch / r)));
  isData_ = src.startsWith(QLatin1String("data:image"));
  decode_ = (isData_ || fullImages_) ? QSize(cw, ch) : QSize(kThumbDecode, kThumbDecode);
  loadingBox_ = QSize(displayed_.width(), int(std::lround(ch / r)));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (fullImages_) setCursor(Qt::PointingHandCursor);

  spin_.setStartValue(0.0);
  spin_.setEndValue(360.0);
  spin_.setDuration(1000);
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // Decoding waits for the event loop, so that the answer's text is laid out first.
  QTimer::singleShot(0, this, &AnswerImageWidget::_start);
}

void AnswerImageWidget::_start() {
  if (isData_) {
    if (turnBytes_ && !turnBytes_->isEmpty())
      bytes_ = *turnBytes_;
    else
      bytes_ = QByteArray::fromBase64(src_.mid(src_.lastIndexOf(u',') + 1).toLatin1());
    const QImage image = AnswerImageLoader::instance().decodeCoverCached(bytes_, decode_);
    image.isNull() ? _fail() : _setImage(image);
    return;
  }
  if (isResource(src_)) {
    QFile file(src_.startsWith(QLatin1String("qrc:")) ? src_.mid(3) : src_);
    const QImage image =
        file.open(QIODevice::ReadOnly) ? AnswerImageLoader::decodeCover(file.readAll(), decode_) : QImage();
    image.isNull() ? _fail() : _setImage(image);
    return;
  }
  const QUrl url(src_);
  if (!isOpenableLink(url)) {  // file:, relative addresses, other schemes: never loaded
    _fail();
    return;
  }
  AnswerImageLoader::instance().load(url, decode_, this,
                                     [this](const QImage& image) { image.isNull() ? _fail() : _setImage(image); });
}

void AnswerImageWidget::_setImage(const QImage& image) {
  pixmap_ = QPixmap::fromImage(image);
  state_ = State::loaded;
  spin_.stop();
  updateGeometry();
  emit sizeHintChanged();
  update();
}

void AnswerImageWidget::_fail() {
  state_ = State::failed;
  spin_.stop();
  updateGeometry();
  emit sizeHintChanged();
  update();
}

QSize AnswerImageWidget::sizeHint() const {
  switch (state_) {
    case State::loading:
      return isData_ ? displayed_ : loadingBox_;
    case State::loaded:
      return (isData_ || fullImages_) ? displayed_ : QSize(kThumbShown, kThumbShown);
    case State::failed:
      return (isData_ || fullImages_) ? displayed_ : QSize(0, 0);
  }
  return displayed_;
}

void AnswerImageWidget::setDark(bool dark) {
  dark_ = dark;
  update();
}

void AnswerImageWidget::showEvent(QShowEvent*) {
  if (state_ == State::loading && !isData_) spin_.start();
}

void AnswerImageWidget::hideEvent(QHideEvent*) { spin_.stop(); }

void AnswerImageWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  if (state_ == State::loading) {
    if (isData_) return;
    const qreal d = 36;
    const QRectF ring(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    QPen pen(appTheme().imageSpinner, 4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(ring, int(-spin_.currentValue().toReal() * 16), 270 * 16);
    return;
  }
  if (state_ == State::failed) {
    if (!isData_ && !fullImages_) return;
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    const AppTheme& theme = AppThemes::of(dark_);
    p.fillPath(clip, theme.imageBrokenBackground);
    // A broken picture: a frame with a torn corner and a small mountain.
    const QColor ink = theme.imageBrokenIcon;
    const QRectF icon(box.center().x() - 14, box.center().y() - 12, 28, 24);
    QPen pen(ink, 2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath frame;
    frame.moveTo(icon.left(), icon.top());
    frame.lineTo(icon.right(), icon.top());
    frame.lineTo(icon.right(), icon.center().y() - 2);
    frame.lineTo(icon.right() - 6, icon.center().y() + 3);
    frame.lineTo(icon.right() - 12, icon.center().y() - 2);
    frame.lineTo(icon.right() - 16, icon.bottom());
    frame.lineTo(icon.left(), icon.bottom());
    frame.closeSubpath();
    p.drawPath(frame);
    p.drawLine(QPointF(icon.left() + 4, icon.bottom() - 4), QPointF(icon.left() + 10, icon.center().y()));
    p.drawLine(QPointF(icon.left() + 10, icon.center().y()), QPointF(icon.left() + 14, icon.bottom() - 6));
    return;
  }
  if (pixmap_.isNull()) return;
  // Cover: the middle of the picture fills the box.
  const QSizeF src = pixmap_.size();
  const qreal scale = std::max(box.width() / src.width(), box.height() / src.height());
  const QSizeF part(box.width() / scale, box.height() / scale);
  const QRectF source((src.width() - part.width()) / 2, (src.height() - part.height()) / 2, part.width(),
                      part.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!isData_ && fullImages_) {
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    p.setClipPath(clip);
  }
  p.drawPixmap(box, pixmap_, source);
}

void AnswerImageWidget::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton && fullImages_;
  event->accept();
}

void AnswerImageWidget::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (!tap) return;
  if (isData_)
    emit tapped(QString(), bytes_);
  else
    emit tapped(src_, QByteArray());
}
