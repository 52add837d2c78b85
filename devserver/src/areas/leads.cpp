// The contact form's leads: advertisers and publishers who want to work with the service. A lead
// is kept by its work e-mail address for the life of the process; a second one from the same
// address is turned away.
#include "devserver/src/areas/leads.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace devserver {

namespace {

// Why `lead` can't be taken, or "" when it can. Every key of the form must be there with its type.
std::string leadProblem(const QJsonObject& lead) {
  static const char* const texts[] = {"email",   "fname",   "lname",   "job_title",   "phone",
                                      "company", "country", "comment", "account_type"};
  for (const char* key : texts)
    if (!lead.value(key).isString() || lead.value(key).toString().trimmed().isEmpty())
      return std::string("The field ") + key + " is required";
  if (!lead.value("monthly_search_budget").isDouble()) return "The field monthly_search_budget must be a number";
  for (const char* key : {"is_orvantis_subscribe", "is_orvantis_personal_data"})
    if (!lead.value(key).isBool()) return std::string("The field ") + key + " must be true or false";
  static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[A-Za-z]{2,}$"));
  if (!email.match(lead.value("email").toString()).hasMatch()) return "Please enter a valid email";
  const QString type = lead.value("account_type").toString();
  if (type != "Advertiser" && type != "Publisher") return "account_type must be Advertiser or Publisher";
  if (!lead.value("is_orvantis_personal_data").toBool()) return "Consent to store your personal data is required";
  return {};
}

}  // namespace

void LeadsArea::routes(Router& api) {
  api.on({"POST"}, "/app/generate_lead",
         Expect::json({"email", "fname", "lname", "job_title", "phone", "company", "monthly_search_budget", "country",
                       "comment", "account_type", "is_orvantis_subscribe", "is_orvantis_personal_data"})
             .inOrder()

             .afterSession(),
         this, &LeadsArea::generateLead);
}

// POST app/generate_lead with the lead as a JSON object. Guests may send one; a signed-in caller's
// token is checked (and renewed) as anywhere else.
void LeadsArea::generateLead(const Incoming& in, httplib::Response& res) {
  bool ok = true;
  const auto session = optionalSession(in, res, ok);
  if (!ok) return;
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body), &parseError);
  QJsonObject reply;
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    reply = failure("The request body must be a JSON object");
  } else if (const std::string problem = leadProblem(doc.object()); !problem.empty()) {
    reply = failure(problem);
  } else {
    const QJsonObject lead = doc.object();
    const std::string key = lead.value("email").toString().toLower().toStdString();
    bool known = false;
    {
      std::lock_guard lock(leads.mutex);
      known = !leads.byEmail.emplace(key, jsonText(lead)).second;
    }
    const QString message = known ? QStringLiteral("We already have a request from this email address.")
                                  : QStringLiteral("Thank you! Our team will contact you soon.");
    reply = QJsonObject{
        {"success", true}, {"message", message}, {"data", QJsonObject{{"status", !known}, {"message", message}}}};
  }
  if (session) addRenewal(reply, *session);
  sendJson(res, reply.value("success").toBool() ? 200 : 400, reply);
}

}  // namespace devserver
