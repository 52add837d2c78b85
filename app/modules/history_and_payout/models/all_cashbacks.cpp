/*
 * Converts one purchase between JSON and its record. Members are kept as the texts that were sent,
 * except the update time, which is parsed into a date-time.
 */
#include "app/modules/history_and_payout/models/all_cashbacks.h"

#include "app/data/models/json_read.h"
#include "app/modules/history_and_payout/models/cashback_dates.h"

namespace {
QString text(const QJsonObject& o, const char* key) {
  return json_read::optionalString(o, "AllCashback", key).value_or(QString());
}
}  // namespace

AllCashback AllCashback::fromJson(const QJsonObject& json) {
  AllCashback c;
  c.id = text(json, "id");
  c.commissionId = text(json, "commission_id");
  c.advertiserName = text(json, "advertiser_name");
  c.amount = text(json, "amount");
  c.status = text(json, "status");
  c.cashbackType = text(json, "cashback_type");
  c.purchaseDate = text(json, "purchase_date");
  // A missing member arrives as "", which does not parse, so the field stays empty and the record
  // is still accepted.
  c.updatedOn = CashbackDates::parse(text(json, "updated_on"));
  return c;
}

// Not an exact copy of the input: "2025-01-05 10:00:00" is written as "2025-01-05T10:00:00.000",
// and an update time that did not parse becomes null.
QJsonObject AllCashback::toJson() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("commission_id"), commissionId},
          {QStringLiteral("advertiser_name"), advertiserName},
          {QStringLiteral("amount"), amount},
          {QStringLiteral("status"), status},
          {QStringLiteral("cashback_type"), cashbackType},
          {QStringLiteral("purchase_date"), purchaseDate},
          {QStringLiteral("updated_on"),
           updatedOn ? QJsonValue(updatedOn->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null)}};
}
