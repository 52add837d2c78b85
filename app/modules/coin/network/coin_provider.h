// The backend calls of the coins programme. Each goes through the shared client, so a signed-in
// user's requests carry the session and the expiry rule applies.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "app/data/models/coin_data_model.h"

class CoinProvider {
 public:
  // The dashboard record; nothing when the reply has no `data` (a warning is logged). A reply
  // that is no JSON object fails.
  static QCoro::Task<std::optional<CoinDataModel>> getCoinData();
  // The reply when its `success` is true, else nothing.
  static QCoro::Task<std::optional<QJsonObject>> getAvailableCoins();
  // The referral link when the reply's `status` is true, else nothing.
  static QCoro::Task<std::optional<QString>> getReferralLink();
  // The operations below tell the user the outcome in an information toast (the server's
  // message, else a fixed text) and never fail. Each gives whether the server granted it, with
  // the text it toasted.
  struct Outcome {
    bool granted = false;
    QString message;
  };
  // Redeems the user's redeemable coins.
  static QCoro::Task<Outcome> redeemCoins();
  // Invites `email`.
  static QCoro::Task<Outcome> sendMail(QString email);
  // Asks the server to mail the referred friend a one-time code.
  static QCoro::Task<Outcome> sendVerificationMail(QString referredUserId);
  // Checks the code the friend received.
  static QCoro::Task<Outcome> sendOtp(QString referredUserId, QString otp);
  // Reports a visit of `merchant`'s store (its link `redirectUrl` as the deal gave it), then
  // refreshes the coin balance and reloads the coins dashboard. Failures are logged. Never fails.
  static QCoro::Task<> storeExitClicks(QString merchant, QString redirectUrl);
};
