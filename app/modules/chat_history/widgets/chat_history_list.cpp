/*
 * Flattens date groups into one list of rows and paints each group as a rounded card. The model
 * keeps the groups plus a row table pointing into them, and tells the delegate whether a row is a
 * title or a thread and where it sits in its card. The view tracks the hovered row and owns the
 * geometry of the "more" button; the delegate asks it for both, so what is drawn and what reacts
 * to a click agree. Releasing the left button on a thread emits threadChosen or moreRequested.
 */
#include "app/modules/chat_history/widgets/chat_history_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/widgets/svg_icon.h"

namespace {
// Used by both moreButtonRect() and paint(), so a change moves the button and the text together.
constexpr int kCardPadding = 12;
constexpr int kMoreSize = 28;
}  // namespace

// ---- model -------------------------------------------------------------------------------

void ChatHistoryListModel::setGroups(const ChatGroups& groups) {
  // Rows store indexes into `groups_`, so both are replaced within the same reset. Groups with 2
  // and 1 threads give five rows: title (0, -1), threads (0, 0) and (0, 1), title (1, -1), thread
  // (1, 0). A group without threads still gets its title row.
  beginResetModel();
  groups_ = groups;
  rows_.clear();
  for (int g = 0; g < groups_.size(); ++g) {
    rows_.append({Title, g, -1});
    for (int i = 0; i < groups_[g].items.size(); ++i) rows_.append({Thread, g, i});
  }
  endResetModel();
}

int ChatHistoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

// Returns null for title rows and for any row out of range, including the -1 of an invalid index,
// so callers can pass indexAt().row() unchecked. The pointer refers into `groups_` and is valid
// only until the next setGroups().
const ChatItem* ChatHistoryListModel::itemAt(int row) const {
  if (row < 0 || row >= rows_.size() || rows_[row].kind != Thread) return nullptr;
  return &groups_[rows_[row].group].items[rows_[row].item];
}

QVariant ChatHistoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const Row& r = rows_[index.row()];
  const ChatGroup& g = groups_[r.group];
  switch (role) {
    case Qt::DisplayRole:
      return r.kind == Title ? formatSectionTitle(g.key) : rowText(g.items[r.item].firstMessage);
    case Qt::ToolTipRole:
      // The message in its original spelling and full length, since the row shows it recased and
      // possibly cut off.
      return r.kind == Thread ? g.items[r.item].firstMessage : QVariant();
    case KindRole:
      return r.kind;
    case PositionRole:
      // A title opens its card and the last thread closes it. With a single thread, item 0 is also
      // size - 1, so it is Last and no Middle row exists.
      return r.kind == Title ? First : r.item == g.items.size() - 1 ? Last : Middle;
    default:
      return {};
  }
}

// The five known keys match in any letter case. Other keys are capitalised word by word, so
// "OCTOBER 2023" becomes "October 2023"; empty words from double spaces are kept, which preserves
// the spacing.
QString ChatHistoryListModel::formatSectionTitle(const QString& key) {
  const QString lower = key.toLower();
  if (lower == QLatin1String("today")) return QStringLiteral("Today");
  if (lower == QLatin1String("yesterday")) return QStringLiteral("Yesterday");
  if (lower == QLatin1String("previous7days")) return QStringLiteral("Previous 7 Days");
  if (lower == QLatin1String("previous30days")) return QStringLiteral("Previous 30 Days");
  if (lower == QLatin1String("older")) return QStringLiteral("Older");
  QStringList words = key.split(u' ');
  for (QString& w : words)
    if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
  return words.join(u' ');
}

// Sentence case for display only: "HELLO World" becomes "Hello world". Use the item itself
// wherever the real text is needed.
QString ChatHistoryListModel::rowText(const QString& firstMessage) {
  if (firstMessage.isEmpty()) return {};
  return firstMessage.left(1).toUpper() + firstMessage.mid(1).toLower();
}

// ---- view --------------------------------------------------------------------------------

ChatHistoryListView::ChatHistoryListView(QWidget* parent) : QListView(parent), model_(new ChatHistoryListModel(this)) {
  setObjectName(QStringLiteral("chatHistoryList"));
  setModel(model_);
  setItemDelegate(new ChatHistoryRowDelegate(this));
  // Every row is as high as the others: the view lays out only what it shows.
  setUniformItemSizes(true);
  // Without tracking, move events arrive only while a button is held, and the hover would not
  // follow the pointer.
  setMouseTracking(true);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  // After a reset the old row number may belong to another thread or to none.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { hovered_ = -1; });
}

// In viewport coordinates, like the rectangle the delegate paints in. For a row spanning 0 to 299
// the button starts at 299 - 12 - 28 = 259. The 8 taken off the row height is the same as for the
// hover highlight in paint(), so change both together.
QRect ChatHistoryListView::moreButtonRect(int row) const {
  const QRect r = visualRect(model_->index(row));
  return QRect(r.right() - kCardPadding - kMoreSize, r.top() + (kRowHeight - 8 - kMoreSize) / 2, kMoreSize, kMoreSize);
}

bool ChatHistoryListView::moreButtonVisible(int row) const { return row == hovered_ && model_->itemAt(row); }

// -1 means no row. Only the row left and the row entered are repainted, and moves within one row
// return early.
void ChatHistoryListView::setHovered(int row) {
  if (row == hovered_) return;
  const int old = hovered_;
  hovered_ = row;
  if (old >= 0) update(model_->index(old));
  if (row >= 0) update(model_->index(row));
  setCursor(row >= 0 && model_->itemAt(row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ChatHistoryListView::mouseMoveEvent(QMouseEvent* event) {
  setHovered(indexAt(event->position().toPoint()).row());
  QListView::mouseMoveEvent(event);
}

void ChatHistoryListView::leaveEvent(QEvent* event) {
  setHovered(-1);
  QListView::leaveEvent(event);
}

// The base class is not called, so its own press and selection handling stays out and the release
// alone decides. Setting the hover here covers a tap without a move before it; otherwise the
// release would not find the "more" button visible.
void ChatHistoryListView::mousePressEvent(QMouseEvent* event) {
  setHovered(indexAt(event->position().toPoint()).row());
  event->accept();
}

void ChatHistoryListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // The row under the release counts, not the one under the press.
  const int row = indexAt(pos).row();
  const ChatItem* item = model_->itemAt(row);
  if (!item) return;
  const ChatItem chosen = *item;  // the model may be reset by what the signal starts
  const QRect more = moreButtonRect(row);
  // The clickable area extends 4 pixels past the button on each side, 36 x 36 instead of 28 x 28.
  // The menu opens just below the button's lower left corner.
  if (moreButtonVisible(row) && more.adjusted(-4, -4, 4, 4).contains(pos)) {
    emit moreRequested(chosen, viewport()->mapToGlobal(QPoint(more.left(), more.bottom() + 2)));
  } else {
    emit threadChosen(chosen);
  }
}

// ---- delegate ----------------------------------------------------------------------------

ChatHistoryRowDelegate::ChatHistoryRowDelegate(ChatHistoryListView* view) : QStyledItemDelegate(view), view_(view) {}

QSize ChatHistoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // Titles and threads share one height, which setUniformItemSizes() requires; the gaps between
  // cards are therefore drawn inside the rows.
  return QSize(200, ChatHistoryListView::kRowHeight);
}

void ChatHistoryRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = currentTheme();
  const auto kind = ChatHistoryListModel::Kind(index.data(ChatHistoryListModel::KindRole).toInt());
  const auto position = ChatHistoryListModel::Position(index.data(ChatHistoryListModel::PositionRole).toInt());
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The card: rounded above its title and below its last thread, with a gap to the next card.
  QRectF card = r;
  const qreal radius = 12;
  // The card's shape is pushed 12 pixels beyond the row on the side where the card continues, so
  // the rounded corners there fall outside and the edge looks straight. The gap between two cards
  // is 4 below the last thread plus 8 above the next title, 12 in all.
  if (position == ChatHistoryListModel::First) card.adjust(0, 8, 0, radius);
  if (position == ChatHistoryListModel::Last) card.adjust(0, -radius, 0, -4);
  if (position == ChatHistoryListModel::Middle) {
    p->fillRect(r, t.coverCard);
  } else {
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, radius, radius);
    // Cuts off the overhanging part, which would otherwise be painted over the neighbouring row.
    p->setClipRect(r);
    p->fillPath(cardPath, t.coverCard);
    p->setClipping(false);
  }

  const QRect inner = r.adjusted(kCardPadding, 0, -kCardPadding, 0);
  if (kind == ChatHistoryListModel::Title) {
    static const QFont titleFont = AppTextStyles::style14600Sans().font();
    p->setFont(titleFont);
    p->setPen(t.textColor);
    p->drawText(inner.adjusted(0, 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    p->restore();
    return;
  }
  const bool hovered = view_->hoveredRow() == index.row();
  // The highlight starts 2 pixels down and ends 6 above the row's bottom. In a last row the card
  // ends 4 above it, so 2 pixels of card remain visible below the highlight.
  const QRect rowRect(inner.left() - 4, r.top() + 2, inner.width() + 8, ChatHistoryListView::kRowHeight - 8);
  if (hovered) {
    QPainterPath highlight;
    highlight.addRoundedRect(rowRect, 8, 8);
    p->fillPath(highlight, t.drawerHighlight);
  }
  QRect textRect = rowRect.adjusted(8, 0, -8, 0);
  if (hovered) {
    const QRect more = view_->moreButtonRect(index.row());
    // A hovered row gives up width to the button, so a long message is shortened further while the
    // pointer is on it.
    textRect.setRight(more.left() - 4);
    // Rendered for the device's pixel ratio to stay sharp on dense screens; subtracting 9, half of
    // 18, centres it in the button.
    const QPixmap dots = widgets::renderSvg(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/moreHorizontal.svg")),
                                            QSize(18, 18), t.onDrawerHighlight, p->device()->devicePixelRatioF());
    p->drawPixmap(more.center() - QPoint(9, 9), dots);
  }
  // Built once on the first paint and then shared, because this runs for each visible row on every
  // repaint.
  static const QFont rowFont = AppTextStyles::style14400Sans().font();
  static const QFontMetrics rowMetrics(rowFont);
  p->setFont(rowFont);
  p->setPen(hovered ? t.onDrawerHighlight : t.textColor);
  p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
              rowMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
  p->restore();
}
