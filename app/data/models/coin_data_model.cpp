/*
 * Decodes the coins dashboard JSON into a CoinDataModel and writes it back.
 * CoinDataModel::fromJson reads the two row lists through the rows template, which hands each item
 * to the row type's own fromJson, and then the counters. A value of the wrong type ends in fail,
 * and its std::invalid_argument leaves through all the levels, so a half-filled record is not
 * returned. On the way out, orNull and dateText turn a missing value into JSON null.
 */
#include "app/data/models/coin_data_model.h"

#include <QJsonArray>
#include <cmath>
#include <stdexcept>

#include "app/data/models/json_number.h"
#include "platform/html/dom.h"

namespace {
[[noreturn]] void fail(const char* key, const char* what) {
  throw std::invalid_argument(std::string("\"") + key + "\" " + what);
}

std::optional<qint64> counter(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  const double d = v.toDouble();
  // The two messages split the cases: 12.5 stops here as not an integer, while 1e300 has no
  // fraction, passes, and fails below as out of range.
  if (!v.isDouble() || !std::isfinite(d) || std::floor(d) != d) fail(key, "is not an integer");
  const auto n = jsonWholeNumber(v);
  if (!n) fail(key, "is out of range");
  return *n;
}

// A text value; `fallback` when the key is absent or null.
std::optional<QString> text(const QJsonObject& json, const char* key, std::optional<QString> fallback) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return fallback;
  if (!v.isString()) fail(key, "is not a text");
  return v.toString();
}

// The `coins` text as a decimal number ("0" when absent); none when it is not one.
std::optional<qint64> coinsOf(const QJsonObject& json) {
  // The fallback holds a value, so text cannot return an empty optional and the dereference is
  // valid. A missing key thus counts as 0 coins, while "abc" or "12.5" gives none; a JSON number
  // in place of a text throws.
  const QString t = *text(json, "coins", QStringLiteral("0"));
  bool ok = false;
  const qint64 n = t.trimmed().toLongLong(&ok, 10);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<QDateTime> dateOf(const QJsonObject& json) {
  const auto t = text(json, "date", std::nullopt);
  if (!t) return std::nullopt;
  QDateTime at = QDateTime::fromString(t->trimmed(), Qt::ISODateWithMs);
  // The second form is tried only when the first does not parse. Unlike coins, a date that is
  // present but unreadable throws instead of becoming none.
  if (!at.isValid()) at = QDateTime::fromString(t->trimmed(), Qt::ISODate);
  if (!at.isValid()) fail("date", "is not a date");
  return at;
}

// Only the calendar day is written: a date of 2024-05-03 at 18:30 goes out as "2024-05-03".
QJsonValue dateText(const std::optional<QDateTime>& date) {
  return date ? QJsonValue(date->date().toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue();
}

QJsonValue orNull(const std::optional<qint64>& n) { return n ? QJsonValue(*n) : QJsonValue(); }
QJsonValue orNull(const std::optional<QString>& s) { return s ? QJsonValue(*s) : QJsonValue(); }

// Row must have a static fromJson taking a QJsonObject. An absent or null list gives an empty one,
// and an exception from a single row discards the rows read before it.
template <typename Row>
QList<Row> rows(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  QList<Row> out;
  if (v.isUndefined() || v.isNull()) return out;
  if (!v.isArray()) fail(key, "is not a list");
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isObject()) fail(key, "holds a row that is not an object");
    out.append(Row::fromJson(item.toObject()));
  }
  return out;
}
}  // namespace

CoinsHistory CoinsHistory::fromJson(const QJsonObject& json) {
  CoinsHistory row;
  if (const auto store = text(json, "store", std::nullopt)) {
    const html::Document doc = html::Document::parseFragment(*store);
    // A link with the text Shop and the href /s gives the store "Shop" and the url "/s"; plain
    // "Shop" gives the same store and leaves the url empty.
    if (const html::Node* a = doc.querySelector(QStringLiteral("a"))) {
      row.store = a->textContent();
      row.url = a->attribute(QStringLiteral("href"));
    } else {
      row.store = *store;
    }
  }
  row.coins = coinsOf(json);
  row.status = text(json, "status", std::nullopt);
  row.date = dateOf(json);
  return row;
}

QJsonObject CoinsHistory::toJson() const {
  return {
      {"store", store}, {"url", url}, {"coins", orNull(coins)}, {"status", orNull(status)}, {"date", dateText(date)}};
}

ReferralHistory ReferralHistory::fromJson(const QJsonObject& json) {
  ReferralHistory row;
  // The empty fallback makes an absent or null email an empty text, and also keeps the dereference
  // valid.
  row.email = *text(json, "email", QString());
  row.referredUserId = *text(json, "referred_user_id", QString());
  row.coins = coinsOf(json);
  row.status = text(json, "status", std::nullopt);
  row.date = dateOf(json);
  return row;
}

QJsonObject ReferralHistory::toJson() const {
  return {{"email", email},
          {"referred_user_id", referredUserId},
          {"coins", orNull(coins)},
          {"status", orNull(status)},
          {"date", dateText(date)}};
}

CoinDataModel CoinDataModel::fromJson(const QJsonObject& json) {
  CoinDataModel m;
  m.referralHistory = rows<ReferralHistory>(json, "referral_history");
  m.coinsHistory = rows<CoinsHistory>(json, "coins_history");
  m.approved = counter(json, "approved");
  m.availableCoins = counter(json, "available_coins");
  m.redeemed = counter(json, "redeemed");
  m.redeemable = counter(json, "redeemable");
  m.joiningBonus = counter(json, "joining_bonus");
  return m;
}

QJsonObject CoinDataModel::toJson() const {
  QJsonArray history;
  for (const CoinsHistory& row : coinsHistory) history.append(row.toJson());
  return {
      {"coins_history", history},     {"approved", orNull(approved)},     {"available_coins", orNull(availableCoins)},
      {"redeemed", orNull(redeemed)}, {"redeemable", orNull(redeemable)}, {"joining_bonus", orNull(joiningBonus)}};
}
