// The coins dashboard record (the `data` of "app/get_coins_data").
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

struct CoinDataModel {
  // The history rows as they came; the dashboard reads them.
  QJsonArray referralHistory;
  QJsonArray coinsHistory;
  std::optional<qint64> approved;
  std::optional<qint64> availableCoins;
  std::optional<qint64> redeemed;
  std::optional<qint64> redeemable;
  std::optional<qint64> joiningBonus;

  // Throws std::invalid_argument when a counter is present but not a JSON integer.
  static CoinDataModel fromJson(const QJsonObject& json);
};
