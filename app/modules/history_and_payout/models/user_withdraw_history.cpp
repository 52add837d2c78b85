/*
 * Reads and writes the single payout stored under the key "1"; without that key the payout stays
 * unset, while a value of another type fails the surrounding reply too.
 */
#include "app/modules/history_and_payout/models/user_withdraw_history.h"

#include "app/data/models/json_read.h"

UserWithdrawalHistory UserWithdrawalHistory::fromJson(const QJsonObject& json) {
  UserWithdrawalHistory h;
  const QJsonValue first = json.value(QStringLiteral("1"));
  if (!json_read::absent(first)) {
    if (!first.isObject()) json_read::fail("UserWithdrawalHistory", "1", "is not an object");
    h.withdrawal = AppCashbackWithdrawal::fromJson(first.toObject());
  }
  return h;
}

QJsonObject UserWithdrawalHistory::toJson() const {
  return {{QStringLiteral("1"), withdrawal ? QJsonValue(withdrawal->toJson()) : QJsonValue(QJsonValue::Null)}};
}
