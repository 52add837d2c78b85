// Sizes given against a design frame, scaled to the window they are shown in: widths and font
// sizes by window width / frame width, heights by window height / frame height, radii and square
// sizes by the smaller of the two. The measure follows the window's size when it changes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>

class QWidget;

namespace widgets {

class ScreenUtil : public QObject {
  Q_OBJECT
 public:
  // Measures the window of `context` (re-measured whenever it is resized).
  ScreenUtil(QWidget* context, QSizeF designSize);

  qreal scaleWidth() const;
  qreal scaleHeight() const;
  qreal w(qreal v) const { return v * scaleWidth(); }
  qreal h(qreal v) const { return v * scaleHeight(); }
  qreal r(qreal v) const { return v * std::min(scaleWidth(), scaleHeight()); }
  qreal sp(qreal v) const { return v * scaleWidth(); }
  QSizeF designSize() const { return design_; }
  // The window's size as measured last.
  QSizeF screenSize() const { return screen_; }

 signals:
  void metricsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void measure();
  QPointer<QWidget> context_;
  QPointer<QWidget> window_;
  QSizeF design_;
  QSizeF screen_;
};

}  // namespace widgets
