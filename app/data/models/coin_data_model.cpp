#include "app/data/models/coin_data_model.h"

#include <cmath>
#include <stdexcept>

namespace {
std::optional<qint64> counter(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  const double d = v.toDouble();
  if (!v.isDouble() || std::floor(d) != d)
    throw std::invalid_argument(std::string("\"") + key + "\" is not an integer");
  return qint64(d);
}
}  // namespace

CoinDataModel CoinDataModel::fromJson(const QJsonObject& json) {
  CoinDataModel m;
  m.referralHistory = json.value(QStringLiteral("referral_history")).toArray();
  m.coinsHistory = json.value(QStringLiteral("coins_history")).toArray();
  m.approved = counter(json, "approved");
  m.availableCoins = counter(json, "available_coins");
  m.redeemed = counter(json, "redeemed");
  m.redeemable = counter(json, "redeemable");
  m.joiningBonus = counter(json, "joining_bonus");
  return m;
}
