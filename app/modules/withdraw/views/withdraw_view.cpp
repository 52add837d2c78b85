/*
 * Builds the withdraw page and keeps it in step with two controllers: one holds the form, the
 * balances and the paging, the other the list of payouts. Edits and page changes are written to
 * the controller, whose reactive fields then call showState, showBalances or showTable to redraw
 * their part. The payouts table is rebuilt from scratch on each such call, and alignColumns then
 * evens out the columns of its separate rows. Submit and Resend raise the loading overlay first
 * and leave it to the controller's handlers or the form check to take it down.
 */
#include "app/modules/withdraw/views/withdraw_view.h"

#include <QDebug>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/history_and_payout/models/cashback_dates.h"
#include "app/modules/history_and_payout/widgets/cashback_widgets.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/form/payment_textfield.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/scroll_page.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_utils.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/spawn.h"

namespace {

QLabel* fieldLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(AppTextStyles::style14600Sans().font());
  return label;
}

// The field shows the controller's text and hands every edit back to it.
void bind(PaymentTextField* field, reactive::Rx<QString>& text, QObject* context) {
  // Filled before the edit handler is connected, so this first text is not handed back as if the
  // user had typed it.
  field->setText(text());
  // The reactive text is captured by reference, so the controller has to outlive the connection.
  QObject::connect(field, &CommonTextField::textChanged, context, [&text](const QString& t) { text.set(t); });
  text.listen(context, [field](const QString& t) {
    // The comparison ends the circle: an edit goes to the controller and comes back equal, so the
    // field is not rewritten while the user types.
    if (field->text() != t) field->setText(t);
  });
}

// The two balance cards: an icon and the amount over its label.
QFrame* balanceCard(const QString& icon, bool iconFirst, QLabel*& amount, const QString& caption) {
  // Gives the amount label back through the reference parameter, so the page can fill in the
  // figure later. iconFirst places the picture left of the texts instead of right.
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("withdrawBalanceCard"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  auto* svg = new AppSvgWidget(icon, AppSvgWidget::Options{28, 28});
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  amount = new QLabel(QStringLiteral("$"));
  amount->setFont(AppTextStyles::style20600Sans().font());
  auto* label = new QLabel(caption);
  label->setObjectName(QStringLiteral("balanceCaption"));
  label->setFont(AppTextStyles::style12500Sans().font());
  label->setWordWrap(true);
  // The texts lean to the card's edge away from the icon: to the right when the icon is on the
  // left, and the other way round.
  const Qt::Alignment side = iconFirst ? Qt::AlignRight : Qt::AlignLeft;
  amount->setAlignment(side | Qt::AlignVCenter);
  label->setAlignment(side | Qt::AlignVCenter);
  texts->addWidget(amount);
  texts->addWidget(label);
  if (iconFirst) row->addWidget(svg, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  if (!iconFirst) row->addWidget(svg, 0, Qt::AlignVCenter);
  return card;
}

}  // namespace

// The widgets are created first, then bound and listened to, and only then drawn, because the show
// functions use the cards, the pager and the table without null checks.
WithdrawView::WithdrawView(WithdrawController* controller, HistoryAndPayoutController* history, QWidget* parent)
    : ScrollPage(QStringLiteral("Withdraw Money"), QStringLiteral("withdrawBody"), parent),
      controller_(controller),
      history_(history) {
  QVBoxLayout* column = this->column();
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(12);

  // The balances.
  auto* cards = new QHBoxLayout;
  cards->setSpacing(16);
  pendingCard_ =
      balanceCard(QStringLiteral("assets/svg/hourglass.svg"), true, pendingAmount_, QStringLiteral("Pending Cashback"));
  availableCard_ = balanceCard(QStringLiteral("assets/svg/cashbackIcon.svg"), false, availableAmount_,
                               QStringLiteral("Available Cashback"));
  cards->addWidget(pendingCard_);
  cards->addWidget(availableCard_);
  cards->addStretch(1);
  column->addLayout(cards);

  auto* note = new QLabel(QStringLiteral("The minimum withdrawal amount is $10"));
  note->setObjectName(QStringLiteral("withdrawNote"));
  note->setFont(AppTextStyles::style14400Sans().font());
  note->setWordWrap(true);
  column->addWidget(note);

  // The form.
  column->addWidget(fieldLabel(QStringLiteral("Withdraw Amount")));
  amount_ = new PaymentTextField(PaymentTextField::Options{QStringLiteral("Amount"), Qt::ImhDigitsOnly});
  column->addWidget(amount_);
  column->addWidget(fieldLabel(QStringLiteral("Receiver Id")));
  receiver_ = new PaymentTextField(
      PaymentTextField::Options{QStringLiteral("Paypal Account Id / Email Id"), Qt::ImhEmailCharactersOnly});
  column->addWidget(receiver_);

  otpSection_ = new QWidget;
  auto* otpColumn = new QVBoxLayout(otpSection_);
  otpColumn->setContentsMargins(0, 0, 0, 0);
  otpColumn->setSpacing(12);
  otpColumn->addWidget(fieldLabel(QStringLiteral("Enter OTP")));
  otp_ = new PaymentTextField(PaymentTextField::Options{QStringLiteral("Enter OTP"), Qt::ImhDigitsOnly});
  otpColumn->addWidget(otp_);
  CommonButton::Options resendOptions;
  // The colours given here are those of the current theme; applyTheme replaces them when the theme
  // changes.
  resendOptions.onTap = [this] { resend(); };
  resendOptions.backgroundColor = appTheme().cashbackResend;
  resendOptions.height = 40;
  resendOptions.width = 120;
  resendOptions.textStyle = AppTextStyles::style14500Sans().copyWith(appTheme().onCashbackResend);
  resend_ = new CommonButton(QStringLiteral("Resend Otp"), resendOptions);
  resend_->setCursor(Qt::PointingHandCursor);
  otpColumn->addWidget(resend_, 0, Qt::AlignLeft);
  column->addWidget(otpSection_);

  submit_ = new AppButton(QStringLiteral("Submit"), AppButton::Options{[this] { submit(); }});
  column->addWidget(submit_, 0, Qt::AlignLeft);

  // The payouts.
  table_ = new QFrame;
  table_->setObjectName(QStringLiteral("payoutsTable"));
  auto* tableColumn = new QVBoxLayout(table_);
  tableColumn->setContentsMargins(0, 0, 0, 0);
  tableColumn->setSpacing(0);
  auto* rows = new QWidget;
  tableRows_ = new QVBoxLayout(rows);
  tableRows_->setContentsMargins(0, 0, 0, 0);
  tableRows_->setSpacing(0);
  tableColumn->addWidget(rows);
  // The handlers only change currentPage; its listener redraws the table and the pager. The limits
  // are checked at the click, with the list as it is then, so the page cannot step outside it.
  pager_ = new CashbackPager(
      [this] {
        if (CashbackPager::canGoBack(controller_->currentPage()))
          controller_->currentPage.set(controller_->currentPage() - 1);
      },
      [this] {
        if (CashbackPager::canGoForward(controller_->currentPage(), controller_->pageSize(),
                                        int(history_->withdrawals().size())))
          controller_->currentPage.set(controller_->currentPage() + 1);
      });
  tableColumn->addWidget(pager_);
  column->addSpacing(8);
  column->addWidget(table_);
  emptyCard_ = _buildEmptyStateCard();
  column->addWidget(emptyCard_);
  // Shown by showTable when the history has a load failure; its action starts the load again
  // without waiting for it.
  failed_ = new LoadFailedView([this] { reactive::spawn(history_->callUserHistoryApi(), "callUserHistoryApi"); });
  failed_->hide();
  column->addWidget(failed_);
  column->addStretch(1);

  bind(amount_, controller_->amountController, this);
  bind(receiver_, controller_->receiverController, this);
  bind(otp_, controller_->otpController, this);
  // The controller names a field and the page finds the widget, with the code field as the
  // remaining case.
  connect(controller_, &WithdrawController::focusRequested, this, [this](WithdrawController::Field f) {
    PaymentTextField* field = f == WithdrawController::Field::amount     ? amount_
                              : f == WithdrawController::Field::receiver ? receiver_
                                                                         : otp_;
    field->edit()->setFocus(Qt::OtherFocusReason);
  });
  controller_->isLoading.listen(this, [this](const bool&) { showState(); });
  controller_->isOtpSent.listen(this, [this](const bool&) { showState(); });
  for (auto* rx : {&controller_->pendingCashback, &controller_->availableCashback})
    rx->listen(this, [this](const QString&) { showBalances(); });
  controller_->currentPage.listen(this, [this](const int&) { showTable(); });
  controller_->pageSize.listen(this, [this](const int&) { showTable(); });
  // The payouts come from the other controller, so the table follows its list and its failure as
  // well as the paging.
  history_->withdrawals.listen(this, [this](const QList<AppCashbackWithdrawal>&) { showTable(); });
  history_->loadFailure.listen(this, [this](const std::optional<QString>&) { showTable(); });

  // The controllers may already hold data when the page opens, so the present values are drawn
  // once by hand.
  showState();
  showBalances();
  showTable();
  applyTheme();
  // Row colours are written into each row when it is built, so a theme change needs new rows
  // besides the new style sheet.
  followTheme(this, [this] {
    applyTheme();
    showTable();
  });
}

// One button serves both stages: before a code was sent it checks the form and asks for one,
// afterwards it sends the code. Each path ends the overlay: the request handlers do it when they
// finish, validateForm on a failed check, and the empty-code branch itself.
void WithdrawView::submit() {
  Loader::show();
  if (controller_->isOtpSent()) {
    // Trimmed before the check, so a code of blanks counts as empty and is not sent.
    const QString code = controller_->otpController().trimmed();
    if (!code.isEmpty()) {
      reactive::spawn(controller_->withdrawOtpSubmit(code), "WithdrawController.withdrawOtpSubmit");
    } else {
      MyToast::myShowToast(QStringLiteral("please enter the otp"));
      Loader::dismiss();
      controller_->otpFocus.requestFocus();
    }
    return;
  }
  if (controller_->validateForm())
    reactive::spawn(controller_->withdrawRequest(), "WithdrawController.withdrawRequest");
}

// Repeats the first step, a request without a code. The form is checked again because the amount
// and receiver can still be edited while the code field is shown.
void WithdrawView::resend() {
  Loader::show();
  if (controller_->validateForm())
    reactive::spawn(controller_->withdrawRequest(), "WithdrawController.withdrawRequest");
}

// A date that does not parse is shown as received rather than left blank; a good one reads like
// 05-Mar-2024. The index serves only the debug line, to tell which payout it was.
QString WithdrawView::formatDate(const QString& date, const QString& index) {
  const auto parsed = CashbackDates::parse(date);
  if (!parsed) {
    qDebug().noquote() << "payout" << index << ": the date" << date << "does not parse";
    return date;
  }
  return CashbackDates::format(date, QStringLiteral("dd-MMM-yyyy"));
}

// Evaluated each time the table is built, and a resize rebuilds it, so the font follows the
// window's size.
TextStyle WithdrawView::_dataRowTextStyle() {
  return responsive<TextStyle>(AppTextStyles::style12400Sans(), std::nullopt, std::nullopt,
                               AppTextStyles::style14400Sans());
}

// Builds the header and the data rows alike, so both share the same column shares: 10, 20, 25, 20
// and 20, plus 5 left empty at the end, 100 in total. The text cells must stay direct children of
// the row and be added in column order, since alignColumns finds them that way.
QWidget* WithdrawView::buildRow(const QString& amount, const TextStyle& amountStyle, const QColor& rowColor,
                                const QString& date, const TextStyle& dateStyle, const QString& gateway,
                                const TextStyle& gatewayStyle, const QString& index, const QString& status,
                                bool header) {
  auto* row = new QFrame;
  row->setObjectName(QStringLiteral("payoutRow"));
  // The selector by name keeps the background on the row itself and off its cells.
  row->setStyleSheet(QStringLiteral("#payoutRow { background: %1; }").arg(AppTheme::css(rowColor)));
  auto* cells = new QHBoxLayout(row);
  cells->setContentsMargins(10, 8, 10, 8);
  cells->setSpacing(6);
  const QColor text = appTheme().textColor;
  auto cell = [&](const QString& value, const TextStyle& style, int stretch, int lines) {
    auto* label = new ElidedText(value, lines);
    label->setTextFont(style.font());
    // A style without a colour of its own takes the theme's text colour.
    label->setColor(style.color.value_or(text));
    cells->addWidget(label, stretch);
    return label;
  };
  // The header's first cell is a plain widget around "#" and the sort icon, so the header has four
  // text cells where a data row has five.
  if (header) {
    auto* first = new QWidget;
    auto* firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(4);
    auto* hash = new QLabel(index);
    hash->setFont(gatewayStyle.font());
    hash->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::css(text)));
    firstRow->addWidget(hash);
    firstRow->addWidget(new AppSvgWidget(QStringLiteral("assets/svg/sort.svg"), AppSvgWidget::Options{12, 12}));
    firstRow->addStretch(1);
    cells->addWidget(first, 10);
  } else {
    cell(index, gatewayStyle, 10, 1);
  }
  cell(date, dateStyle, 20, 2);
  // The transaction id wraps onto a third line rather than being cut.
  cell(gateway, gatewayStyle, 25, 3);
  cell(status, gatewayStyle, 20, 2);
  cell(amount, amountStyle, 20, 1);
  cells->addStretch(5);
  return row;
}

QFrame* WithdrawView::_buildEmptyStateCard() { return buildNoPurchasesCard(); }

void WithdrawView::showState() {
  showLoading(controller_->isLoading());
  otpSection_->setVisible(controller_->isOtpSent());
}

// Before the first successful load the amounts are empty texts, so a card shows just "$".
void WithdrawView::showBalances() {
  pendingAmount_->setText(QStringLiteral("$") + controller_->pendingCashback());
  availableAmount_->setText(QStringLiteral("$") + controller_->availableCashback());
}

void WithdrawView::showTable() {
  // Taking an item from a layout hands it over but leaves its widget alive, so both are deleted;
  // the loop ends when takeAt returns null.
  while (QLayoutItem* item = tableRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  shownNumbers_.clear();
  const AppTheme& t = appTheme();
  const QList<AppCashbackWithdrawal>& all = history_->withdrawals();
  const bool any = !all.isEmpty();
  // A failed load is told as such, never as a user without payouts.
  const std::optional<QString> failure = history_->loadFailure();
  // The failure view does not depend on the list: after a failed reload it can stand together with
  // rows loaded earlier. The empty card needs both no rows and no failure.
  failed_->setVisible(failure.has_value());
  if (failure) failed_->setMessage(*failure);
  table_->setVisible(any);
  emptyCard_->setVisible(!any && !failure);
  const int page = controller_->currentPage(), size = controller_->pageSize();
  // Set before the early return below, so the pager also learns of a list that became empty.
  pager_->setState(page, size, int(all.size()));
  if (!any) return;
  TextStyle bold = AppTextStyles::style14600Sans();
  tableRows_->addWidget(buildRow(QStringLiteral("AMOUNT"), bold, t.cashbackTableHeader, QStringLiteral("DATE"), bold,
                                 QStringLiteral("GATEWAY"), bold, QStringLiteral("#"), QStringLiteral("Status"), true));
  const TextStyle style = _dataRowTextStyle();
  // The range is half open: the row at "to" belongs to the next page.
  const auto [from, to] = HistoryAndPayoutController::pageRange(page, size, int(all.size()));
  for (int i = from; i < to; ++i) {
    const AppCashbackWithdrawal& w = all[i];
    const int position = i - from;
    // Numbers run on across pages: on page 2 (the third) with 10 rows each, position 3 gives 3 +
    // 20 + 1 = 24. The 64-bit product keeps a large page number from overflowing.
    const QString number = QString::number(position + qint64(page) * size + 1);
    shownNumbers_ << number;
    // Shading goes by the position on the page, so each page starts with the odd colour. The line
    // break puts the transaction id under "Paypal".
    tableRows_->addWidget(buildRow(QStringLiteral("$") + w.amount, style,
                                   position % 2 == 0 ? t.cashbackRowOdd : t.cashbackRowEven, formatDate(w.date, number),
                                   style, QStringLiteral("Paypal\n") + w.transactionId, style, number, w.statusName));
  }
  // Must come after the last row is added, as it measures them all.
  alignColumns();
}

// Every row is a layout of its own: the columns line up, and keep what must be read whole (a
// date, a state, the header's words), when each column is as wide in every row as its widest
// cell needs. A transaction id may wrap; the column keeps only "Paypal" whole.
void WithdrawView::alignColumns() {
  QList<QList<ElidedText*>> rows;
  for (int i = 0; i < tableRows_->count(); ++i) {
    // The direct children come in the order they were added, which is the column order; deeper
    // widgets, such as those in the header's first cell, are left out.
    QWidget* row = tableRows_->itemAt(i)->widget();
    if (row) rows << row->findChildren<ElidedText*>(QString(), Qt::FindDirectChildrenOnly);
  }
  if (rows.isEmpty()) return;
  // The header's first cell is the "#" with its sort icon, not a text cell.
  const bool headerHasIndex = rows.first().size() == rows.value(1).size();
  QHash<int, int> widest;
  for (int r = 0; r < rows.size(); ++r) {
    const int shift = r == 0 && !headerHasIndex ? 1 : 0;
    for (int c = 0; c < rows[r].size(); ++c) {
      ElidedText* cell = rows[r][c];
      const int column = c + shift;
      // A header cell asks for its full text and a data cell for its smallest readable width.
      // Column 2 would otherwise be forced as wide as a long transaction id, so only "Paypal" and
      // 2 pixels to spare are counted.
      const int need = r == 0        ? cell->sizeHint().width()
                       : column == 2 ? QFontMetrics(cell->textFont()).horizontalAdvance(QStringLiteral("Paypal")) + 2
                                     : cell->minimumSizeHint().width();
      // A column not met before starts at 0. If "DATE" needs 40 pixels and the widest date 80,
      // column 1 ends at 80.
      widest[column] = std::max(widest.value(column), need);
    }
  }
  // A second pass is needed because a column's width is known only once every row was measured.
  // The minimum is a floor: the stretch shares still divide the space beyond it.
  for (int r = 0; r < rows.size(); ++r) {
    const int shift = r == 0 && !headerHasIndex ? 1 : 0;
    for (int c = 0; c < rows[r].size(); ++c) rows[r][c]->setMinimumWidth(widest.value(c + shift));
  }
}

void WithdrawView::layoutWidths() {
  // A third of the page, but no less than 140: a width of 900 gives 300, while 360 would give 120
  // and is raised to 140.
  const int third = std::max(140, width() / 3);
  pendingCard_->setFixedWidth(third);
  availableCard_->setFixedWidth(third);
  // About 35 percent of the page with a floor of 120, so a width of 300 gives 120 instead of 105.
  submit_->setFixedWidth(std::max(120, int(width() * 0.35)));
}

// The table is rebuilt besides the new widths, since the rows' text style depends on the size and
// is fixed when a row is built.
void WithdrawView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutWidths();
  showTable();
}

// One style sheet on the page reaches the parts through their object names, so renaming one of
// them takes its colours away. %3 and %4 are used twice, and arg fills in each place.
void WithdrawView::applyTheme() {
  const AppTheme& t = appTheme();
  setStyleSheet(QStringLiteral("#withdrawBody { background: %1; } #withdrawBody QLabel { color: %2; }"
                               "#withdrawBalanceCard { background: %3; border: 1px solid %4; border-radius: 10px; }"
                               "#withdrawBalanceCard QLabel { background: transparent; border: none; }"
                               "#withdrawNote { background: %5; border-radius: 6px; padding: 10px; }"
                               "#payoutsTable { border: 1px solid %4; border-radius: 8px; background: %3; }")
                    .arg(AppTheme::css(t.pageBackground), AppTheme::css(t.textColor), AppTheme::css(t.cashbackCard),
                         AppTheme::css(t.cashbackCardBorder), AppTheme::css(t.cashbackNote)));
  // A label's own style sheet wins over the page's general QLabel colour, which is why the two
  // amounts keep their own colours.
  pendingAmount_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(t.cashbackPending)));
  availableAmount_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(t.cashbackAvailable)));
  resend_->setColors(t.cashbackResend, t.onCashbackResend);
}

// isHidden tells the widget's own state, so the answer also holds while the page itself is not on
// screen, where isVisible would be false.
bool WithdrawView::showsOtpSection() const { return !otpSection_->isHidden(); }
bool WithdrawView::showsEmptyState() const { return !emptyCard_->isHidden(); }
QStringList WithdrawView::shownRowNumbers() const { return shownNumbers_; }
QStringList WithdrawView::balanceTexts() const { return {pendingAmount_->text(), availableAmount_->text()}; }
