// The reply of the cashback balance request: the three balances and the purchases behind them.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One purchase that earns cashback.
struct MyPurchases {
  QString id;
  QString commissionId;
  QString advertiserName;
  QString amount;
  QString status;
  QString cashbackType;
  QString purchaseDate;
  QString updatedOn;

  // A missing member gives ""; a member that is not a text fails the record.
  static MyPurchases fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct WithdrawMoneyResponse {
  QString minimumEligibilityAmountToWithdraw;
  QList<MyPurchases> myPurchases;
  qint64 pendingCashbackValue = 0;
  qint64 availableCashbackValue = 0;
  qint64 allTimeCashbackValue = 0;

  // Missing members take their defaults; a fraction or a text where a whole number belongs fails it.
  static WithdrawMoneyResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct WithdrawMoneyRes {
  bool status = false;
  WithdrawMoneyResponse response;

  static WithdrawMoneyRes fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
