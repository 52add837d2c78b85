/*
 * Turns a table element into a widget that shows a placeholder first and then fades over to a
 * drawn grid of cell texts. The renderer parses the rows, passes them to the grid, which measures
 * and paints them, and takes its own height from the row count. A single-shot timer started in the
 * constructor ends the wait: the hidden scroll area gets an opacity effect and is shown, and one
 * animation drives the table in and the placeholder out. _opacity is set only during that fade,
 * and changes of rows, selection, colours, size or scroll position in that time drop the effect's
 * cached picture.
 */
#include "app/modules/chat/widgets/answer/custom_scrollable_table_extension.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/answer/answer_segments.h"
#include "platform/html/dom.h"

namespace {
// Free space on each side of a cell's text. measure() adds it and paintEvent() takes it off again,
// so both must use the same value.
constexpr int kCellInset = 8;

QFont cellFont() {
  QFont f(QStringLiteral("Inter"));
  f.setPixelSize(13);
  return f;
}

// The fade of a table that has become ready. An effect on a widget draws the widget into a new
// picture on every paint, and in a list that scrolls every frame paints it: this one draws the
// table once and shows that picture at each step's opacity, until the table changes.
class FadeEffect : public QGraphicsOpacityEffect {
 public:
  using QGraphicsOpacityEffect::QGraphicsOpacityEffect;
  // The table changed: it is drawn again.
  void forget() {
    picture_ = QPixmap();
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    // As the opacity effect does: nothing while transparent, the table itself once opaque.
    if (opacity() < 0.001) return;
    if (opacity() >= 0.999) {
      drawSource(painter);
      return;
    }
    // offset_ is filled together with the picture and says where its corner goes, so the two
    // belong together.
    if (picture_.isNull()) picture_ = sourcePixmap(Qt::LogicalCoordinates, &offset_, QGraphicsEffect::NoPad);
    if (picture_.isNull()) return;
    painter->save();
    painter->setOpacity(opacity());
    painter->drawPixmap(offset_, picture_);
    painter->restore();
  }
  void sourceChanged(ChangeFlags flags) override {
    picture_ = QPixmap();
    QGraphicsOpacityEffect::sourceChanged(flags);
  }

 private:
  QPixmap picture_;
  QPoint offset_;
};

// Takes null, which _opacity holds before and after the fade. The cast relies on _becomeReady()
// creating a FadeEffect and nothing else.
void forgetPicture(QGraphicsOpacityEffect* effect) {
  if (effect) static_cast<FadeEffect*>(effect)->forget();
}
}  // namespace

// --- grid ---

TableGridWidget::TableGridWidget(QWidget* parent) : QWidget(parent) {
  // Set before any rows arrive, because measure() takes the text sizes from font().
  setFont(cellFont());
  setFocusPolicy(Qt::ClickFocus);
}

// The order counts: measure() computes size_, and resize() and the size hints use it. The scroll
// area does not size the grid, so it has to do so itself.
void TableGridWidget::setRows(const QList<QStringList>& rows) {
  rows_ = rows;
  measure();
  resize(size_);
  updateGeometry();
  update();
}

void TableGridWidget::setColors(const QColor& text, const QColor& border) {
  textColor_ = text;
  borderColor_ = border;
  update();
}

QString TableGridWidget::plainText() const {
  QStringList lines;
  for (const QStringList& r : rows_) lines << r.join(u'\t');
  return lines.join(u'\n');
}

// The first row sets the number of columns; cells beyond it are neither measured nor drawn.
// Example: one row with a text height of 16 and texts 30 and 50 wide gives column edges 0, 47 (30
// + 16 + 1) and 114, row edges 0 and 33, and a size of 115 x 34, the extra pixel being the closing
// line.
void TableGridWidget::measure() {
  const QFontMetrics fm(font());
  const qsizetype columns = rows_.isEmpty() ? 0 : rows_.first().size();
  QList<int> widths(columns, 0);
  columns_.clear();
  rowsY_.clear();
  int y = 0;
  for (const QStringList& r : rows_) {
    rowsY_ << y;
    int h = fm.height();
    for (qsizetype c = 0; c < columns && c < r.size(); ++c) {
      // An empty cell needs no width but still a line's height. Line breaks inside a text count,
      // so such a cell makes its row taller.
      const QSize s = r[c].isEmpty() ? QSize(0, fm.height()) : fm.size(0, r[c]);
      widths[c] = std::max(widths[c], s.width());
      h = std::max(h, s.height());
    }
    y += h + 2 * kCellInset + 1;
  }
  // The closing edge: paintEvent() reads rowsY_[r + 1] for the last row too.
  rowsY_ << y;
  int x = 0;
  for (int w : widths) {
    columns_ << x;
    x += w + 2 * kCellInset + 1;
  }
  columns_ << x;
  size_ = rows_.isEmpty() ? QSize(0, 0) : QSize(x + 1, y + 1);
}

void TableGridWidget::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void TableGridWidget::paintEvent(QPaintEvent*) {
  if (rows_.isEmpty()) return;
  QPainter p(this);
  // The Active colours are named outright so that the highlight does not turn pale when the window
  // loses focus.
  if (selected_) p.fillRect(QRect(QPoint(0, 0), size_), palette().brush(QPalette::Active, QPalette::Highlight));
  p.setPen(borderColor_);
  for (int x : columns_) p.drawLine(x, 0, x, size_.height() - 1);
  for (int y : rowsY_) p.drawLine(0, y, size_.width() - 1, y);
  p.setPen(selected_ ? palette().color(QPalette::Active, QPalette::HighlightedText) : textColor_);
  for (qsizetype r = 0; r < rows_.size(); ++r) {
    // The last entry of columns_ is only the closing edge, hence c + 1. A row shorter than the
    // first leaves its remaining cells blank.
    for (qsizetype c = 0; c + 1 < columns_.size() && c < rows_[r].size(); ++c) {
      // The reverse of measure(): between edges 0 and 47 the text starts at 9 and has 47 - 1 - 16
      // = 30 px, the width measured for it.
      const QRect cell(columns_[c] + 1 + kCellInset, rowsY_[r] + 1 + kCellInset,
                       columns_[c + 1] - columns_[c] - 1 - 2 * kCellInset,
                       rowsY_[r + 1] - rowsY_[r] - 1 - 2 * kCellInset);
      p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, rows_[r][c]);
    }
  }
}

void TableGridWidget::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    QApplication::clipboard()->setText(plainText());
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void HorizontalScrollArea::wheelEvent(QWheelEvent* event) {
  const QPoint d = event->angleDelta();
  // A turn of (0, 120) without Shift is ignored and so travels on to the parent widget; (120, 0)
  // goes to the base class. Equal amounts count as vertical.
  if (std::abs(d.x()) > std::abs(d.y()) || (event->modifiers() & Qt::ShiftModifier))
    QScrollArea::wheelEvent(event);
  else
    event->ignore();
}

// --- table ---

DelayedTableRenderer::DelayedTableRenderer(const html::Node* table, QWidget* parent)
    : QWidget(parent), _rows(parseTableRows(table)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  _scroll = new HorizontalScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidgetResizable(false);
  _scroll->viewport()->setAutoFillBackground(false);
  // Track and thumb always show; both read on the light and the dark page.
  _scroll->setStyleSheet(
      QStringLiteral("QScrollArea { background: transparent; }"
                     "QScrollBar:horizontal { height: 8px; background: %1; border-radius: 4px; margin: 4px 0px "
                     "0px 0px; }"
                     "QScrollBar::handle:horizontal { background: %2; border-radius: 4px; min-width: 30px; }"
                     "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; }"
                     "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
          .arg(AppTheme::css(appTheme().tableScrollTrack), AppTheme::css(appTheme().tableScrollThumb)));
  _grid = new TableGridWidget;
  _scroll->setWidget(_grid);
  // Has to follow setWidget(), which switches this property on.
  _grid->setAutoFillBackground(false);
  // Moved sideways while it fades in, the table is drawn again.
  connect(_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { forgetPicture(_opacity); });
  _scroll->hide();
  // Gives the widget the table's height already during the wait, so placeholder and table take up
  // the same space.
  _applyRows();

  _fadeController.setDuration(kFadeMs);
  _fadeController.setStartValue(0.0);
  _fadeController.setEndValue(1.0);
  // ease-in-out: the cubic (0.42, 0) (0.58, 1)
  QEasingCurve easeInOut(QEasingCurve::BezierSpline);
  easeInOut.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  _fadeController.setEasingCurve(easeInOut);
  connect(&_fadeController, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _fade = v.toReal();
    if (_opacity) _opacity->setOpacity(_fade);
    update();
  });
  connect(&_fadeController, &QVariantAnimation::finished, this, [this] {
    _fade = 1;
    // The effect draws the table through an offscreen picture: only while it fades.
    _scroll->setGraphicsEffect(nullptr);
    // Removing the effect from the widget has deleted it; a pointer left here would be used by the
    // next forgetPicture().
    _opacity = nullptr;
    update();
  });

  _delay.setSingleShot(true);
  _delay.setTimerType(Qt::PreciseTimer);
  _delay.setInterval(kDelayMs);
  connect(&_delay, &QTimer::timeout, this, &DelayedTableRenderer::_becomeReady);
  _delay.start();
}

void DelayedTableRenderer::updateElement(const html::Node* table) {
  _rows = parseTableRows(table);
  _applyRows();
}

void DelayedTableRenderer::_applyRows() {
  _grid->setRows(_rows);
  const int h = tableHeight();
  if (height() != h) setFixedHeight(h);
  // Placed by hand, as no layout manages the scroll area; resizeEvent() does the same for later
  // size changes.
  _scroll->setGeometry(0, 0, width(), h);
  updateGeometry();
  forgetPicture(_opacity);
}

// Counts rows and does not ask the grid for its measured height: 3 rows give 120, the same as an
// empty table, and 5 give 200.
int DelayedTableRenderer::tableHeight() const {
  return _rows.isEmpty() ? kEmptyHeight : int(_rows.size()) * kRowHeight;
}

QString DelayedTableRenderer::plainText() const { return _grid->plainText(); }

void DelayedTableRenderer::setSelected(bool selected) {
  _grid->setSelected(selected);
  forgetPicture(_opacity);
}

bool DelayedTableRenderer::isSelected() const { return _grid->isSelected(); }

void DelayedTableRenderer::setDark(bool dark) {
  _dark = dark;
  _grid->setColors(AppThemes::of(dark).textColor, AppThemes::of(dark).tableBorder);
  forgetPicture(_opacity);
  update();
}

QSize DelayedTableRenderer::sizeHint() const { return {_grid->sizeHint().width(), tableHeight()}; }

void DelayedTableRenderer::_becomeReady() {
  if (_ready) return;
  _ready = true;
  _opacity = new FadeEffect(_scroll);
  // Before show(), or the first paint would use the effect's default opacity of 0.7 and the table
  // would flash.
  _opacity->setOpacity(0);
  _scroll->setGraphicsEffect(_opacity);
  _scroll->show();
  _fadeController.start();
}

void DelayedTableRenderer::resizeEvent(QResizeEvent*) {
  _scroll->setGeometry(0, 0, width(), height());
  forgetPicture(_opacity);
}

void DelayedTableRenderer::paintEvent(QPaintEvent*) {
  if (_fade >= 1) return;
  QPainter p(this);
  // The counterpart of the table's opacity: at a fade of 0.25 the placeholder is drawn at 0.75.
  p.setOpacity(1 - _fade);
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(QFont::Medium);
  p.setFont(f);
  p.setPen(AppThemes::of(_dark).tablePlaceholder);
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Generating table..."));
}

// --- extension ---

const QSet<QString>& CustomScrollableTableExtension::supportedTags() {
  static const QSet<QString> tags{QStringLiteral("table")};
  return tags;
}

DelayedTableRenderer* CustomScrollableTableExtension::build(const html::Node* element, QWidget* parent) {
  if (!element) return nullptr;
  return new DelayedTableRenderer(element, parent);
}
