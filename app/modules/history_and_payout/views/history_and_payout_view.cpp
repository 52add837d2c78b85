/*
 * Shows the balances, an invitation to the FAQ and the paged purchases. The constructor builds the
 * fixed widgets once and subscribes to two controllers: one supplies the balances, the other the
 * history, its loading state and its failure. Changes flow one way: the pager and the retry act on
 * the controller, whose observables then call the show methods that redraw their part. The table
 * rows are thrown away and rebuilt on each redraw, so nothing should keep a pointer to a row.
 */
#include "app/modules/history_and_payout/views/history_and_payout_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/history_and_payout/models/cashback_dates.h"
#include "app/modules/history_and_payout/widgets/cashback_widgets.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/scroll_page.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {

const QString kImage = QStringLiteral("assets/images/cashback_history.png");

// Below 600 the word "Balance" goes on a second line of the card's label.
bool narrowWindow() { return appWindowWidth() < 600; }

QLabel* heading(const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName(QStringLiteral("cashbackHeading"));
  label->setFont(AppTextStyles::style18600Sans().font());
  return label;
}

}  // namespace

// Both controllers are kept as plain pointers and used by callbacks long after construction, so
// they must outlive the page. The subscriptions come last because their handlers use the table,
// the cards and the pager built above them.
HistoryAndPayoutView::HistoryAndPayoutView(HistoryAndPayoutController* controller,
                                           WithdrawController* withdrawController, QWidget* parent)
    : ScrollPage(QStringLiteral("History & Payout"), QStringLiteral("historyBody"), parent),
      controller_(controller),
      withdraw_(withdrawController) {
  QVBoxLayout* column = this->column();
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);

  // 1 and 2: the balances.
  column->addWidget(heading(QStringLiteral("Cashback History")));
  auto* cards = new QHBoxLayout;
  cards->setSpacing(12);
  // The position links a card to its value: showBalances fills the same indexes 0 to 2 with
  // current, pending and all-time, so the count and order here must match the lists there.
  for (int i = 0; i < 3; ++i) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("balanceCard"));
    auto* inCard = new QVBoxLayout(card);
    inCard->setContentsMargins(12, 14, 12, 14);
    inCard->setSpacing(6);
    auto* amount = new QLabel(QStringLiteral("$"));
    amount->setFont(AppTextStyles::style20600Sans().font());
    amount->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel;
    label->setFont(AppTextStyles::style14400Sans().font());
    label->setAlignment(Qt::AlignCenter);
    inCard->addWidget(amount);
    inCard->addWidget(label);
    amounts_ << amount;
    labels_ << label;
    cards->addWidget(card, 1);
  }
  column->addLayout(cards);

  // 3: the invitation to the FAQ.
  auto* info = new QFrame;
  info->setObjectName(QStringLiteral("infoCard"));
  info->setMaximumWidth(760);
  auto* infoRow = new QHBoxLayout(info);
  infoRow->setContentsMargins(16, 16, 16, 16);
  infoRow->setSpacing(12);
  auto* infoText = new QVBoxLayout;
  infoText->setSpacing(8);
  auto* infoTitle = new QLabel(QStringLiteral("Get Started with cash back"));
  infoTitle->setObjectName(QStringLiteral("cashbackHeading"));
  infoTitle->setFont(AppTextStyles::style16600Sans().font());
  infoTitle->setWordWrap(true);
  auto* infoLine = new ElidedText(QStringLiteral("Visit our FAQs to learn the ins and outs of ") +
                                      EnvConfig::appName() + QStringLiteral(" Cashback."),
                                  2);
  infoLine->setObjectName(QStringLiteral("infoLine"));
  infoLine->setTextFont(AppTextStyles::style14400Sans().font());
  CommonButton::Options learnOptions;
  learnOptions.onTap = [] {
    // Without a root navigator the tap does nothing.
    if (auto* nav = reactive::Navigator::root()) nav->push(AppRoutes::faq);
  };
  learnOptions.borderColor = appTheme().accent;
  learnOptions.height = 36;
  learnOptions.width = 120;
  learnOptions.textStyle = AppTextStyles::style14500Sans();
  auto* learnMore = new CommonButton(QStringLiteral("Learn More"), learnOptions);
  learnMore->setCursor(Qt::PointingHandCursor);
  learnMore_ = learnMore;
  infoText->addWidget(infoTitle);
  infoText->addWidget(infoLine);
  infoText->addWidget(learnMore, 0, Qt::AlignLeft);
  infoRow->addLayout(infoText, 1);
  auto* picture = new QLabel;
  const QPixmap image(assetPath(kImage));
  // If the picture cannot be loaded, the label stays empty and the text keeps its place.
  if (!image.isNull()) picture->setPixmap(image.scaledToHeight(110, Qt::SmoothTransformation));
  infoRow->addWidget(picture, 0, Qt::AlignVCenter | Qt::AlignRight);
  column->addWidget(info, 0, Qt::AlignHCenter);

  // 4 and 5: the purchases, or the empty state, and the note.
  column->addWidget(heading(QStringLiteral("Purchases & Payouts History")));
  // The table, the empty card and the failure view sit one below the other in the column;
  // showTable decides which of them is visible.
  table_ = new QFrame;
  table_->setObjectName(QStringLiteral("purchasesTable"));
  tableRows_ = new QVBoxLayout(table_);
  tableRows_->setContentsMargins(0, 0, 0, 0);
  tableRows_->setSpacing(0);
  column->addWidget(table_);
  emptyCard_ = buildNoPurchasesCard();
  column->addWidget(emptyCard_);
  // The retry runs the same load as the first one. If taps start several, the controller keeps the
  // result of the last.
  failed_ = new LoadFailedView([this] { reactive::spawn(controller_->callUserHistoryApi(), "callUserHistoryApi"); });
  failed_->hide();
  column->addWidget(failed_);
  auto* note = new QLabel(QStringLiteral("Cash Back will be added here when ") + EnvConfig::extension() +
                          QStringLiteral(" receives order information from stores, usually within 2-3 days"));
  note->setObjectName(QStringLiteral("noteCard"));
  note->setWordWrap(true);
  note->setFont(AppTextStyles::style14400Sans().font());
  column->addWidget(note);
  column->addStretch(1);

  // 6: the pager, under the scrolling list.
  pager_ = new CashbackPager(
      [this] {
        // The limits are tested again at the moment of the tap, against the controller's present
        // values. Setting the page is enough, as the listener below redraws the table and the
        // pager.
        if (CashbackPager::canGoBack(controller_->currentPage()))
          controller_->currentPage.set(controller_->currentPage() - 1);
      },
      [this] {
        if (CashbackPager::canGoForward(controller_->currentPage(), controller_->pageSize(),
                                        int(controller_->allCashback().size())))
          controller_->currentPage.set(controller_->currentPage() + 1);
      });
  addFooter(pager_);

  controller_->isLoaded.listen(this, [this](const bool&) { showState(); });
  // Needed besides the purchases listener: after a successful retry the purchases arrive while the
  // old failure is still set, and this later change is what hides the failure view.
  controller_->loadFailure.listen(this, [this](const std::optional<QString>&) { showTable(); });
  controller_->allCashback.listen(this, [this](const QList<AllCashback>&) { showTable(); });
  controller_->currentPage.listen(this, [this](const int&) { showTable(); });
  controller_->pageSize.listen(this, [this](const int&) { showTable(); });
  // The balances come from the withdraw controller and may change independently of the history, so
  // a change in one of them redraws the three cards.
  for (auto* rx : {&withdraw_->availableCashback, &withdraw_->pendingCashback, &withdraw_->allTimeCashback})
    rx->listen(this, [this](const QString&) { showBalances(); });

  // Draws the values the controllers already hold, which may have been loaded before this page
  // subscribed.
  showState();
  showBalances();
  showTable();
  applyTheme();
  followTheme(this, [this] {
    applyTheme();
    // The rows get their colours when they are built, so a new page style sheet alone would leave
    // them in the old theme.
    showTable();
  });
}

// Takes header text as well as codes: the header row passes "STATUS", which falls through to
// "Status".
QString HistoryAndPayoutView::statusLabel(const QString& code) {
  if (code == u"2") return QStringLiteral("Approved");
  if (code == u"1") return QStringLiteral("Pending");
  return QStringLiteral("Status");
}

// A purchase without an advertiser is shown as the signup bonus. The header's "Brand/ID" is not
// empty and passes unchanged.
QString HistoryAndPayoutView::brandLabel(const QString& name) {
  return name.isEmpty() ? QStringLiteral("Signup Bonus") : name;
}

// The caller passes the raw code, not the label, since the colours are chosen by code; an empty or
// unknown code gets the neutral colour.
QColor HistoryAndPayoutView::statusColor(const QString& code) {
  const AppTheme& t = appTheme();
  const QString c = code.toLower();
  if (c == u"0") return t.cashbackDeclined;
  if (c == u"1") return t.cashbackPending;
  if (c == u"2") return t.cashbackApproved;
  return t.cashbackOtherStatus;
}

// Builds header and purchase rows alike, so both pass through the same formatters. The date
// "2025-01-05", an empty name, status "2" and amount "$4.50" give "Jan 05 2025", "Signup Bonus",
// "Approved" and "$4.50". The header's "DATE" does not parse as a date and is therefore shown as
// it is.
QWidget* HistoryAndPayoutView::buildRow(const QString& date, const QString& name, const QString& status,
                                        const QString& amount, const TextStyle& style, const QColor& background,
                                        const std::optional<QColor>& statusColor) {
  auto* row = new QFrame;
  row->setObjectName(QStringLiteral("cashbackRow"));
  // The selector names the row, so the background is not applied to the cells inside it.
  row->setStyleSheet(QStringLiteral("#cashbackRow { background: %1; }").arg(AppTheme::css(background)));
  auto* cells = new QHBoxLayout(row);
  cells->setContentsMargins(12, 10, 12, 10);
  cells->setSpacing(8);
  const QColor text = style.color.value_or(appTheme().textColor);
  const QStringList values = {CashbackDates::format(date, QStringLiteral("MMM dd yyyy")), brandLabel(name),
                              statusLabel(status), amount};
  for (int i = 0; i < values.size(); ++i) {
    auto* cell = new ElidedText(values[i], i == 3 ? 1 : 2);
    cell->setTextFont(style.font());
    // Column 2 is the status. The header passes no status colour and keeps the text colour there.
    cell->setColor(i == 2 && statusColor ? *statusColor : text);
    // Each row is a layout of its own, so the columns line up through the equal stretch. A
    // different stretch in one row would break the alignment.
    cells->addWidget(cell, 1);
  }
  return row;
}

// The flag starts as false, so the page opens in the loading state until the first request has
// ended.
void HistoryAndPayoutView::showState() { showLoading(!controller_->isLoaded()); }

// The amounts are texts and are shown as received behind the sign: "12.50" becomes "$12.50", and
// an empty text leaves a bare "$".
void HistoryAndPayoutView::showBalances() {
  const bool narrow = narrowWindow();
  const QStringList values = {withdraw_->availableCashback(), withdraw_->pendingCashback(),
                              withdraw_->allTimeCashback()};
  const QStringList names = {QStringLiteral("Current"), QStringLiteral("Pending"), QStringLiteral("All")};
  for (int i = 0; i < 3; ++i) {
    amounts_[i]->setText(QStringLiteral("$") + values[i]);
    labels_[i]->setText(names[i] + (narrow ? QStringLiteral("\n") : QStringLiteral(" ")) + QStringLiteral("Balance"));
  }
}

void HistoryAndPayoutView::showTable() {
  // takeAt only detaches the layout item; the row widget would stay a child of the table and
  // remain on screen. So both are deleted, the widget first because it is reached through the
  // item.
  while (QLayoutItem* item = tableRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const AppTheme& t = appTheme();
  const QList<AllCashback> rows = controller_->pageRows();
  shownRows_ = int(rows.size());
  // Looks at the whole list and not at the current page, so a page past the end shows the header
  // without rows instead of the empty card.
  const bool any = !controller_->allCashback().isEmpty();
  // A load that failed is told as such, never as a history without purchases.
  const std::optional<QString> failure = controller_->loadFailure();
  failed_->setVisible(failure.has_value());
  if (failure) failed_->setMessage(*failure);
  table_->setVisible(any);
  // The empty card needs both conditions: no purchases and no failure.
  emptyCard_->setVisible(!any && !failure);
  if (any) {
    TextStyle bold = AppTextStyles::style14600Sans();
    tableRows_->addWidget(buildRow(QStringLiteral("DATE"), QStringLiteral("Brand/ID"), QStringLiteral("STATUS"),
                                   QStringLiteral("AMOUNT"), bold, t.cashbackTableHeader));
    const TextStyle plain = AppTextStyles::style14400Sans();
    for (int i = 0; i < rows.size(); ++i) {
      const AllCashback& r = rows[i];
      // The index counts within the page, so the first row of each page has the same shade. The
      // currency sign is added here because the record's amount has none.
      tableRows_->addWidget(buildRow(r.purchaseDate, r.advertiserName, r.status, QStringLiteral("$") + r.amount, plain,
                                     i % 2 == 0 ? t.cashbackRowOdd : t.cashbackRowEven, statusColor(r.status)));
    }
  }
  // Uses the same three values that the pager's callbacks test, so its display follows the rows
  // just drawn.
  pager_->setState(controller_->currentPage(), controller_->pageSize(), int(controller_->allCashback().size()));
}

// The selectors rely on the object names given in the constructor; renaming a widget there
// silently drops its style. Marker %4 occurs twice and both places take the border colour.
void HistoryAndPayoutView::applyTheme() {
  const AppTheme& t = appTheme();
  setStyleSheet(QStringLiteral("#historyBody { background: %1; } #historyBody QLabel { color: %2; }"
                               "#balanceCard, #infoCard { background: %3; border: 1px solid %4; border-radius: 10px; }"
                               "#balanceCard QLabel, #infoCard QLabel { border: none; background: transparent; }"
                               "#purchasesTable { border: 1px solid %4; border-radius: 8px; background: %3; }"
                               "#noteCard { background: %5; border-radius: 8px; padding: 12px; }")
                    .arg(AppTheme::css(t.pageBackground), AppTheme::css(t.textColor), AppTheme::css(t.cashbackCard),
                         AppTheme::css(t.cashbackCardBorder), AppTheme::css(t.cashbackNote)));
}

void HistoryAndPayoutView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The labels break differently on narrow windows, so they are written again when the size
  // changes.
  showBalances();
}

// Reads the text back from the cards in their order: current, pending, all-time.
QStringList HistoryAndPayoutView::balanceTexts() const {
  QStringList out;
  for (QLabel* l : amounts_) out << l->text();
  return out;
}

// On a narrow window these contain a line break in place of the blank, as in "Current\nBalance".
QStringList HistoryAndPayoutView::balanceLabels() const {
  QStringList out;
  for (QLabel* l : labels_) out << l->text();
  return out;
}

// Counts the purchase rows without the header: 3 on the last page of 23 purchases with 10 per
// page.
int HistoryAndPayoutView::shownRowCount() const { return shownRows_; }

// Asks isHidden because isVisible is also false while the page itself is not on screen.
bool HistoryAndPayoutView::showsEmptyState() const { return !emptyCard_->isHidden(); }
