/*
 * Puts a search field over a flat list of threads and keeps the text, query and results in the
 * history controller. Typing stores the text there and starts a search; the controller's notifiers
 * then lead back to refresh(), which updates header, rows and clear button from the controller
 * alone. The field is therefore never read to decide what the results show. A click on a row
 * spawns the coroutine that reopens the thread in the chat.
 */
#include "app/modules/chat_history/views/chat_search_view.h"

#include <QAbstractListModel>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/chat_history/views/chat_history_flows.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/sign_in_state.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/string_ext.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon.h"

// The flat list of threads: name and creation date.
class ChatSearchListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  // Replaces everything in one reset, so indexes and row numbers from before are invalid
  // afterwards. refresh() calls it only when the items differ.
  void setItems(const QList<ChatItem>& items) {
    beginResetModel();
    items_ = items;
    endResetModel();
  }
  const QList<ChatItem>& items() const { return items_; }
  // A flat list: a valid parent is a row, and rows have no children.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : items_.size(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    if (role == Qt::DisplayRole) return items_[index.row()].name;
    // The user role carries the creation date already formatted as text; the delegate draws it at
    // the right edge.
    if (role == Qt::UserRole) return StringExt::formatDateString(items_[index.row()].createdAt);
    return {};
  }

 private:
  QList<ChatItem> items_;
};

namespace {

constexpr int kResultHeight = 48;

// Draws the date in full at the right and gives the name whatever width is left.
class ResultDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Only the height matters in practice: a vertical list stretches its rows to the width of the
  // viewport.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kResultHeight}; }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const AppTheme& t = currentTheme();
    const QRect r = option.rect;
    p->save();
    if (option.state & QStyle::State_MouseOver) {
      QColor faint = t.menuHover;
      faint.setAlphaF(0.35);
      p->fillRect(r, faint);
    }
    p->setPen(t.divider);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    const QFont font = AppTextStyles::style14400Sans().font();
    p->setFont(font);
    const QString date = index.data(Qt::UserRole).toString();
    // The date is measured first because the name's width depends on it. In a row 400 wide with a
    // date of 80, the date starts at 400 - 8 - 80 = 312 and the name runs from 8 to 400 - 16 - 80
    // = 304, which leaves 8 pixels between them.
    const int dateWidth = QFontMetrics(font).horizontalAdvance(date);
    p->setPen(t.mutedIcon);
    p->drawText(r.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, date);
    p->setPen(t.textColor);
    const QRect text = r.adjusted(8, 0, -16 - dateWidth, 0);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    p->restore();
  }
};

// Takes the shorter side of the whole window, so turning a phone changes nothing: 844 x 390 gives
// 390 and counts as a phone, 1200 x 700 gives 700 and does not.
bool isPhone(const QWidget* w) {
  const QWidget* window = w->window();
  return std::min(window->width(), window->height()) < 600;
}

}  // namespace

ChatSearchView::ChatSearchView(QWidget* parent)
    : QWidget(parent),
      controller_(ChatHistoryFlows::history()),
      column_(new QVBoxLayout(this)),
      title_(new QLabel(QStringLiteral("Search"), this)),
      field_(new QLineEdit(this)),
      clear_(nullptr),
      header_(new QLabel(this)),
      results_(new QListView(this)),
      model_(new ChatSearchListModel(this)),
      body_(new QStackedWidget(this)),
      signIn_(new SignInState(QStringLiteral("Sign in to search your past chats."), this)) {
  // `clear_` is null until field_->addAction() creates it below, so refresh(), which uses it, can
  // run only after that.
  setObjectName(QStringLiteral("chatSearchView"));
  title_->setFont(AppTextStyles::style24500Sans().font());
  field_->setObjectName(QStringLiteral("chatSearchField"));
  field_->setPlaceholderText(QStringLiteral("Search..."));
  field_->setFont(AppTextStyles::style14400Sans().font());
  field_->setMinimumHeight(44);
  field_->addAction(QIcon(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/search.svg"))),
                    QLineEdit::LeadingPosition);
  clear_ = field_->addAction(QIcon(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg"))),
                             QLineEdit::TrailingPosition);
  clear_->setToolTip(QStringLiteral("Clear"));
  header_->setObjectName(QStringLiteral("chatSearchHeader"));
  header_->setFont(AppTextStyles::style14600Sans().font());
  header_->setWordWrap(true);
  results_->setObjectName(QStringLiteral("chatSearchResults"));
  results_->setModel(model_);
  results_->setItemDelegate(new ResultDelegate(results_));
  results_->setUniformItemSizes(true);
  results_->setMouseTracking(true);
  results_->setFrameShape(QFrame::NoFrame);
  results_->setSelectionMode(QAbstractItemView::NoSelection);
  results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  results_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  results_->viewport()->setAutoFillBackground(false);
  results_->setCursor(Qt::PointingHandCursor);

  auto* content = new QWidget(body_);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(title_);
  inner->addSpacing(12);
  inner->addWidget(field_);
  inner->addSpacing(16);
  inner->addWidget(header_);
  inner->addSpacing(8);
  inner->addWidget(results_, 1);
  // The order matters here: refresh() selects the search content as index 0 and the sign-in state
  // as index 1.
  body_->addWidget(content);
  body_->addWidget(signIn_);
  column_->setContentsMargins(16, 24, 16, 16);
  column_->addWidget(body_);

  // Restores the text of the last visit. This happens before textChanged is connected, so opening
  // the page doesn't start a search by itself.
  field_->setText(controller_->searchController());
  // The field's text is stored as typed and only the search gets it trimmed: " tax " stays in the
  // field while "tax" is searched. Storing the trimmed text would lose a space typed between two
  // words if the page were reopened at that point.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    controller_->searchController.set(text);
    controller_->searchInChatHistory(text.trimmed());
  });
  connect(clear_, &QAction::triggered, this, [this] {
    field_->clear();
    // clear() emits textChanged only if there was text. The explicit call also resets a query that
    // is still set while the field is already empty.
    controller_->searchInChatHistory(QString());
  });
  connect(results_, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The coroutine takes its own copy of the item, so a model reset while it waits doesn't affect
    // it.
    if (index.row() < model_->items().size())
      reactive::spawn(loadChatHistory(model_->items().at(index.row())), "ChatSearchView.loadChatHistory");
  });
  // Items and query notify separately, so refresh() can run between the two changes and has to
  // cope with any combination of them.
  for (reactive::RxNotifier* n :
       {controller_->chatItems.notifier(), controller_->searchQuery.notifier(), UserProvider::loggedInRx().notifier()})
    connect(n, &reactive::RxNotifier::changed, this, [this] { refresh(); });
  refresh();
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// Header text depends on two questions, whether there are items and whether the trimmed query is
// empty. Three items for "tax" give "3 result for “tax”", the same items without a query give
// "Recent", and no items without a query give "No recent chats".
void ChatSearchView::refresh() {
  body_->setCurrentIndex(UserProvider::loggedInRx()() ? 0 : 1);
  const QString query = controller_->searchQuery().trimmed();
  const QList<ChatItem>& items = controller_->chatItems();
  if (items.isEmpty()) {
    header_->setAlignment(Qt::AlignCenter);
    header_->setText(query.isEmpty() ? QStringLiteral("No recent chats")
                                     : QStringLiteral("No results found for “") + query + QStringLiteral("”"));
  } else {
    header_->setAlignment(Qt::AlignLeft);
    header_->setText(query.isEmpty() ? QStringLiteral("Recent")
                                     : QString::number(items.size()) + QStringLiteral(" result for “") + query +
                                           QStringLiteral("”"));
  }
  // Skips the reset when nothing changed, for example when only the query or the sign-in state
  // notified, so the view doesn't lay out its rows again.
  if (model_->items() != items) model_->setItems(items);
  // Follows the controller's query, not the field's text, so the button changes when the query
  // does.
  clear_->setVisible(!controller_->searchQuery().isEmpty());
}

QCoro::Task<> ChatSearchView::loadChatHistory(ChatItem item) {
  co_await ChatHistoryFlows::reopen(item, ChatHistoryFlows::From::searchScreen);
}

// Margins are worked out again on every resize. On larger windows each side takes 30 percent: a
// width of 1000 gives 300 left and right and 400 for the content. Phones get a fixed 12 and lose
// the title.
void ChatSearchView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool phone = isPhone(this);
  const int side = phone ? 0 : int(width() * 0.3);
  column_->setContentsMargins(phone ? 12 : side, 24, phone ? 12 : side, 16);
  title_->setVisible(!phone);
}

void ChatSearchView::applyTheme() {
  const AppTheme& t = currentTheme();
  QPalette p = palette();
  p.setColor(QPalette::WindowText, t.textColor);
  title_->setPalette(p);
  header_->setPalette(p);
  QColor border = t.textColor;
  border.setAlphaF(0.5);
  // The border colour is half transparent, so it needs HexArgb; the default name() would drop the
  // alpha. The selector has to match the object name set in the constructor.
  field_->setStyleSheet(QStringLiteral("QLineEdit#chatSearchField { border: 0.5px solid %1; border-radius: 22px;"
                                       " padding: 0 12px; background: transparent; color: %2; }")
                            .arg(border.name(QColor::HexArgb), t.textColor.name()));
  results_->viewport()->update();
}
