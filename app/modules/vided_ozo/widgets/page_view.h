// A horizontal pager: one page per index, each `viewportFraction` of the width, the current one
// centred. Pages are built when they first come into view and kept; `pageEntered` tells each time
// a page comes into view. A swipeable pager also follows a hand drag and settles on the nearest page.
#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class PageController;

class PageView : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(int index, QWidget* parent)>;
  PageView(PageController* controller, int count, Builder builder, bool swipeable, QWidget* parent = nullptr);
  ~PageView() override;

  int count() const { return int(pages_.size()); }
  // The page at `index` when it has been built.
  QWidget* pageAt(int index) const { return pages_.value(index); }
  // Pages in view now.
  QList<int> visiblePages() const;

 signals:
  void pageEntered(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  void watch(QWidget* w);
  QPointer<PageController> controller_;
  Builder builder_;
  bool swipeable_;
  QVector<QWidget*> pages_;
  QVector<bool> inView_;
  // A hand drag: where it began and the position then.
  bool pressed_ = false, dragging_ = false;
  QPoint pressAt_;
  double pressPosition_ = 0;
};
