/*
 * Animates a cover of drifting particles over a blurred picture and dissolves it outwards from a
 * point. The controller's timer drives everything: each tick advances the reveal radius and emits
 * a frame, on which the overlay moves its particles and repaints. Changes of state travel by a
 * second signal, on which the overlay reports its diagonal as the reach and starts or stops the
 * timer, depending on whether it is visible and covered. The overlay holds the particles and the
 * blurred copy, and the controller holds the settings both depend on.
 */
#include "platform/widgets/particle_reveal.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>
#include <algorithm>

namespace widgets {

// enabled_ reads the member, since the parameter has been moved from by then. This relies on
// settings_ being declared before enabled_.
SpoilerController::SpoilerController(ParticleRevealSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), enabled_(settings_.enabledAtStart) {
  clock_.setInterval(16);
  clock_.setTimerType(Qt::PreciseTimer);
  connect(&clock_, &QTimer::timeout, this, &SpoilerController::_tick);
}

// Covering again does not start the clock here; the overlay does that when it hears changed(). A
// call during a running reveal moves the origin but does not restart the reveal.
void SpoilerController::toggle(QPointF origin) {
  origin_ = origin;
  if (enabled_ && !revealing_) {
    revealing_ = true;
    radius_ = 0;
    revealTime_.start();
    setAnimating(true);
  } else if (!enabled_) {
    enabled_ = true;
    revealing_ = false;
    radius_ = 0;
  }
  emit changed();
}

void SpoilerController::setAnimating(bool on) {
  if (on && !clock_.isActive())
    clock_.start();
  else if (!on)
    clock_.stop();
}

void SpoilerController::_tick() {
  if (revealing_) {
    const qreal t = std::min<qreal>(1.0, revealTime_.elapsed() / qreal(kRevealMs));
    // Eases out: at half the time (450 ms) the radius is already at 3/4 of the reach, and it slows
    // towards the end.
    radius_ = reach_ * (1 - (1 - t) * (1 - t));
    if (t >= 1.0) {
      revealing_ = false;
      enabled_ = false;
      clock_.stop();
      emit changed();
    }
  }
  emit frame();
}

// Shrinks the picture, runs three box blurs over rows and columns, and scales the result back up.
// A sigma of 12 shrinks by 4 and leaves a box radius of 3, so a 400 pixel wide picture is blurred
// at 100. A sigma of 3 or less is not shrunk.
QImage blurred(const QImage& image, qreal sigma) {
  if (image.isNull() || sigma <= 0) return image;
  // Work on a smaller copy: a blur this wide loses nothing there, and it is much cheaper.
  const qreal shrink = std::max<qreal>(1.0, sigma / 3.0);
  QImage small = image
                     .scaled(std::max(1, int(image.width() / shrink)), std::max(1, int(image.height() / shrink)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
  const int radius = std::max(1, int(std::round(sigma / shrink)));
  const int w = small.width(), h = small.height();
  QVector<QRgb> line;
  for (int pass = 0; pass < 3; ++pass) {
    for (int horizontal = 0; horizontal < 2; ++horizontal) {
      const int outer = horizontal ? h : w, inner = horizontal ? w : h;
      line.resize(inner);
      for (int o = 0; o < outer; ++o) {
        for (int i = 0; i < inner; ++i) line[i] = horizontal ? small.pixel(i, o) : small.pixel(o, i);
        for (int i = 0; i < inner; ++i) {
          int r = 0, g = 0, b = 0, a = 0, n = 0;
          // The window is cut off at the borders and n counts the pixels really in it, so edges do
          // not darken. Reading from the copy in line keeps results already written out of the
          // later averages.
          for (int k = std::max(0, i - radius); k <= std::min(inner - 1, i + radius); ++k, ++n) {
            r += qRed(line[k]);
            g += qGreen(line[k]);
            b += qBlue(line[k]);
            a += qAlpha(line[k]);
          }
          const QRgb v = qRgba(r / n, g / n, b / n, a / n);
          if (horizontal)
            small.setPixel(i, o, v);
          else
            small.setPixel(o, i, v);
        }
      }
    }
  }
  return small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

ParticleRevealOverlay::ParticleRevealOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void ParticleRevealOverlay::setController(SpoilerController* controller) {
  if (controller_ == controller) return;
  if (controller_) disconnect(controller_, nullptr, this, nullptr);
  controller_ = controller;
  if (controller_) {
    connect(controller_, &SpoilerController::frame, this, [this] {
      _step();
      update();
    });
    connect(controller_, &SpoilerController::changed, this, [this] {
      _sync();
      update();
    });
  }
  _seed();
  _sync();
  update();
}

void ParticleRevealOverlay::setPicture(const QImage& picture) {
  picture_ = picture;
  blurred_ = QImage();
  // The blur strength comes from the controller, so without one the blur waits until _sync() finds
  // a picture with no blurred copy.
  if (!picture.isNull() && controller_) blurred_ = blurred(picture, controller_->settings().blurSigma);
  update();
}

void ParticleRevealOverlay::_seed() {
  particles_.clear();
  if (!controller_) return;
  const auto& s = controller_->settings();
  // 300 x 200 pixels at a density of 0.1 give 60 particles. The upper limit bounds the work of
  // each frame on large overlays.
  const int count = std::clamp(int(width() * height() / 100.0 * s.density), 0, 20000);
  auto* rng = QRandomGenerator::global();
  particles_.reserve(count);
  for (int i = 0; i < count; ++i) {
    const qreal angle = rng->generateDouble() * 2 * M_PI;
    particles_.append({QPointF(rng->generateDouble() * width(), rng->generateDouble() * height()),
                       QPointF(qCos(angle), qSin(angle)) * s.speed * (0.5 + rng->generateDouble()),
                       std::max<qreal>(0.5, rng->generateDouble() * s.maxParticleSize),
                       0.4 + rng->generateDouble() * 0.6});
  }
}

void ParticleRevealOverlay::_step() {
  if (!controller_) return;
  const bool revealing = controller_->isRevealing();
  const QPointF origin = controller_->origin();
  for (Particle& p : particles_) {
    QPointF v = p.velocity;
    if (revealing) {  // pushed outwards by the reveal
      const QPointF away = p.at - origin;
      const qreal len = std::max<qreal>(1.0, std::hypot(away.x(), away.y()));
      // Particles up to 20 pixels ahead of the edge are pushed as well, by 2 pixels a frame on top
      // of their drift. The minimum length of 1 avoids a division by zero at the origin.
      if (len < controller_->revealRadius() + 20) v += away / len * 2.0;
    }
    p.at += v;
    // A particle that leaves on one side comes back on the opposite one, which keeps the density
    // even without reseeding.
    if (p.at.x() < 0) p.at.rx() += width();
    if (p.at.y() < 0) p.at.ry() += height();
    if (p.at.x() >= width()) p.at.rx() -= width();
    if (p.at.y() >= height()) p.at.ry() -= height();
  }
}

void ParticleRevealOverlay::_sync() {
  if (!controller_) return;
  // No point of the overlay is further from an origin inside it than the diagonal, so a reveal
  // that gets this far clears everything: 300 x 400 gives 500.
  controller_->setReach(std::hypot(width(), height()));
  const bool drawing = isVisible() && controller_->isEnabled();
  controller_->setAnimating(drawing);
  if (!picture_.isNull() && blurred_.isNull()) blurred_ = blurred(picture_, controller_->settings().blurSigma);
}

void ParticleRevealOverlay::resizeEvent(QResizeEvent*) {
  _seed();
  _sync();
}
void ParticleRevealOverlay::showEvent(QShowEvent*) { _sync(); }
void ParticleRevealOverlay::hideEvent(QHideEvent*) {
  // A running reveal keeps its clock while hidden, so that it can finish and switch the cover off.
  // An idle cover stops ticking.
  if (controller_) controller_->setAnimating(controller_->isRevealing());
}

void ParticleRevealOverlay::paintEvent(QPaintEvent*) {
  if (!controller_ || !controller_->isEnabled() || width() <= 0 || height() <= 0) return;
  const auto& s = controller_->settings();
  const qreal dpr = devicePixelRatioF();
  // Drawn into a layer of its own, because the reveal erases pixels: done directly on the widget,
  // that would also erase what lies beneath the cover.
  QImage layer(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    if (!blurred_.isNull()) {
      // Cover the overlay, cropped about the centre.
      const QSizeF target = QSizeF(blurred_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(QPointF((width() - target.width()) / 2, (height() - target.height()) / 2), target), blurred_);
    }
    p.setPen(Qt::NoPen);
    QColor c = s.color;
    for (const Particle& part : particles_) {
      c.setAlphaF(part.alpha);
      p.setBrush(c);
      p.drawEllipse(part.at, part.size, part.size);
    }
    if (controller_->isRevealing()) {
      // Clear what the reveal has reached, with a soft edge of the fade radius.
      const qreal r = controller_->revealRadius();
      const qreal edge = s.fadeAnimation ? s.fadeRadius : 0.0;
      QRadialGradient hole(controller_->origin(), std::max<qreal>(1.0, r + edge));
      // Where the fade begins, as a fraction of the gradient's radius: a reveal radius of 100 with
      // a 10 pixel edge gives 0.91. Only the alpha of the stops matters for erasing, not their
      // hue.
      const qreal solid = r / std::max<qreal>(1.0, r + edge);
      hole.setColorAt(0, s.color);
      hole.setColorAt(std::clamp<qreal>(solid, 0, 1), s.color);
      hole.setColorAt(1, Qt::transparent);
      p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
      p.setBrush(hole);
      p.drawEllipse(controller_->origin(), r + edge, r + edge);
    }
  }
  QPainter(this).drawImage(0, 0, layer);
}

}  // namespace widgets
