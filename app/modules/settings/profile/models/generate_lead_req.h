// The lead the contact form sends.
#pragma once

#include <QJsonObject>
#include <QString>

struct GenerateLeadReq {
  QString email;
  QString fname;
  QString lname;
  QString jobTitle;
  QString phone;  // the dial code with the number, "+1 5551234567"
  QString company;
  qint64 monthlySearchBudget = 0;
  QString country;
  QString comment;
  QString accountType;  // "Advertiser" or "Publisher"
  bool isOrvantisSubscribe = false;
  bool isOrvantisPersonalData = false;

  static GenerateLeadReq fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // toJson as JSON text with the keys in the order of keys() (the wire form).
  QByteArray toJsonText() const;
  // The twelve values in the order of toJson, each followed by ", ".
  QString toString() const;
  // The keys of toJson, in their order.
  static QStringList keys();
};
