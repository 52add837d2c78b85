// The coins dashboard and referrals: the dashboard record, the available coins and the referral
// link. One instance is shared by the shell's drawer, the coins page and the referral dialog.
#pragma once

#include <QCoroTask>

#include "app/data/models/coin_data_model.h"
#include "app/modules/coin/network/coin_provider.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class CoinsHistoryController : public reactive::Controller {
  Q_OBJECT
 public:
  reactive::Rx<CoinDataModel> coinData;
  reactive::Rx<bool> isLoading{false};
  // True while no dashboard record could be loaded yet because the last load failed: the
  // dashboard then says so and offers to retry, instead of showing empty counters.
  reactive::Rx<bool> loadFailed{false};
  // True while a redeem runs; the dashboard's button ignores taps meanwhile.
  reactive::Rx<bool> isRedeeming{false};
  reactive::Rx<qint64> availableCoins{0};
  reactive::Rx<QString> copyLabel{QStringLiteral("Copy")};
  reactive::Rx<QString> sendLabel{QStringLiteral("Send Email")};
  reactive::Rx<QString> referralLink;
  // The text of the read-only link fields (the same link).
  reactive::Rx<QString> referralLinkController;

  // Loads the dashboard and the available coins without waiting.
  void onInit() override;
  // Loads the dashboard record. Of loads that overlap, the one asked last stands: an earlier one
  // that answers later changes nothing.
  QCoro::Task<> fetchCoinData();
  // Loads the available coins; of loads that overlap, the one asked last stands too.
  QCoro::Task<> getCoins();
  QCoro::Task<> fetchReferralLink();
  // "Sending..." on the send buttons while the invitation runs; a second one asked meanwhile is
  // not sent. An invitation that went out reloads the dashboard (the friend joins the table).
  QCoro::Task<> sendMail(QString email);
  // Asks for a one-time code for the referred friend; true when the server sent one.
  QCoro::Task<bool> sendVerificationMail(QString referredUserId);
  // Checks the friend's code, then reloads the dashboard without waiting; a code that passed
  // also reloads the balances. Gives the outcome the user was told.
  QCoro::Task<CoinProvider::Outcome> sendOtp(QString referredUserId, QString otp);
  // Redeems the coins; a redeem that went through reloads the dashboard and the balances.
  QCoro::Task<> redeemNow();
  // "Copied!" for two seconds (the caller has put the link on the clipboard).
  void copyToClipboard();

 private:
  // The dashboard, this controller's balance and the shell's coin badge, loaded again in the
  // background after an action that changed them.
  void reloadAfterChange();

  LatestRequest coinDataLoads_;
  LatestRequest balanceLoads_;
  bool hasRecord_ = false;  // a load has answered
  bool sending_ = false;    // an invitation is on its way
};
