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
  reactive::Rx<qint64> availableCoins{0};
  reactive::Rx<QString> copyLabel{QStringLiteral("Copy")};
  reactive::Rx<QString> sendLabel{QStringLiteral("Send Email")};
  reactive::Rx<QString> referralLink;
  // The text of the read-only link fields (the same link).
  reactive::Rx<QString> referralLinkController;

  // Loads the dashboard and the available coins without waiting.
  void onInit() override;
  QCoro::Task<> fetchCoinData();
  QCoro::Task<> getCoins();
  QCoro::Task<> fetchReferralLink();
  QCoro::Task<> sendMail(QString email);
  // "Copied!" for two seconds (the caller has put the link on the clipboard).
  void copyToClipboard();
};
