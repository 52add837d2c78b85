// The position of a pager: which page shows (a fraction while it moves), how wide a page is
// against its view, and animated moves between pages. A PageView attaches itself to show it.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class PageController : public QObject {
  Q_OBJECT
 public:
  explicit PageController(int initialPage = 0, double viewportFraction = 1.0, QObject* parent = nullptr);

  double viewportFraction() const { return fraction_; }
  double position() const { return position_; }
  // The page nearest to the position.
  int page() const;
  // How many pages there are (the attached view's count, else the count set here).
  int pageCount() const { return count_; }
  void setPageCount(int count);
  // True while a view shows this pager.
  bool hasClients() const { return !view_.isNull(); }
  void attach(QObject* view);
  void detach(QObject* view);

  // Moves to `page` (clamped to the pages there are) over `ms` milliseconds.
  void animateToPage(int page, int ms, QEasingCurve curve);
  void nextPage(int ms, QEasingCurve curve) { animateToPage(page() + 1, ms, curve); }
  void previousPage(int ms, QEasingCurve curve) { animateToPage(page() - 1, ms, curve); }
  // Puts the pager at `position` at once (a hand drag), ending any move.
  void jumpTo(double position);
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

 signals:
  void positionChanged(double position);

 private:
  void setPosition(double position);
  double fraction_;
  double position_;
  int count_ = 1;
  QPointer<QObject> view_;
  QVariantAnimation animation_;
};
