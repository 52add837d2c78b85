// The withdrawal history member of the history & payout reply: the payout under the key "1".
#pragma once

#include <QJsonObject>
#include <optional>

#include "app/modules/history_and_payout/models/app_cashback_withdrawal.h"

struct UserWithdrawalHistory {
  std::optional<AppCashbackWithdrawal> withdrawal;

  static UserWithdrawalHistory fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
