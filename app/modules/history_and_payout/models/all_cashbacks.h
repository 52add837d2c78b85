// One cashback purchase of the history & payout reply.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

struct AllCashback {
  QString id;
  QString commissionId;
  QString advertiserName;
  QString amount;  // without currency sign
  QString status;  // "0", "1" (pending) or "2" (approved)
  QString cashbackType;
  QString purchaseDate;                // as sent; the page formats it
  std::optional<QDateTime> updatedOn;  // none when it does not parse

  // Missing members give ""; a member that is not a text fails the record.
  static AllCashback fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
