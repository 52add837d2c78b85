// The reply of the payout request (with or without the one-time code).
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

struct PayoutResponse {
  bool isOtp = false;

  static PayoutResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // "isOtp, " (for the log).
  QString toString() const;
};

struct RequestPayoutRes {
  bool status = false;
  std::optional<PayoutResponse> response;
  QString message;

  // A member of another JSON type than its field's fails the record.
  static RequestPayoutRes fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // The values in field order, each followed by ", " (for the log).
  QString toString() const;
};
