/*
 * Draws a framed picture area whose content follows from a few state fields: result mode, photo,
 * result picture and upload flag. Each setter changes its field, then updates the child widgets
 * and asks for a repaint, and painting picks its content through shows(). Pictures arrive
 * asynchronously, so each callback first checks that its request is still the current one. The
 * particle overlay and the two spinners are child widgets stacked above the painted content, with
 * the generating indicator kept on top.
 */
#include "fenmark/app/ui/components/image_card.h"

#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/ui/components/theme_follow.h"
#include "fenmark/app/ui/components/design_text.h"
#include "platform/widgets/gradient_spinner.h"
#include "platform/widgets/particle_reveal.h"

namespace fenmark {
namespace {
// Pictures are decoded to at most this size: enough for the card on a dense screen.
const QSize kDecodeBound(1600, 1600);

// Fills the box without distortion and crops the excess equally on both sides. An 800 x 600
// picture in a 399 x 239 box scales to 399 x 299.25, so about 30 px fall outside at the top and at
// the bottom. The clip is intersected so that the caller's rounded corners stay in force.
void drawCover(QPainter& p, const QImage& image, const QRectF& box) {
  const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  p.drawImage(target, image);
  p.restore();
}

QGradientStops accentStops() { return {{0.0, appTheme().designAccent}, {1.0, appTheme().designOnAccent}}; }
}  // namespace

ImageCard::ImageCard(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), loaderFade_(nullptr, "opacity") {
  setObjectName(QStringLiteral("designImageCard"));
  setMaximumWidth(400);
  setMinimumHeight(kImageHeight);
  setFixedHeight(kImageHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFont(designFont(14, 600));

  overlay_ = new widgets::ParticleRevealOverlay(this);
  overlay_->hide();
  uploadRing_ = new widgets::GradientSpinner(this);
  uploadRing_->setFixedSize(22, 22);
  uploadRing_->hide();
  loader_ = new widgets::GradientSpinner(this);
  loader_->setObjectName(QStringLiteral("designGeneratingIndicator"));
  loader_->setFixedSize(50, 50);
  loader_->setAttribute(Qt::WA_TransparentForMouseEvents);
  loaderOpacity_ = new QGraphicsOpacityEffect(loader_);
  loaderOpacity_->setOpacity(0);
  loader_->setGraphicsEffect(loaderOpacity_);
  loader_->hide();
  loaderFade_.setTargetObject(loaderOpacity_);
  loaderFade_.setDuration(300);
  // The indicator stays visible until the fade has ended, as hiding it earlier would cut the fade
  // off. The check keeps it on screen if generating has been switched on again.
  connect(&loaderFade_, &QPropertyAnimation::finished, this, [this] {
    if (!generating_) loader_->hide();
  });
  followTheme(this, [this] {
    for (auto* s : {uploadRing_, loader_}) s->setGradientStops(accentStops());
    update();
  });
  for (auto* s : {uploadRing_, loader_}) s->setGradientStops(accentStops());
}

// The order of the tests sets the priority: result mode beats a photo, and a photo beats the
// upload states. A path alone already counts as a photo, so neither pill nor ring comes back while
// the file is being decoded.
ImageCard::Shows ImageCard::shows() const {
  if (resultMode_) return Shows::result;
  if (!photo_.isNull() || !photoPath_.isEmpty()) return Shows::photo;
  return uploading_ ? Shows::uploadingRing : Shows::uploadPill;
}

qreal ImageCard::generatingOpacity() const { return loader_->isVisible() ? loaderOpacity_->opacity() : 0.0; }

void ImageCard::setPhoto(const QString& path) {
  if (path == photoPath_) return;
  photoPath_ = path;
  photo_ = QImage();
  // Numbers each change of path, clearing included, so that a late decode cannot replace a newer
  // choice. If path A got number 1 and path B number 2, A's picture arrives with 1, no longer
  // matches and is dropped. A file that cannot be opened leaves photo_ null, and only the frame is
  // painted.
  const int generation = ++generation_;
  if (!path.isEmpty()) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      NetworkImageCache::instance().decodeAsync(file.readAll(), kDecodeBound, NetworkImageCache::Fit::contain, this,
                                                [this, generation](const QImage& image) {
                                                  if (generation != generation_) return;
                                                  photo_ = image;
                                                  _syncOverlay();
                                                  update();
                                                });
    }
  }
  _syncOverlay();
  _place();
  update();
}

void ImageCard::setUploading(bool uploading) {
  uploading_ = uploading;
  _place();
  update();
}

void ImageCard::setResultUrl(const QString& url) {
  if (url == resultUrl_) return;
  resultUrl_ = url;
  result_ = QImage();
  _loadResult();
  _syncOverlay();
  update();
}

void ImageCard::setSpoilerController(widgets::SpoilerController* controller) {
  spoiler_ = controller;
  overlay_->setController(controller);
  _syncOverlay();
}

void ImageCard::setResultMode(bool resultMode) {
  resultMode_ = resultMode;
  setCursor(resultMode ? Qt::ArrowCursor : Qt::PointingHandCursor);
  _syncOverlay();
  _place();
  update();
}

void ImageCard::setGenerating(bool generating) {
  generating_ = generating;
  // A fade still running would go on lowering the opacity after it is set to 1 below.
  loaderFade_.stop();
  if (generating) {
    loader_->show();
    loaderOpacity_->setOpacity(1);
  } else if (loader_->isVisible()) {
    // Starts from the present opacity, so that a repeated call during a fade goes on from there
    // without a jump back to full.
    loaderFade_.setStartValue(loaderOpacity_->opacity());
    loaderFade_.setEndValue(0.0);
    loaderFade_.start();
  }
  _place();
}

void ImageCard::_loadResult() {
  const QString url = resultUrl_;
  if (url.isEmpty()) return;
  NetworkImageCache::instance().load(
      QUrl(url.trimmed()), kDecodeBound, this,
      [this, url](const QImage& image) {
        // The address may have been replaced or cleared while this picture was loading; its
        // outcome is then neither shown nor reported. A null picture is reported as not loaded and
        // leaves result_ null, so the photo goes on standing in.
        if (url != resultUrl_) return;
        if (image.isNull()) {
          if (actions_.imageLoaded) actions_.imageLoaded(false);
          return;
        }
        result_ = image;
        overlay_->setPicture(result_);
        update();
        // Every byte has arrived: the generating state ends, and right after the next frame the
        // cover dissolves from the centre of the card.
        if (actions_.imageLoaded) actions_.imageLoaded(true);
        // The conditions are tested when the timer fires, because the address, the controller or
        // its enabled state may have changed by then. spoiler_ is a QPointer, so a destroyed
        // controller reads as null. On a 400 x 240 card the toggle starts at (200, 120).
        QTimer::singleShot(16, this, [this, url] {
          if (url != resultUrl_ || !spoiler_ || !spoiler_->isEnabled()) return;
          spoiler_->toggle(QPointF(width() / 2.0, height() / 2.0));
        });
      },
      NetworkImageCache::Fit::contain);
}

void ImageCard::_syncOverlay() {
  const bool show = resultMode_;
  overlay_->setVisible(show);
  if (show) {
    overlay_->setGeometry(rect());
    overlay_->raise();
    // Until the result is there the cover gets the photo, so this has to run again whenever the
    // photo, the result address or the mode changes.
    overlay_->setPicture(!result_.isNull() ? result_ : photo_);
  }
  // Comes after the overlay's raise(), which would otherwise leave the indicator hidden under the
  // cover.
  loader_->raise();
}

void ImageCard::_place() {
  uploadRing_->setVisible(shows() == Shows::uploadingRing);
  uploadRing_->move((width() - uploadRing_->width()) / 2, (height() - uploadRing_->height()) / 2);
  loader_->move(width() - loader_->width() - 8, 8);
  overlay_->setGeometry(rect());
}

void ImageCard::resizeEvent(QResizeEvent*) { _place(); }

// The pill is the text's width plus 20 px on each side, centred in the card. A text 90 px wide
// gives a 130 x 40 pill at (135, 100) on a 400 x 240 card.
QRectF ImageCard::_pillRect() const {
  const QFontMetrics fm(font());
  const QSizeF pill(fm.horizontalAdvance(QStringLiteral("Upload Image")) + 40, 40);
  return QRectF(QPointF((width() - pill.width()) / 2, (height() - pill.height()) / 2), pill);
}

void ImageCard::paintEvent(QPaintEvent*) {
  const AppTheme& theme = appTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The half pixel inset lets the 1 px border, which is centred on this outline, cover whole
  // pixels at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = 12;
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  p.save();
  p.setClipPath(clip);
  switch (shows()) {
    case Shows::uploadPill: {
      const QRectF pill = _pillRect();
      p.setPen(Qt::NoPen);
      p.setBrush(theme.designAccent);
      p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
      p.setPen(theme.designOnAccent);
      p.setFont(font());
      p.drawText(pill, Qt::AlignCenter, QStringLiteral("Upload Image"));
      break;
    }
    case Shows::uploadingRing:
      break;
    case Shows::photo:
      if (!photo_.isNull()) drawCover(p, photo_, box);
      break;
    case Shows::result:
      // Until the result has arrived, and when it cannot be shown, the uploaded photo stands in.
      if (!result_.isNull())
        drawCover(p, result_, box);
      else if (!photo_.isNull())
        drawCover(p, photo_, box);
      break;
  }
  // Drops the rounded clip before the border is drawn, as it would cut off the outer half of the
  // line.
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(theme.designBorder, 1));
  p.drawRoundedRect(box, radius, radius);
}

void ImageCard::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the card cancels the tap, as with a button.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (!resultMode_) {
    if (actions_.upload) actions_.upload();
    return;
  }
  if (!generating_ && !resultUrl_.isEmpty() && actions_.openPreview) actions_.openPreview(resultUrl_);
}

}  // namespace fenmark
