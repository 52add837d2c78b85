/*
 * Converts a lead to and from a JSON object, and writes it as JSON text with a fixed key order or
 * as one flat line. The text form walks keys() and looks each one up in the result of toJson(), so
 * the two must use the same names. A new field has to be added to keys(), fromJson(), toJson() and
 * toString() alike.
 */
#include "app/modules/settings/profile/models/generate_lead_req.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

QStringList GenerateLeadReq::keys() {
  return {QStringLiteral("email"),
          QStringLiteral("fname"),
          QStringLiteral("lname"),
          QStringLiteral("job_title"),
          QStringLiteral("phone"),
          QStringLiteral("company"),
          QStringLiteral("monthly_search_budget"),
          QStringLiteral("country"),
          QStringLiteral("comment"),
          QStringLiteral("account_type"),
          QStringLiteral("is_orvantis_subscribe"),
          QStringLiteral("is_orvantis_personal_data")};
}

// Never fails: a key that is absent or holds another type leaves an empty string, 0 or false, and
// the caller cannot tell this from a real empty value.
GenerateLeadReq GenerateLeadReq::fromJson(const QJsonObject& json) {
  GenerateLeadReq r;
  r.email = json.value(QStringLiteral("email")).toString();
  r.fname = json.value(QStringLiteral("fname")).toString();
  r.lname = json.value(QStringLiteral("lname")).toString();
  r.jobTitle = json.value(QStringLiteral("job_title")).toString();
  r.phone = json.value(QStringLiteral("phone")).toString();
  r.company = json.value(QStringLiteral("company")).toString();
  // Text is not converted: the number 500 is read as 500, but the string "500" gives 0.
  r.monthlySearchBudget = json.value(QStringLiteral("monthly_search_budget")).toInteger();
  r.country = json.value(QStringLiteral("country")).toString();
  r.comment = json.value(QStringLiteral("comment")).toString();
  r.accountType = json.value(QStringLiteral("account_type")).toString();
  r.isOrvantisSubscribe = json.value(QStringLiteral("is_orvantis_subscribe")).toBool();
  r.isOrvantisPersonalData = json.value(QStringLiteral("is_orvantis_personal_data")).toBool();
  return r;
}

// The budget goes in as a 64-bit integer, which Qt 6 keeps exactly; a double would lose digits
// above 2^53, about 9.0e15, and the form allows eighteen digits.
QJsonObject GenerateLeadReq::toJson() const {
  // QJsonObject keeps its keys sorted; the order of the wire form is that of keys().
  return QJsonObject{{QStringLiteral("email"), email},
                     {QStringLiteral("fname"), fname},
                     {QStringLiteral("lname"), lname},
                     {QStringLiteral("job_title"), jobTitle},
                     {QStringLiteral("phone"), phone},
                     {QStringLiteral("company"), company},
                     {QStringLiteral("monthly_search_budget"), monthlySearchBudget},
                     {QStringLiteral("country"), country},
                     {QStringLiteral("comment"), comment},
                     {QStringLiteral("account_type"), accountType},
                     {QStringLiteral("is_orvantis_subscribe"), isOrvantisSubscribe},
                     {QStringLiteral("is_orvantis_personal_data"), isOrvantisPersonalData}};
}

// The values are not escaped, so a comment such as "Hi, all" looks like two values; the line is
// for reading, not for parsing back.
QString GenerateLeadReq::toString() const {
  const QStringList values = {email,
                              fname,
                              lname,
                              jobTitle,
                              phone,
                              company,
                              QString::number(monthlySearchBudget),
                              country,
                              comment,
                              accountType,
                              isOrvantisSubscribe ? QStringLiteral("true") : QStringLiteral("false"),
                              isOrvantisPersonalData ? QStringLiteral("true") : QStringLiteral("false")};
  QString out;
  for (const QString& v : values) out += v + QStringLiteral(", ");
  return out;
}

QByteArray GenerateLeadReq::toJsonText() const {
  const QJsonObject json = toJson();
  QByteArray out = "{";
  // Every key here must exist in toJson(). QJsonObject does not store an undefined value, so an
  // unknown key would add a comma with no pair after it.
  for (const QString& key : keys()) {
    // The text starts as "{" with size 1, so the first pair gets no comma and each later one does.
    if (out.size() > 1) out += ',';
    // Each key and value is written by QJsonDocument, so every text is escaped as JSON requires.
    QByteArray pair = QJsonDocument(QJsonObject{{key, json.value(key)}}).toJson(QJsonDocument::Compact);
    // Cuts off the outer braces: {"fname":"Ann"} has 15 bytes, and the 13 from position 1 are
    // "fname":"Ann".
    out += pair.mid(1, pair.size() - 2);
  }
  return out + '}';
}
