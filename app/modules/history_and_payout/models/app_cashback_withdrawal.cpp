/*
 * Converts one payout between JSON and its record, with all values kept as texts, so amounts and
 * dates are neither checked nor reformatted here.
 */
#include "app/modules/history_and_payout/models/app_cashback_withdrawal.h"

#include "app/data/models/json_read.h"

namespace {
QString text(const QJsonObject& o, const char* key) {
  return json_read::optionalString(o, "AppCashbackWithdrawal", key).value_or(QString());
}
}  // namespace

// Used for the items of the payout list and for the single payout in the withdrawal history, so a
// stricter rule here affects both.
AppCashbackWithdrawal AppCashbackWithdrawal::fromJson(const QJsonObject& json) {
  AppCashbackWithdrawal w;
  w.date = text(json, "date");
  w.amount = text(json, "amount");
  w.transactionId = text(json, "transaction_id");
  w.receiverId = text(json, "receiver_id");
  w.status = text(json, "status");
  w.statusName = text(json, "status_name");
  return w;
}

QJsonObject AppCashbackWithdrawal::toJson() const {
  return {{QStringLiteral("date"), date},
          {QStringLiteral("amount"), amount},
          {QStringLiteral("transaction_id"), transactionId},
          {QStringLiteral("receiver_id"), receiverId},
          {QStringLiteral("status"), status},
          {QStringLiteral("status_name"), statusName}};
}
