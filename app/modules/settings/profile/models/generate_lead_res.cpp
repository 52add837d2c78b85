/*
 * Reads the backend's reply to a lead and writes it back as JSON. The outer reply is accepted only
 * with a text message, while its inner data is optional and filled with defaults where keys are
 * absent.
 */
#include "app/modules/settings/profile/models/generate_lead_res.h"

GenerateLeadData GenerateLeadData::fromJson(const QJsonObject& json) {
  GenerateLeadData d;
  d.status = json.value(QStringLiteral("status")).toBool(false);
  d.message = json.value(QStringLiteral("message")).toString();
  return d;
}

QJsonObject GenerateLeadData::toJson() const {
  return {{QStringLiteral("status"), status}, {QStringLiteral("message"), message}};
}

QString GenerateLeadData::toString() const {
  return (status ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", ") + message +
         QStringLiteral(", ");
}

// {"message":"ok"} is accepted, with success false and no data; a reply whose message is absent or
// a number gives nullopt.
std::optional<GenerateLeadRes> GenerateLeadRes::fromJson(const QJsonObject& json) {
  const QJsonValue message = json.value(QStringLiteral("message"));
  if (!message.isString()) return std::nullopt;
  GenerateLeadRes r;
  r.success = json.value(QStringLiteral("success")).toBool(false);
  const QJsonValue data = json.value(QStringLiteral("data"));
  // Null, an array or a missing key leaves the data empty without rejecting the reply.
  if (data.isObject()) r.data = GenerateLeadData::fromJson(data.toObject());
  r.message = message.toString();
  return r;
}

// Absent data is written as an explicit null, which fromJson() reads back as absent.
QJsonObject GenerateLeadRes::toJson() const {
  return {{QStringLiteral("success"), success},
          {QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)},
          {QStringLiteral("message"), message}};
}
