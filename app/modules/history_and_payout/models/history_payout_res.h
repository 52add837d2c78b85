// The reply of the cashback history request: the purchases, the payouts and the totals.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/modules/history_and_payout/models/all_cashbacks.h"
#include "app/modules/history_and_payout/models/app_cashback_withdrawal.h"
#include "app/modules/history_and_payout/models/user_withdraw_history.h"

namespace history_payout {

// The inner record of the reply (other replies have inner records of the same name, hence the
// namespace).
struct Response {
  std::optional<UserWithdrawalHistory> userWithdrawalHistory;  // only when the member is an object
  qint64 totalWithdrawal = 0;
  QList<AllCashback> allCashback;
  QMap<QString, QStringList> userCashbackDetails;  // required
  QList<AppCashbackWithdrawal> appCashbackWithdrawal;

  // A missing `user_cashback_details`, or a member of another JSON type than its field's, fails it.
  static Response fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // The five values in field order, each followed by ", ".
  QString toString() const;
};

}  // namespace history_payout

struct HistoryPayoutRes {
  bool status = false;
  std::optional<history_payout::Response> response;

  static HistoryPayoutRes fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
