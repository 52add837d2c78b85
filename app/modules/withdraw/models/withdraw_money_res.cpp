/*
 * Turns the cashback balance reply into nested records and back. The outer record reads the status
 * and hands the response object on, which in turn hands its list of purchases to the purchase
 * record. Missing members fall back to defaults on the way in, while a member of the wrong type
 * fails the reading. The writers put out every field, so a default that stood for a missing member
 * appears as a real value.
 */
#include "app/modules/withdraw/models/withdraw_money_res.h"

#include <QJsonArray>

#include "app/data/models/json_read.h"

namespace {
// The record and key names go along so that a failed read can be traced to its member.
QString text(const QJsonObject& o, const char* record, const char* key) {
  return json_read::optionalString(o, record, key).value_or(QString());
}
}  // namespace

// The amount, the dates and the ids stay texts as received; nothing is parsed or checked beyond
// being a text.
MyPurchases MyPurchases::fromJson(const QJsonObject& json) {
  constexpr const char* r = "MyPurchases";
  MyPurchases p;
  p.id = text(json, r, "id");
  p.commissionId = text(json, r, "commission_id");
  p.advertiserName = text(json, r, "advertiser_name");
  p.amount = text(json, r, "amount");
  p.status = text(json, r, "status");
  p.cashbackType = text(json, r, "cashback_type");
  p.purchaseDate = text(json, r, "purchase_date");
  p.updatedOn = text(json, r, "updated_on");
  return p;
}

QJsonObject MyPurchases::toJson() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("commission_id"), commissionId},
          {QStringLiteral("advertiser_name"), advertiserName},
          {QStringLiteral("amount"), amount},
          {QStringLiteral("status"), status},
          {QStringLiteral("cashback_type"), cashbackType},
          {QStringLiteral("purchase_date"), purchaseDate},
          {QStringLiteral("updated_on"), updatedOn}};
}

WithdrawMoneyResponse WithdrawMoneyResponse::fromJson(const QJsonObject& json) {
  constexpr const char* r = "WithdrawMoneyResponse";
  WithdrawMoneyResponse w;
  w.minimumEligibilityAmountToWithdraw = text(json, r, "minimum_eligibility_amount_to_withdraw");
  const QJsonValue purchases = json.value(QStringLiteral("my_purchases"));
  // An absent list leaves myPurchases empty, whereas another type fails the whole reply, balances
  // included.
  if (!json_read::absent(purchases)) {
    if (!purchases.isArray()) json_read::fail(r, "my_purchases", "is not a list");
    w.myPurchases = json_read::listOf<MyPurchases>(purchases.toArray(), r);
  }
  // A balance that is missing reads as 0, so it cannot be told from a real balance of zero.
  w.pendingCashbackValue = json_read::optionalInteger(json, r, "pending_cashback_value").value_or(0);
  w.availableCashbackValue = json_read::optionalInteger(json, r, "available_cashback_value").value_or(0);
  w.allTimeCashbackValue = json_read::optionalInteger(json, r, "all_time_cashback_value").value_or(0);
  return w;
}

QJsonObject WithdrawMoneyResponse::toJson() const {
  QJsonArray purchases;
  for (const MyPurchases& p : myPurchases) purchases.append(p.toJson());
  return {{QStringLiteral("minimum_eligibility_amount_to_withdraw"), minimumEligibilityAmountToWithdraw},
          {QStringLiteral("my_purchases"), purchases},
          {QStringLiteral("pending_cashback_value"), pendingCashbackValue},
          {QStringLiteral("available_cashback_value"), availableCashbackValue},
          {QStringLiteral("all_time_cashback_value"), allTimeCashbackValue}};
}

WithdrawMoneyRes WithdrawMoneyRes::fromJson(const QJsonObject& json) {
  constexpr const char* r = "WithdrawMoneyRes";
  WithdrawMoneyRes res;
  res.status = json_read::optionalBool(json, r, "status").value_or(false);
  const QJsonValue response = json.value(QStringLiteral("response"));
  if (json_read::absent(response)) {
    // Reading an empty object gives the same defaults as a response without members, so callers
    // can use the response without a check for its presence.
    res.response = WithdrawMoneyResponse::fromJson({});
  } else {
    if (!response.isObject()) json_read::fail(r, "response", "is not an object");
    res.response = WithdrawMoneyResponse::fromJson(response.toObject());
  }
  return res;
}

QJsonObject WithdrawMoneyRes::toJson() const {
  // The response is written as an object even when the reply had none.
  return {{QStringLiteral("status"), status}, {QStringLiteral("response"), response.toJson()}};
}
