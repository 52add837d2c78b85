/*
 * Builds themed widgets in two steps: a widget is made with its current colours, then a function
 * that reads the theme again is handed to followTheme(), so a later theme is picked up without
 * rebuilding. The table puts a fixed heading above rows that LazyRows asks for when it needs them,
 * heading and rows alike being a TableRow. One formula for the left edge of a column serves both
 * the placing of cells and the drawing of the lines, which is why the two meet. Whatever changes
 * the height of the rows has to lead to a new size hint, a new placing and a repaint, in the way
 * setRows() and the heightsChanged handler do it.
 */
#include "app/modules/coin/widgets/coin_widgets.h"

#include <QDate>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/int_ext.h"
#include "platform/widgets/svg_icon_button.h"

namespace coin_widgets {

QLabel* label(const QString& text, const TextStyle& style, QWidget* parent, ThemeColor color) {
  auto* l = new QLabel(parent);
  // Texts from the backend (stores, addresses) are shown as they are, never as markup.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(style.font());
  // Captures which theme entry to read and not the colour itself, so each run takes the colour
  // from the theme applied by then. Starting from the label's own palette leaves its other roles
  // as they were.
  auto apply = [l, color] {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, appTheme().*color);
    l->setPalette(p);
  };
  apply();
  followTheme(l, apply);
  return l;
}

CommonButton* filledButton(const QString& text, std::function<void()> onTap, int width, int height, QWidget* parent,
                           ThemeColor fill, ThemeColor ink) {
  const AppTheme& t = appTheme();
  auto* b = new CommonButton(text,
                             {.onTap = std::move(onTap),
                              .backgroundColor = t.*fill,
                              .height = height,
                              .width = width,
                              .textStyle = AppTextStyles::style14600Sans().copyWith(t.*ink)},
                             parent);
  b->setCursor(Qt::PointingHandCursor);
  // The colours given at construction are plain values; this sets both again from the same two
  // theme entries when the theme changes.
  followTheme(b, [b, fill, ink] { b->setColors(appTheme().*fill, appTheme().*ink); });
  return b;
}

QLineEdit* field(const QString& name, const QString& hint, bool readOnly, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setPlaceholderText(hint);
  edit->setReadOnly(readOnly);
  edit->setFont(AppTextStyles::style14400Sans().font());
  edit->setMinimumHeight(44);
  edit->setTextMargins(8, 0, 8, 0);
  return edit;
}

namespace {
widgets::SvgIconButton* iconButton(const QString& asset, const QString& name, const QString& accessible,
                                   QWidget* parent) {
  auto* b = new widgets::SvgIconButton(AppSvgWidget::resourcePath(asset), parent);
  b->setObjectName(name);
  b->setAccessibleName(accessible);
  b->setFixedButtonSize(QSize(32, 32));
  b->setIconPixelSize(QSize(18, 18));
  b->setCursor(Qt::PointingHandCursor);
  // Run once by hand for the first colours, then kept by followTheme() for later themes.
  auto apply = [b] {
    b->setIconColor(appTheme().textColor);
    b->setHoverColor(appTheme().menuHover);
  };
  apply();
  followTheme(b, apply);
  return b;
}
}  // namespace

widgets::SvgIconButton* closeButton(QWidget* parent) {
  return iconButton(QStringLiteral("assets/svg/close.svg"), QStringLiteral("dialogClose"), QStringLiteral("Close"),
                    parent);
}

QHBoxLayout* dialogHeader(const QString& title, QWidget* dialog) {
  auto* header = new QHBoxLayout;
  auto* heading = label(title, AppTextStyles::style18600Sans(), dialog);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  heading->setWordWrap(true);
  // The stretch gives the title the spare width, which pushes the X to the right edge; the X is
  // aligned to the top so that it stays beside the first line of a wrapped title.
  header->addWidget(heading, 1);
  auto* close = closeButton(dialog);
  QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { AppDialogs::closeDialog(dialog); });
  header->addWidget(close, 0, Qt::AlignTop);
  return header;
}

widgets::SvgIconButton* infoButton(QWidget* parent) {
  return iconButton(QStringLiteral("assets/svg/toast_info.svg"), QStringLiteral("earnInfoButton"),
                    QStringLiteral("How to earn coins"), parent);
}

QString coinsText(const std::optional<qint64>& coins) {
  const QString count = coins ? QString::number(*coins) : QStringLiteral("-");
  const QString dollars = coins ? NumExt::toSmartDollarString(*coins) : QStringLiteral(" -");
  // The result is markup, so it needs a label in rich text mode, and the dollar part is escaped
  // before it is put between the tags.
  return count + QStringLiteral("<span style=\"font-size:11px\"> (") + dollars.toHtmlEscaped() +
         QStringLiteral(")</span>");
}

QLabel* coinsLabel(const std::optional<qint64>& coins, QWidget* parent) {
  auto* l = label(coinsText(coins), AppTextStyles::style14500Sans(), parent);
  l->setObjectName(QStringLiteral("coinsText"));
  // Has to come after label(), which sets plain text and would show the span tags as letters. It
  // also keeps TableRow::fitText() from shortening the text, since that handles plain text alone.
  l->setTextFormat(Qt::RichText);
  return l;
}

QString dateText(const std::optional<QDateTime>& date) {
  // A date that is there but invalid gives an empty text, not today's date.
  return date ? date->toString(QStringLiteral("dd/MM/yyyy"))
              : QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

namespace {

// The left of column `column` of `columns` in a row `width` wide, the columns one pixel apart: the
// room shared as a grid layout shares it between equal columns.
int columnLeft(int column, int columns, int width) {
  // Three columns in a width of 303 leave 301 pixels after the two gaps: the lefts are 0, 1 + 100
  // = 101 and 2 + 201 = 203, so the columns are 100, 101 and 100 wide. Rounding each left from the
  // whole width keeps the error from adding up across columns.
  const int room = std::max(0, width - (columns - 1));
  return column + int(std::floor(double(column) * room / columns + 0.5));
}

// A row of the table: its cells in equal columns one pixel apart, each at the left of its column
// and centred in the row's height (the heading's fill theirs). As high as its highest cell.
class TableRow : public QWidget {
 public:
  TableRow(const QList<QWidget*>& cells, bool fill, QWidget* parent) : QWidget(parent), cells_(cells), fill_(fill) {
    for (QWidget* w : cells_) {
      // The cells move from the parent they were built with to the row, which then deletes them
      // along with itself.
      w->setParent(this);
      if (auto* l = qobject_cast<QLabel*>(w)) l->setContentsMargins(12, 10, 12, 10);
    }
  }
  // A column outside the row gives nullptr, as value() returns a default for an index out of
  // range.
  QWidget* cell(int column) const { return cells_.value(column); }
  QSize sizeHint() const override {
    int h = 0;
    for (QWidget* w : cells_) h = std::max(h, w->sizeHint().height());
    return {100, h};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int n = int(cells_.size());
    if (n == 0) return;
    for (int c = 0; c < n; ++c) {
      const int x = columnLeft(c, n, width());
      // A column ends one pixel before the left of the next, leaving that pixel free for the line
      // the table draws; the last one runs to the right edge.
      const int w = c == n - 1 ? width() - x : columnLeft(c + 1, n, width()) - 1 - x;
      QWidget* cell = cells_[c];
      if (fill_) {
        cell->setGeometry(x, 0, w, height());
        continue;
      }
      // Comes before the size hint is read, because shortening the text changes the hint.
      fitText(cell, w);
      const QSize hint = cell->sizeHint().expandedTo(cell->minimumSizeHint());
      // A cell keeps its own size but is held to its column and row: a 20 high cell in a row of 44
      // sits at y = 12.
      const int cellW = std::min(hint.width(), w), cellH = std::min(hint.height(), height());
      cell->setGeometry(x, (height() - cellH) / 2, cellW, cellH);
    }
  }

 private:
  // A plain one-line text wider than its column ends in "…", the whole text in its tooltip (the
  // columns are equal, so a long e-mail address would be cut off mid-letter).
  static void fitText(QWidget* cell, int width) {
    auto* l = qobject_cast<QLabel*>(cell);
    if (!l || l->wordWrap() || l->textFormat() != Qt::PlainText) return;
    // The first fit stores the whole text in a property and later fits start from that, so a
    // column made wider gets its letters back. The text of a cell therefore has to be set before
    // its row is first laid out; a later setText() would be replaced by the stored one at the next
    // resize.
    QVariant kept = l->property("fullText");
    const QString full = kept.isValid() ? kept.toString() : l->text();
    if (!kept.isValid()) l->setProperty("fullText", full);
    const QMargins m = l->contentsMargins();
    const QString shown = l->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, width - m.left() - m.right()));
    if (shown != l->text()) l->setText(shown);
    l->setToolTip(shown == full ? QString() : full);
  }

  QList<QWidget*> cells_;
  bool fill_;
};

}  // namespace

GridTable::GridTable(const QStringList& headings, QWidget* parent)
    : QWidget(parent), rows_(new LazyRows(this)), columns_(int(headings.size())) {
  QList<QWidget*> cells;
  for (const QString& text : headings) {
    auto* h = label(text, AppTextStyles::style14600Sans(), this);
    h->setObjectName(QStringLiteral("tableHeading"));
    cells << h;
  }
  heading_ = new TableRow(cells, true, this);
  // The height is exactly the size hint, so a change in the rows has to be announced with
  // updateGeometry() for the layout around the table to follow.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(rows_, &LazyRows::heightsChanged, this, [this] {
    updateGeometry();
    place();
    update();
  });
  followTheme(this, [this] { update(); });
}

void GridTable::setRows(int count, Cells cells, std::function<int(int row)> kind) {
  // Copied to a local so that the row builder, which LazyRows keeps, does not need the table
  // itself.
  const int columns = columns_;
  rows_->setRows(
      count,
      [cells = std::move(cells), columns](int row, QWidget* parent) -> QWidget* {
        QList<QWidget*> list = cells(row, parent);
        while (list.size() > columns) delete list.takeLast();
        return new TableRow(list, false, parent);
      },
      std::move(kind), 1);
  updateGeometry();
  place();
  update();
}

int GridTable::rowCount() const { return rows_->count(); }

QWidget* GridTable::cell(int row, int column) const {
  // The cast rests on setRows() building each row as a TableRow; code that fills rows() directly
  // has to keep to that.
  auto* r = static_cast<TableRow*>(rows_->row(row));
  return r ? r->cell(column) : nullptr;
}

// One pixel for the frame, the heading, and one for the line beneath it: a heading 40 high puts
// the first row at y = 42 and the line at y = 41.
int GridTable::bodyTop() const { return 1 + heading_->sizeHint().height() + 1; }

QSize GridTable::sizeHint() const {
  // The extra pixel is the bottom frame. Without rows the table ends on the line under the
  // heading, which is then the frame itself.
  const int body = rows_->count() ? rows_->sizeHint().height() + 1 : 0;
  return {100, bodyTop() + body};
}

void GridTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void GridTable::place() {
  // Heading and rows are inset by a pixel at the left and right to keep the frame visible.
  heading_->setGeometry(1, 1, std::max(0, width() - 2), heading_->sizeHint().height());
  rows_->setGeometry(1, bodyTop(), std::max(0, width() - 2), rows_->sizeHint().height());
}

void GridTable::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setPen(QPen(appTheme().tableBorder, 1));
  // Lines between the rows in view and between the columns, and around the whole table.
  const int top = bodyTop();
  if (rows_->count() > 0) p.drawLine(0, top - 1, width(), top - 1);
  const int first = rows_->rowAt(event->rect().top() - top);
  const int last = std::min(rows_->count() - 1, rows_->rowAt(event->rect().bottom() - top));
  // Starts at row 1, as the line above row 0 is the one under the heading drawn before. Just the
  // rows touching the area to repaint are visited, which keeps long tables cheap to scroll.
  for (int r = std::max(first, 1); r <= last; ++r) {
    const int y = top + rows_->rowTop(r) - 1;
    p.drawLine(0, y, width(), y);
  }
  if (columns_ > 0) {
    for (int c = 1; c < columns_; ++c) {
      // The rows begin at x = 1 and the line belongs in the gap left of column c. With three
      // columns and a width of 304, the inner width is 302, column 1 starts at 101 within the row,
      // and the line falls on x = 101 of the table.
      const int x = 1 + columnLeft(c, columns_, width() - 2) - 1;
      p.drawLine(x, 0, x, height());
    }
  }
  // A one pixel outline reaches one pixel past the rectangle's size, so width and height are
  // reduced by one to keep the right and bottom edges inside.
  p.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

}  // namespace coin_widgets
