// The "Withdraw Money" page: the pending and available cashback, the form that asks for a PayPal
// payout (amount, receiver, then the one-time code) and the paged table of past payouts.
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include "app/ui/components/scroll_page.h"
#include "app/utils/app_texts_styles.h"

class AppButton;
class CashbackPager;
class CommonButton;
class HistoryAndPayoutController;
class LoadFailedView;
class PaymentTextField;
class QFrame;
class QLabel;
class QVBoxLayout;
class WithdrawController;

class WithdrawView : public ScrollPage {
  Q_OBJECT
 public:
  WithdrawView(WithdrawController* controller, HistoryAndPayoutController* history, QWidget* parent = nullptr);

  // One row of the payouts table (the header too): number, date, gateway, state and amount in
  // 10, 20, 25, 20 and 20 % of the row.
  static QWidget* buildRow(const QString& amount, const TextStyle& amountStyle, const QColor& rowColor,
                           const QString& date, const TextStyle& dateStyle, const QString& gateway,
                           const TextStyle& gatewayStyle, const QString& index, const QString& status,
                           bool header = false);
  // "dd-MMM-yyyy", or the text as it came when it is no date.
  static QString formatDate(const QString& date, const QString& index);

  // The buttons' handlers.
  void submit();
  void resend();

  PaymentTextField* amountField() const { return amount_; }
  PaymentTextField* receiverField() const { return receiver_; }
  PaymentTextField* otpField() const { return otp_; }
  CommonButton* resendButton() const { return resend_; }
  AppButton* submitButton() const { return submit_; }
  CashbackPager* pager() const { return pager_; }
  bool showsOtpSection() const;
  bool showsEmptyState() const;
  // The failed load of the payouts, with its retry, in place of the table or the empty state.
  LoadFailedView* failedView() const { return failed_; }
  // The numbers of the payout rows shown now, top to bottom.
  QStringList shownRowNumbers() const;
  // The balance texts as shown: pending, available.
  QStringList balanceTexts() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QFrame* _buildEmptyStateCard();
  static TextStyle _dataRowTextStyle();
  void showState();
  void showBalances();
  void showTable();
  void alignColumns();
  void layoutWidths();
  void applyTheme();

  WithdrawController* controller_;
  HistoryAndPayoutController* history_;
  QFrame* pendingCard_{};
  QFrame* availableCard_{};
  QLabel* pendingAmount_{};
  QLabel* availableAmount_{};
  PaymentTextField* amount_{};
  PaymentTextField* receiver_{};
  PaymentTextField* otp_{};
  QWidget* otpSection_{};
  CommonButton* resend_{};
  AppButton* submit_{};
  QWidget* table_{};
  QVBoxLayout* tableRows_{};
  QFrame* emptyCard_{};
  LoadFailedView* failed_{};
  CashbackPager* pager_{};
  QStringList shownNumbers_;
};
