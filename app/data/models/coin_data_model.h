// The coins dashboard record (the `data` of "app/get_coins_data") and its two kinds of rows.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One coin transaction.
struct CoinsHistory {
  QString store;                // the text of the first link of the reply's `store` HTML, else that text as it stands
  QString url;                  // the first link's href ("" without one)
  std::optional<qint64> coins;  // none when the reply's text is not a number
  std::optional<QString> status;
  std::optional<QDateTime> date;

  // Throws std::invalid_argument when `store`, `coins` or `status` is not a text or the date
  // does not parse.
  static CoinsHistory fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

// One referred friend.
struct ReferralHistory {
  QString email;
  QString referredUserId;
  std::optional<qint64> coins;
  std::optional<QString> status;
  std::optional<QDateTime> date;

  static ReferralHistory fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct CoinDataModel {
  QList<ReferralHistory> referralHistory;
  QList<CoinsHistory> coinsHistory;
  std::optional<qint64> approved;
  std::optional<qint64> availableCoins;
  std::optional<qint64> redeemed;
  std::optional<qint64> redeemable;
  std::optional<qint64> joiningBonus;  // kept, shown nowhere

  // Throws std::invalid_argument when a counter is present but not a JSON integer, or a row does
  // not decode: the record is taken whole or not at all.
  static CoinDataModel fromJson(const QJsonObject& json);
  // The counters and the coin transactions (the referral rows are not written).
  QJsonObject toJson() const;
};
