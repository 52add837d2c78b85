// The placeholder of an answer that is being written: three grey bars that grow one after the
// other and start again every 1.8 s, with a light sweep running over them.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

class TypingShimmer : public QWidget {
  Q_OBJECT
 public:
  explicit TypingShimmer(QWidget* parent = nullptr);

  static constexpr int kCycleMs = 1800;
  static constexpr int kSweepMs = 1200;

  // The bar widths at a point of the cycle (0 to 1).
  static qreal width1(qreal t);
  static qreal width2(qreal t);
  static qreal width3(qreal t);

  // The cycle position now, 0 to 1; the controller runs only while the shimmer is shown.
  qreal progress() const;
  bool isRunning() const { return _running; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Drawn again each frame while shown (in the frame of the answer's other changes).
  void _frame();
  bool _running = false;
  QElapsedTimer _clock;
  qint64 _offset = 0;  // time run before the last hide
};
