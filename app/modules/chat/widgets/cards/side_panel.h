// A panel over the window that slides in from beyond its right edge: 70 % of the window's width,
// as high as the window, a raised card surface (black in the dark theme, white in the light one). Around it a modal
// barrier; a tap on the barrier, Escape or close() closes it.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "platform/widgets/modal_overlay.h"

class SidePanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSlideMs = 250;
  static constexpr qreal kWidthFactor = 0.7;
  static constexpr qreal kElevation = 8;

  // Opens `content` in a panel over the window of `context` (nullptr when there is no window).
  static SidePanel* open(QWidget* context, QWidget* content);

  QWidget* content() const { return _content; }
  widgets::ModalOverlay* overlay() const { return _overlay; }
  // 0: beyond the right edge, 1: in place.
  qreal progress() const { return _progress; }
  bool isSliding() const { return _slide.state() == QAbstractAnimation::Running; }
  // Where the surface stands in the window once it is in place.
  static QRect restingRect(const QRect& window);
  // The panel's surface in its own coordinates (the rest is the shadow's margin).
  QRect surfaceRect() const;
  void close();

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit SidePanel(QWidget* content);
  QRect placement(const QRect& area) const;

  QWidget* _content;
  QPointer<widgets::ModalOverlay> _overlay;
  qreal _progress = 0;
  QVariantAnimation _slide;
};
