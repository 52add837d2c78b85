// Long lists that build only the items near the view. LazyItems is what they share: of many items
// placed in one widget, only those in view of the scroll area it sits in are built, and a screen's
// height of them above and below right after the frame, a few at a time; the others are dropped.
// A long list costs the widgets of a few screens, however many items it has, and a long jump (a
// dragged scroll bar) costs the items of one screen in its frame. LazyRows places them in a column,
// LazyGrid in a grid.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class QAbstractScrollArea;

class LazyItems : public QWidget {
  Q_OBJECT
 public:
  // The widget of item `index`, with `parent` as its parent.
  using Builder = std::function<QWidget*(int index, QWidget* parent)>;
  // Makes `w`, the widget of an item let go of (made by the builder), the widget of item `index`;
  // false, leaving `w` as it was, when it cannot, and a widget is built for the item instead. Taking over the widgets
  // of the items scrolled away costs far less than building others.
  using Reuser = std::function<bool(QWidget* w, int index)>;

  int count() const { return count_; }
  // The widget of an item while it is built, else nullptr.
  QWidget* item(int index) const;
  // The items built now, in their order.
  QList<QWidget*> builtItems() const;

 protected:
  explicit LazyItems(QWidget* parent = nullptr);
  // Drops the items built and takes `count` others; call refresh() once they are placed.
  void resetItems(int count, Builder build, Reuser reuse = {});
  // Builds the items in view (all of them when the widget is in no scroll area), drops those far
  // from it and puts the others in their places.
  void refresh();
  // The items built now by index, for a subclass that draws beneath them.
  const std::map<int, QWidget*>& built() const { return built_; }
  // The widget of item `index`, built when it is not.
  QWidget* buildItem(int index);

  // Where the items are: the place of an item, the first and the last item of the line (the row,
  // or the row of cells) at height `y` (clamped to the items), and the height of them all.
  virtual QRect itemRect(int index) const = 0;
  virtual int firstAt(int y) const = 0;
  virtual int lastAt(int y) const = 0;
  virtual int contentHeight() const = 0;
  // How many of the items above and below the view are built in one go.
  virtual int batch() const { return 8; }
  // Whether a hidden widget builds the items of its first screens already.
  virtual bool buildsWhileHidden() const { return true; }
  // Before the items to build are worked out (the items' sizes may be measured here).
  virtual void prepare() {}
  // Item `index` has just been built as `w`: true when that changed the places of the items (one
  // was measured otherwise than it was guessed), which relayout() then works out again.
  virtual bool itemBuilt(int /*index*/, QWidget* /*w*/) { return false; }
  virtual void relayout() {}
  // After the items were built and placed.
  virtual void refreshed() {}
  // A built item moved from `from` to `to`: `from` is empty when it was just built, `to` when it is
  // dropped.
  virtual void itemMoved(QWidget* /*w*/, const QRect& /*from*/, const QRect& /*to*/) {}

  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  void place();
  // Lets go of an item's widget: with a reuser it waits, till the refresh ends, for another item to
  // take it over; else it is deleted.
  void drop(QWidget* w);
  void deleteSpare();

  Builder build_;
  Reuser reuse_;
  std::vector<QWidget*> spare_;  // widgets let go of in this refresh, to be reused
  int count_ = 0;
  std::map<int, QWidget*> built_;
  bool refreshing_ = false;
  bool pending_ = false;     // the items above and below the view are to be built
  bool completing_ = false;  // they are being built
  QPointer<QAbstractScrollArea> scroll_;
};

// A column of rows, as high as all of them. Each row's height is measured once it is built; until
// then it is that of the first row built of its kind (rows of one kind are as high as each other,
// unless a text wraps), so that the column's height is right from the start. Hidden, it builds the
// rows of its first screens already (a page not shown yet, a list not yet laid out).
class LazyRows : public LazyItems {
  Q_OBJECT
 public:
  // The widget of row `row`, with `parent` as its parent.
  using Builder = LazyItems::Builder;
  // The kind of row `row` (any number): rows of one kind share their height.
  using Kind = std::function<int(int row)>;

  explicit LazyRows(QWidget* parent = nullptr);

  // Puts `count` rows in place of the ones before, `spacing` pixels apart; `reuse`, when given,
  // makes the widget of a row scrolled away that of another.
  void setRows(int count, Builder build, Kind kind = {}, int spacing = 0, Reuser reuse = {});
  // The widget of a row while it is built, else nullptr.
  QWidget* row(int row) const { return item(row); }
  // The rows built now, top to bottom.
  QList<QWidget*> builtRows() const { return builtItems(); }
  // The top of a row and its height in this widget.
  int rowTop(int row) const;
  int rowHeight(int row) const;
  // The first row whose bottom is below `y` (count() when none is).
  int rowAt(int y) const;

  QSize sizeHint() const override { return {100, contentHeight()}; }
  QSize minimumSizeHint() const override { return {0, contentHeight()}; }

 signals:
  // The rows' heights changed (a row measured otherwise than its kind was guessed).
  void heightsChanged();

 protected:
  QRect itemRect(int index) const override;
  int firstAt(int y) const override { return rowAt(y); }
  int lastAt(int y) const override { return std::min(count() - 1, rowAt(y)); }
  int contentHeight() const override;
  void prepare() override;
  bool itemBuilt(int index, QWidget* w) override;
  void relayout() override { recount(); }
  void refreshed() override;

 private:
  int measure(QWidget* w) const;
  // Measures a built row; true when its height is not the one it had.
  bool measureRow(int row, QWidget* w);
  void recount();

  std::vector<int> kinds_;
  std::vector<int> heights_;
  std::vector<char> measured_;
  std::vector<int> tops_;  // count() + 1 entries
  std::map<int, int> kindHeights_;
  std::map<int, int> firstOfKind_;
  int spacing_ = 0;
  int measuredWidth_ = -1;
  bool changed_ = false;  // a row's height changed in this refresh
};

// Cells in `columns` columns, `gap` pixels apart both ways: the cells split the width, each as
// high as its width over `ratio`. As high as its rows (height for width), so a column layout or a
// scroll area gives it exactly the room its cells need. Hidden, it builds nothing: before its first
// layout it is far narrower than it will be (cells of a few pixels, hundreds of them in a screen),
// and what it built at that width would be dropped again at once. Shown, it builds at its width.
class LazyGrid : public LazyItems {
  Q_OBJECT
 public:
  LazyGrid(int columns, double ratio, int gap, QWidget* parent = nullptr);

  void setColumns(int columns);
  int columns() const { return columns_; }
  // Puts `count` cells in place of the ones before, which are deleted; `reuse`, when given, makes
  // the widget of a cell scrolled away that of another.
  void setCells(int count, Builder build, Reuser reuse = {});
  // The place of cell `index` at the present width.
  QRect cellRect(int index) const { return itemRect(index); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {600, heightForWidth(600)}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  QRect itemRect(int index) const override;
  int firstAt(int y) const override;
  int lastAt(int y) const override;
  int contentHeight() const override { return heightForWidth(width()); }
  // Two rows at a time.
  int batch() const override { return 2 * columns_; }
  bool buildsWhileHidden() const override { return false; }

 private:
  int cellWidth(int width) const;
  int cellHeight(int width) const;
  int rows() const { return (count() + columns_ - 1) / columns_; }

  int columns_;
  double ratio_;
  int gap_;
};
