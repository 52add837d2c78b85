// A modal layer over a whole window: a tinted mask that covers the window's content, a content
// view placed in its middle, a fade in and out, and no input to anything underneath while it is
// open. Loading overlays and dialogs are built on it.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace widgets {

// Stacking of the layers of one window. A child of the window that carries a layer stays above
// the window's ordinary content, and a higher layer above a lower one; among equal layers the
// one raised last is on top.
void setOverlayLayer(QWidget* widget, int layer);
int overlayLayer(const QWidget* widget);  // -1 when the widget carries none
void raiseOverlayLayers(QWidget* window);

class ModalOverlay : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QColor maskColor = QColor(0, 0, 0, 138);
    int fadeMs = 200;
    // A tap on the mask closes the overlay (barrierTapped is emitted either way).
    bool barrierDismissible = true;
    // The back action (Escape) closes the overlay (backRequested is emitted either way).
    bool backDismissible = true;
    // While open, nothing beneath it takes pointer or keyboard input.
    bool blocksInput = true;
    // When the overlay closes, the keyboard focus goes back where it was.
    bool restoreFocus = true;
    // What lies beneath is shown blurred (standard deviation in logical pixels; 0: not blurred).
    qreal backdropBlurSigma = 0;
    int layer = 10;
    // Least distance between the content and the window's edges, given the window's size
    // (empty: 40 at the sides, 24 above and below).
    std::function<QMargins(const QSize&)> insets{};
    // Where the content goes, given the overlay's rectangle (empty: centred within the insets).
    // relayout() asks again, so a placement that moves over time is followed.
    std::function<QRect(const QRect&)> placement{};
  };

  // Takes `content` (reparented into the overlay). Call open() to show it.
  ModalOverlay(QWidget* window, QWidget* content, Options options);
  ModalOverlay(QWidget* window, QWidget* content);
  ~ModalOverlay() override;

  QWidget* content() const { return content_; }
  const Options& options() const { return options_; }

  void open();
  // Closes with `result`: `finished` is emitted at once, then the overlay fades out and is deleted.
  // Further calls do nothing.
  void dismiss(const QVariant& result = {});
  bool isClosing() const { return closing_; }
  // The back action, as the Escape key gives it.
  void requestBack();

  // The highest open overlay of `window` that blocks input (nullptr when none).
  static ModalOverlay* topmost(const QWidget* window);
  // The overlay that `widget` lies in (nullptr when none).
  static ModalOverlay* enclosing(const QWidget* widget);
  // The open overlays of `window`, lowest first.
  static QList<ModalOverlay*> openOverlays(const QWidget* window);

  // Lays the content out again (after its size changed).
  void relayout();

 signals:
  void barrierTapped();
  void backRequested();
  // Emitted once, when the overlay closes (also when it is destroyed without being closed, with
  // an empty result).
  void finished(const QVariant& result);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void takeBackdrop();
  void fadeTo(qreal target, std::function<void()> done);
  void emitFinished(const QVariant& result);

  QPointer<QWidget> window_;
  QPointer<QWidget> content_;
  Options options_;
  QPointer<QWidget> previousFocus_;
  QImage backdrop_;
  QGraphicsOpacityEffect* fade_ = nullptr;
  QVariantAnimation* fadeAnimation_ = nullptr;
  bool opened_ = false;
  bool closing_ = false;
  bool finishedSent_ = false;
  bool pressOnBarrier_ = false;
};

}  // namespace widgets
