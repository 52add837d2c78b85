// A cover of moving particles over a blurred copy of a picture, which dissolves outwards from a
// point to reveal the picture. The controller keeps whether the cover is on and runs the reveal;
// the overlay widget draws it over whatever lies under it and lets every touch through.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

namespace widgets {

struct ParticleRevealSettings {
  qreal density = 0.1;         // particles per 10 x 10 px
  qreal speed = 0.2;           // px per frame
  QColor color;                // of the particles
  qreal maxParticleSize = 1;   // px
  bool fadeAnimation = true;   // the reveal's edge fades
  qreal fadeRadius = 10;       // px of that edge
  bool enabledAtStart = true;  // covering at first
  bool revealOnTouch = false;
  int maxWaves = 0;      // random waves across the particles at a time
  qreal blurSigma = 10;  // of the picture under the particles
};

// The state of one cover; it is also the clock of its animation (a frame every 16 ms while a
// cover shows or a reveal runs).
class SpoilerController : public QObject {
  Q_OBJECT
 public:
  explicit SpoilerController(ParticleRevealSettings settings = {}, QObject* parent = nullptr);

  const ParticleRevealSettings& settings() const { return settings_; }
  // The cover shows (fully, or while it dissolves).
  bool isEnabled() const { return enabled_; }
  bool isRevealing() const { return revealing_; }
  // A covered picture dissolves from `origin` (overlay coordinates); a revealed one is covered again.
  void toggle(QPointF origin);
  QPointF origin() const { return origin_; }
  // The radius the reveal has cleared so far (px); grows until `reach`.
  qreal revealRadius() const { return radius_; }
  void setReach(qreal reach) { reach_ = reach; }
  // The frame clock: runs while something is drawn.
  void setAnimating(bool on);

  static constexpr int kRevealMs = 900;

 signals:
  void frame();
  void changed();

 private:
  void _tick();
  ParticleRevealSettings settings_;
  bool enabled_;
  bool revealing_ = false;
  QPointF origin_;
  qreal radius_ = 0, reach_ = 600;
  QTimer clock_;
  QElapsedTimer revealTime_;
};

class ParticleRevealOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit ParticleRevealOverlay(QWidget* parent = nullptr);
  // Follows `controller` (not owned; may be replaced or go away).
  void setController(SpoilerController* controller);
  SpoilerController* controller() const { return controller_; }
  // The picture under the cover, blurred and drawn scaled to cover the overlay.
  void setPicture(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Particle {
    QPointF at, velocity;
    qreal size, alpha;
  };
  void _seed();
  void _step();
  void _sync();
  QPointer<SpoilerController> controller_;
  QImage picture_, blurred_;
  QVector<Particle> particles_;
};

// `image` blurred with a Gaussian-like kernel of about `sigma` px (box blurs, three passes).
QImage blurred(const QImage& image, qreal sigma);

}  // namespace widgets
