// The coins dashboard and referrals: the dashboard record, the available coins and the referral
// link. One instance is shared by the shell's drawer, the coins page and the referral dialog.
#pragma once

#include <QCoroTask>

#include "app/data/models/coin_data_model.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class CoinsHistoryController : public reactive::Controller {
  Q_OBJECT
 public:
  reactive::Rx<CoinDataModel> coinData;
  reactive::Rx<bool> isLoading{false};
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
  QCoro::Task<> getCoins();
  QCoro::Task<> fetchReferralLink();
  // "Sending..." on the send buttons while the invitation runs.
  QCoro::Task<> sendMail(QString email);
  // Asks for a one-time code for the referred friend.
  QCoro::Task<> sendVerificationMail(QString referredUserId);
  // Checks the friend's code, then reloads the dashboard without waiting.
  QCoro::Task<> sendOtp(QString referredUserId, QString otp);
  // Redeems the coins; the dashboard and the balance are not reloaded.
  QCoro::Task<> redeemNow();
  // "Copied!" for two seconds (the caller has put the link on the clipboard).
  void copyToClipboard();

 private:
  int coinDataRun_ = 0;  // the latest dashboard load
};
