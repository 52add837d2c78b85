/*
 * Shows a popup menu as a rounded card with a scrolling column of rows, worked by mouse or
 * keyboard. The panel owns the entries, the look and the current index; rows hold only their index
 * and read the rest from the panel when they measure or paint themselves. Pointer and keys both go
 * through setCurrentIndex() and choose(), so there is one highlight and one way to pick. A choice
 * emits the entry's value and then closes the panel, which deletes itself. Set entries and look
 * before popping up, since the window is sized at that moment.
 */
#include "platform/widgets/popup_menu_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/widgets/painting.h"
#include "platform/widgets/svg_icon.h"

namespace widgets {
namespace {

class MenuRow : public QWidget {
 public:
  MenuRow(PopupMenuPanel* panel, int index) : QWidget(nullptr), panel_(panel), index_(index) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    const auto& e = panel_->entries().at(index_);
    setFixedHeight(e.height);
    setToolTip(e.toolTip);
    setAccessibleName(e.text);
  }

  QFont rowFont() const {
    const auto& e = panel_->entries().at(index_);
    return e.font ? *e.font : panel_->look().font;
  }

  // The width the row needs to show its icon and label in full.
  int naturalWidth() const {
    const auto& e = panel_->entries().at(index_);
    const int pad = panel_->look().horizontalPadding;
    const int text = QFontMetrics(rowFont()).horizontalAdvance(e.text) + 2;
    const bool icon = !e.iconPath.isEmpty();
    // With shares, the icon and the label split the width in a fixed proportion, so the row must
    // be wide enough for whichever needs more. A 24 pixel icon and a 90 pixel label at shares 1:3
    // need 96 and 120; with padding 16 and gap 8 the row asks for 160. Painting then gives the
    // icon cell (128 - 8) / 4 = 30 pixels and leaves 90 for the label.
    if (icon && e.iconShares > 0 && e.labelShares > 0) {
      const int total = e.iconShares + e.labelShares;
      const int forIcon = e.iconSize.width() * total / e.iconShares;
      const int forText = text * total / e.labelShares;
      return 2 * pad + qMax(forIcon, forText) + e.iconGap;
    }
    return 2 * pad + text + (icon ? e.iconSize.width() + e.iconGap : 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& e = panel_->entries().at(index_);
    const auto& look = panel_->look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (panel_->currentIndex() == index_) {
      // Inset and rounded, so the highlight stays clear of the card's rounded corners.
      p.setPen(Qt::NoPen);
      p.setBrush(look.hover);
      p.drawRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 6, 6);
    }
    QRect content = rect().adjusted(look.horizontalPadding, 0, -look.horizontalPadding, 0);
    int textLeft = content.left();
    if (!e.iconPath.isEmpty()) {
      QRect cell(content.left(), 0, e.iconSize.width(), height());
      if (e.iconShares > 0 && e.labelShares > 0)
        cell.setWidth((content.width() - e.iconGap) * e.iconShares / (e.iconShares + e.labelShares));
      const QSize s = e.iconSize.boundedTo(cell.size());
      const QRect iconRect(cell.left() + (cell.width() - s.width()) / 2, (height() - s.height()) / 2, s.width(),
                           s.height());
      const QPixmap pm = renderSvg(e.iconPath, s, e.iconColor ? *e.iconColor : look.icon, devicePixelRatioF());
      if (!pm.isNull()) p.drawPixmap(iconRect.topLeft(), pm);
      // QRect::right() is the last column inside the rectangle, hence the + 1 here and in the text
      // width below.
      textLeft = cell.right() + 1 + e.iconGap;
    }
    p.setFont(rowFont());
    p.setPen(e.textColor ? *e.textColor : look.text);
    const QRect textRect(textLeft, 0, content.right() - textLeft + 1, height());
    const QString shown = QFontMetrics(rowFont()).elidedText(e.text, Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
  }
  void enterEvent(QEnterEvent*) override { panel_->setCurrentIndex(index_); }
  void mouseMoveEvent(QMouseEvent*) override {
    // The keys may have moved the highlight away while the pointer stayed inside this row, in
    // which case no enter event follows. The next movement takes it back.
    if (panel_->currentIndex() != index_) panel_->setCurrentIndex(index_);
  }
  void mousePressEvent(QMouseEvent* ev) override { ev->accept(); }
  void mouseReleaseEvent(QMouseEvent* ev) override {
    // Releasing outside the row cancels, so a press can be taken back by dragging away.
    if (rect().contains(ev->position().toPoint())) panel_->choose(index_);
  }

 private:
  PopupMenuPanel* panel_;
  int index_;
};

}  // namespace

PopupMenuPanel::PopupMenuPanel(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  // The click that closes the menu outside it is not handed on (it would reopen it from its button).
  setAttribute(Qt::WA_NoMouseReplay);
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QStringLiteral("popupMenuPanel"));
  auto* outer = new QVBoxLayout(this);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  // Nothing inside paints a background of its own: the rows sit on the card painted below them.
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  body_ = new QWidget;
  rows_ = new QVBoxLayout(body_);
  rows_->setSpacing(0);
  scroll_->setWidget(body_);
  body_->setAutoFillBackground(false);  // setWidget turned it on
  outer->addWidget(scroll_);
  // Comes last because it needs the layout and rows_ to exist. It sets the margins from the
  // initial look.
  setLook(look_);
}

// Space around the card for its shadow, 0 when the window is opaque. Sizing, placing and painting
// must all use this same value, or the card would shift against the point it was opened at.
int PopupMenuPanel::margin() const { return translucent_ ? shadowMargin(look_.elevation) : 0; }

void PopupMenuPanel::setLook(const Look& look) {
  look_ = look;
  const int m = margin();
  // The padding above and below the rows lies outside the scrolling area: a list longer than the
  // card scrolls between them, and its scroll bar stays clear of the card's rounded corners.
  layout()->setContentsMargins(m, m + look_.verticalPadding, m, m + look_.verticalPadding);
  rows_->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

void PopupMenuPanel::setEntries(const QList<PopupMenuEntry>& entries) {
  entries_ = entries;
  current_ = -1;
  rebuild();
}

void PopupMenuPanel::rebuild() {
  // Deleted later rather than at once, so a rebuild may be set off from within a row's own event
  // handler.
  for (QWidget* w : rowWidgets_) w->deleteLater();
  rowWidgets_.clear();
  for (int i = 0; i < entries_.size(); ++i) {
    auto* r = new MenuRow(this, i);
    rows_->addWidget(r);
    rowWidgets_ << r;
  }
  updateGeometry();
  update();
}

int PopupMenuPanel::cardWidth() const {
  int w = look_.minWidth;
  for (QWidget* r : rowWidgets_) w = qMax(w, static_cast<MenuRow*>(r)->naturalWidth());
  // A maximum of 0 means no limit, and a maximum below the minimum gives way to it: minimum 200
  // with maximum 100 yields 200.
  return qMin(w, look_.maxWidth > 0 ? qMax(look_.maxWidth, look_.minWidth) : w);
}

QSize PopupMenuPanel::sizeHint() const {
  int h = 2 * look_.verticalPadding;
  for (const auto& e : entries_) h += e.height;
  bool scrolls = false;
  // The limit includes the padding. Ten rows of 40 with padding 8 come to 416; with a limit of 300
  // the list scrolls, and the scroll bar's width is added below so that it does not take space
  // from the labels.
  if (look_.maxHeight > 0 && h > look_.maxHeight) {
    h = look_.maxHeight;
    scrolls = true;
  }
  int w = cardWidth() + (scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0);
  // Applied again because the scroll bar may have pushed the width past the maximum.
  if (look_.maxWidth > 0) w = qMin(w, qMax(look_.maxWidth, look_.minWidth));
  const int m = margin();
  return {w + 2 * m, h + 2 * m};
}

QWidget* PopupMenuPanel::row(int index) const {
  return index >= 0 && index < rowWidgets_.size() ? rowWidgets_[index] : nullptr;
}

void PopupMenuPanel::setCurrentIndex(int index) {
  if (index == current_) return;
  // An index out of range, such as -1, clears the highlight.
  current_ = (index >= 0 && index < rowWidgets_.size()) ? index : -1;
  if (current_ >= 0) scroll_->ensureWidgetVisible(rowWidgets_[current_], 0, 0);
  for (QWidget* r : rowWidgets_) r->update();
}

void PopupMenuPanel::choose(int index) {
  // Only the first choice counts, even if a handler of triggered() lets further input through
  // before the panel has closed.
  if (chosen_ || index < 0 || index >= entries_.size()) return;
  chosen_ = true;
  // Copied first, since a handler may replace the entries. The panel must outlive the handlers,
  // because close() follows them.
  const QVariant value = entries_[index].value;
  emit triggered(value);
  close();
}

void PopupMenuPanel::popupAt(const QPoint& globalPos) {
  const QSize s = sizeHint();
  const int m = margin();
  // The given point is where the card's corner goes, so the window starts further out by the
  // shadow's margin.
  QPoint topLeft = globalPos - QPoint(m, m);
  if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
    const QRect avail = screen->availableGeometry();
    // On a screen 1920 wide, a 200 pixel card with margin 10 opened at x = 1800 would end at 2010;
    // the window moves to 1700 and the card to 1710.
    if (topLeft.x() + s.width() > avail.right() + 1) topLeft.setX(avail.right() + 1 - s.width());
    if (topLeft.y() + s.height() > avail.bottom() + 1) topLeft.setY(avail.bottom() + 1 - s.height());
    // Comes after the right and bottom limits, so a menu larger than the screen keeps its top left
    // corner in view.
    topLeft.setX(qMax(topLeft.x(), avail.left()));
    topLeft.setY(qMax(topLeft.y(), avail.top()));
  }
  resize(s);
  move(topLeft);
  show();
  setFocus(Qt::PopupFocusReason);
}

void PopupMenuPanel::popupBelow(const QWidget* anchor) {
  if (!anchor) return;
  popupAt(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void PopupMenuPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int m = margin();
  // The half pixel inset puts the middle of the 1 pixel border on pixel centres, which keeps it
  // sharp and inside the window.
  const QRectF card =
      translucent_ ? QRectF(rect()).adjusted(m, m, -m, -m) : QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (translucent_)
    paintSoftShadow(p, card, look_.radius, look_.elevation);
  else
    p.fillRect(rect(), look_.background);
  p.setPen(look_.border.alpha() > 0 ? QPen(look_.border, 1) : Qt::NoPen);
  p.setBrush(look_.background);
  p.drawRoundedRect(card, look_.radius, look_.radius);
}

void PopupMenuPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (translucent_) return;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), look_.radius, look_.radius);
  // An opaque window cannot have see-through corners, so they are cut from its shape. The mask
  // depends on the size and is rebuilt with every resize.
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void PopupMenuPanel::keyPressEvent(QKeyEvent* event) {
  const int n = int(rowWidgets_.size());
  switch (event->key()) {
    case Qt::Key_Down:
      // Wraps around: with three rows, index 2 goes to 0, and no highlight (-1) also goes to 0.
      // The check on n avoids a remainder by zero in an empty menu.
      if (n) setCurrentIndex((current_ + 1) % n);
      break;
    case Qt::Key_Up:
      // Both the first row and no highlight lead to the last row.
      if (n) setCurrentIndex(current_ <= 0 ? n - 1 : current_ - 1);
      break;
    case Qt::Key_Home:
      if (n) setCurrentIndex(0);
      break;
    case Qt::Key_End:
      if (n) setCurrentIndex(n - 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (current_ >= 0) choose(current_);
      break;
    case Qt::Key_Escape:
      close();
      break;
    default:
      QWidget::keyPressEvent(event);
      // Returns early, so that the base class decides whether the key counts as handled.
      return;
  }
  event->accept();
}

void PopupMenuPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Every way of closing ends in a hide, so closed() is sent from here, and once only. After a
  // choice it comes later than triggered().
  if (!closedSent_) {
    closedSent_ = true;
    emit closed();
  }
}

}  // namespace widgets
