/*
 * Converts the payout reply between JSON and its records, and into one line of text for the log.
 * The outer record reads the nested one only when the reply has it.
 */
#include "app/modules/withdraw/models/request_payout_res.h"

#include "app/data/models/json_read.h"

namespace {
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

// A missing is_otp counts as false.
PayoutResponse PayoutResponse::fromJson(const QJsonObject& json) {
  PayoutResponse p;
  p.isOtp = json_read::optionalBool(json, "PayoutResponse", "is_otp").value_or(false);
  return p;
}

QJsonObject PayoutResponse::toJson() const { return {{QStringLiteral("is_otp"), isOtp}}; }

// The trailing separator is part of the text, and the outer record adds its own after it.
QString PayoutResponse::toString() const { return flag(isOtp) + QStringLiteral(", "); }

RequestPayoutRes RequestPayoutRes::fromJson(const QJsonObject& json) {
  constexpr const char* r = "RequestPayoutRes";
  RequestPayoutRes res;
  res.status = json_read::optionalBool(json, r, "status").value_or(false);
  const QJsonValue response = json.value(QStringLiteral("response"));
  // An absent response leaves the optional empty, which stays distinct from a response whose
  // is_otp is false; toJson writes it back as null.
  if (!json_read::absent(response)) {
    if (!response.isObject()) json_read::fail(r, "response", "is not an object");
    res.response = PayoutResponse::fromJson(response.toObject());
  }
  res.message = json_read::optionalString(json, r, "message").value_or(QString());
  return res;
}

QJsonObject RequestPayoutRes::toJson() const {
  return {{QStringLiteral("status"), status},
          {QStringLiteral("response"), response ? QJsonValue(response->toJson()) : QJsonValue(QJsonValue::Null)},
          {QStringLiteral("message"), message}};
}

QString RequestPayoutRes::toString() const {
  // With status true and message "ok", an empty response gives "true, null, ok, ", and one with
  // isOtp true gives "true, true, , ok, ".
  return flag(status) + QStringLiteral(", ") + (response ? response->toString() : QStringLiteral("null")) +
         QStringLiteral(", ") + message + QStringLiteral(", ");
}
