// A column of rows of which only those in view of the scroll area it sits in are built, and a
// screen's height of them above and below right after the frame: a long list costs the widgets of
// a few screens, however many rows it has. As high as all its rows. Each row's height is measured
// once it is built; until then it is that of the first row built of its kind (rows of one kind are
// as high as each other, unless a text wraps), so that the column's height is right from the start.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class QAbstractScrollArea;

class LazyRows : public QWidget {
  Q_OBJECT
 public:
  // The widget of row `row`, with `parent` as its parent.
  using Builder = std::function<QWidget*(int row, QWidget* parent)>;
  // The kind of row `row` (any number): rows of one kind share their height.
  using Kind = std::function<int(int row)>;

  explicit LazyRows(QWidget* parent = nullptr);

  // Puts `count` rows in place of the ones before, `spacing` pixels apart.
  void setRows(int count, Builder build, Kind kind = {}, int spacing = 0);
  int count() const { return int(kinds_.size()); }
  // The widget of a row while it is built, else nullptr.
  QWidget* row(int row) const;
  // The rows built now, top to bottom.
  QList<QWidget*> builtRows() const;
  // The top of a row and its height in this widget.
  int rowTop(int row) const;
  int rowHeight(int row) const;
  // The first row whose bottom is below `y` (count() when none is).
  int rowAt(int y) const;

  QSize sizeHint() const override { return {100, total()}; }
  QSize minimumSizeHint() const override { return {0, total()}; }

 signals:
  // The rows' heights changed (a row measured otherwise than its kind was guessed).
  void heightsChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int total() const;
  int measure(QWidget* w) const;
  void follow();
  // Builds the rows in view and drops the others.
  void refresh();
  void recount();
  void place();
  void dropAll();

  Builder build_;
  std::vector<int> kinds_;
  std::vector<int> heights_;
  std::vector<char> measured_;
  std::vector<int> tops_;  // count() + 1 entries
  std::map<int, int> kindHeights_;
  std::map<int, int> firstOfKind_;
  std::map<int, QWidget*> built_;
  int spacing_ = 0;
  int measuredWidth_ = -1;
  bool refreshing_ = false;
  bool pending_ = false;     // the rows above and below the view are to be built
  bool completing_ = false;  // they are being built
  QPointer<QAbstractScrollArea> scroll_;
};
