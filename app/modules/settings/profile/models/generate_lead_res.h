// The backend's answer to a lead.
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

struct GenerateLeadData {
  bool status = false;
  QString message;
  static GenerateLeadData fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  QString toString() const;  // "status, message, "
};

struct GenerateLeadRes {
  bool success = false;
  std::optional<GenerateLeadData> data;
  QString message;
  // Nothing when the reply has no text "message".
  static std::optional<GenerateLeadRes> fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
