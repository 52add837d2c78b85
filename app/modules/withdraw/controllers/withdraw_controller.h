// The cashback side of the rewards: the user's three cashback balances and the two-step payout to
// a PayPal receiver (a request that makes the backend mail a one-time code, then the same request
// with that code). It also holds the withdraw form's fields, their focus, the one-time-code stage
// and the paging of the withdraw screen's payouts table. The withdraw screen, the history & payout
// page and the deals page each register it through their binding; it lives with that route.
#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class WithdrawController : public reactive::Controller {
  Q_OBJECT
 public:
  enum class Field { amount, receiver, otp };
  Q_ENUM(Field)

  // The focus of one form field: asking for it tells the view, which moves the keyboard focus.
  class FocusNode {
   public:
    FocusNode(WithdrawController* owner, Field field) : owner_(owner), field_(field) {}
    void requestFocus() const;
    Field field() const { return field_; }

   private:
    WithdrawController* owner_;
    Field field_;
  };

  // A failed form check: the message shown and the field that takes the focus.
  struct FormProblem {
    QString message;
    Field focus;
  };

  // The texts of the amount, receiver and one-time-code fields (the fields bind to them).
  reactive::Rx<QString> amountController;
  reactive::Rx<QString> receiverController;
  reactive::Rx<QString> otpController;
  // The one-time-code stage is shown.
  reactive::Rx<bool> isOtpSent{false};
  const FocusNode amountFocus{this, Field::amount};
  const FocusNode receiverFocus{this, Field::receiver};
  const FocusNode otpFocus{this, Field::otp};
  // Whole amounts as decimal text without a currency sign; "" until the first successful load,
  // kept when a later load fails.
  reactive::Rx<QString> pendingCashback;
  reactive::Rx<QString> availableCashback;
  reactive::Rx<QString> allTimeCashback;
  // A balance load is running.
  reactive::Rx<bool> isLoading{false};
  // The page of the withdraw screen's payouts table (0 = first) and its rows per page.
  reactive::Rx<int> currentPage{0};
  reactive::Rx<int> pageSize{10};

  // How many renewed tokens in a row one call follows before it takes the reply as it is.
  static constexpr int kMaxTokenRenewals = 5;
  // The smallest payout, in whole dollars.
  static constexpr int kMinimumWithdrawal = 10;

  // Empties the form and loads the balances, without waiting.
  void onInit() override;
  // Empties the three fields and returns to the form stage.
  QCoro::Task<> clearValues();
  // Loads the three balances; failures are logged, a refusal's message shown. Of loads that
  // overlap (the deals page asks too when it registers the controller), only the one started last
  // sets the balances or tells its refusal.
  QCoro::Task<> getWithdrawData();
  // Sends the payout request for the form's receiver and amount; a granted one opens the code
  // stage. The caller has shown the loading overlay; this hides it.
  QCoro::Task<> withdrawRequest();
  // Sends the payout request with the one-time code; a successful one leaves for the shell. The
  // caller has shown the loading overlay; this hides it.
  QCoro::Task<> withdrawOtpSubmit(QString otp);

  // The first check the form fails before a payout request (minimum amount, receiver present,
  // receiver address), or nothing.
  std::optional<FormProblem> checkForm() const;
  // Runs checkForm; a failure shows its message, hides the loading overlay and moves the focus.
  bool validateForm();

  static bool isAcceptedAmount(const QString& amount);
  static bool isAcceptedReceiver(const QString& receiver);

 signals:
  void focusRequested(WithdrawController::Field field);

 private:
  QCoro::Task<> _initApiCall();
  // One payout request for the form's receiver and amount, with the one-time code when given.
  QCoro::Task<QJsonValue> postPayout(std::optional<QString> otp);

  LatestRequest balanceLoads_;
};
