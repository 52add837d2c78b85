/*
 * Turns the history reply into nested records and back. The outer record holds the status and an
 * optional inner one, which reads its lists through the purchase and payout records. Strictness
 * differs by member: absent lists become empty, the withdrawal history is dropped when it is no
 * object, and the cashback details must be there. One bad item fails the whole reply, so a caller
 * gets either a complete record or an error.
 */
#include "app/modules/history_and_payout/models/history_payout_res.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/data/models/json_read.h"

namespace history_payout {

namespace {
constexpr const char* kRecord = "Response";

// Absent and wrongly typed are kept apart: an absent list is an empty one, while a text or object
// under the key fails the record.
QJsonArray listOrEmpty(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (json_read::absent(v)) return {};
  if (!v.isArray()) json_read::fail(kRecord, key, "is not a list");
  return v.toArray();
}

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
}  // namespace

Response Response::fromJson(const QJsonObject& json) {
  Response r;
  const QJsonValue history = json.value(QStringLiteral("user_withdrawal_history"));
  // Any other type, an empty list for instance, leaves the field unset instead of failing the
  // reply.
  if (history.isObject()) r.userWithdrawalHistory = UserWithdrawalHistory::fromJson(history.toObject());
  r.totalWithdrawal = json_read::optionalInteger(json, kRecord, "total_withdrawal").value_or(0);
  r.allCashback = json_read::listOf<AllCashback>(listOrEmpty(json, "all_cashback"), kRecord);
  const QJsonValue details = json.value(QStringLiteral("user_cashback_details"));
  // Tested before the type, because an absent value is no object either and would be reported with
  // the wrong reason.
  if (json_read::absent(details)) json_read::fail(kRecord, "user_cashback_details", "is missing");
  if (!details.isObject()) json_read::fail(kRecord, "user_cashback_details", "is not an object");
  const QJsonObject map = details.toObject();
  for (auto it = map.begin(); it != map.end(); ++it) {
    // An absent value still enters the map with an empty list, so its key is not lost.
    QStringList texts;
    if (!json_read::absent(it.value())) {
      if (!it.value().isArray()) json_read::fail(kRecord, "user_cashback_details", "holds a member that is not a list");
      for (const QJsonValue& item : it.value().toArray()) {
        if (!item.isString()) json_read::fail(kRecord, "user_cashback_details", "holds an item that is not a text");
        texts << item.toString();
      }
    }
    r.userCashbackDetails.insert(it.key(), texts);
  }
  r.appCashbackWithdrawal =
      json_read::listOf<AppCashbackWithdrawal>(listOrEmpty(json, "app_cashback_withdrawal"), kRecord);
  return r;
}

// The details are written even when empty, as {}, so the output meets fromJson's demand for that
// member.
QJsonObject Response::toJson() const {
  QJsonArray cashback;
  for (const AllCashback& c : allCashback) cashback.append(c.toJson());
  QJsonArray withdrawals;
  for (const AppCashbackWithdrawal& w : appCashbackWithdrawal) withdrawals.append(w.toJson());
  QJsonObject details;
  for (auto it = userCashbackDetails.begin(); it != userCashbackDetails.end(); ++it)
    details.insert(it.key(), QJsonArray::fromStringList(it.value()));
  return {{QStringLiteral("user_withdrawal_history"),
           userWithdrawalHistory ? QJsonValue(userWithdrawalHistory->toJson()) : QJsonValue(QJsonValue::Null)},
          {QStringLiteral("total_withdrawal"), totalWithdrawal},
          {QStringLiteral("all_cashback"), cashback},
          {QStringLiteral("user_cashback_details"), details},
          {QStringLiteral("app_cashback_withdrawal"), withdrawals}};
}

// A default record gives "null, 0, [], {}, [], ". The lists and details are taken from toJson, so
// their text follows any change made there.
QString Response::toString() const {
  const QString sep = QStringLiteral(", ");
  const QJsonObject json = toJson();
  QString out;
  out += (userWithdrawalHistory ? compact(userWithdrawalHistory->toJson()) : QStringLiteral("null")) + sep;
  out += QString::number(totalWithdrawal) + sep;
  out += QString::fromUtf8(
             QJsonDocument(json.value(QStringLiteral("all_cashback")).toArray()).toJson(QJsonDocument::Compact)) +
         sep;
  out += compact(json.value(QStringLiteral("user_cashback_details")).toObject()) + sep;
  out += QString::fromUtf8(QJsonDocument(json.value(QStringLiteral("app_cashback_withdrawal")).toArray())
                               .toJson(QJsonDocument::Compact)) +
         sep;
  return out;
}

}  // namespace history_payout

// A missing status reads as false and a missing response stays unset, so callers must test the
// response before using it. The history controller does so on the raw JSON before it calls this.
HistoryPayoutRes HistoryPayoutRes::fromJson(const QJsonObject& json) {
  HistoryPayoutRes res;
  res.status = json_read::optionalBool(json, "HistoryPayoutRes", "status").value_or(false);
  const QJsonValue response = json.value(QStringLiteral("response"));
  if (!json_read::absent(response)) {
    if (!response.isObject()) json_read::fail("HistoryPayoutRes", "response", "is not an object");
    res.response = history_payout::Response::fromJson(response.toObject());
  }
  return res;
}

QJsonObject HistoryPayoutRes::toJson() const {
  return {{QStringLiteral("status"), status},
          {QStringLiteral("response"), response ? QJsonValue(response->toJson()) : QJsonValue(QJsonValue::Null)}};
}
