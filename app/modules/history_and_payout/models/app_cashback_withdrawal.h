// One payout of the history & payout reply.
#pragma once

#include <QJsonObject>
#include <QString>

struct AppCashbackWithdrawal {
  QString date;
  QString amount;
  QString transactionId;
  QString receiverId;
  QString status;
  QString statusName;

  // Missing members give ""; a member that is not a text fails the record.
  static AppCashbackWithdrawal fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
