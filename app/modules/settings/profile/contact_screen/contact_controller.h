// The state and the operations of the contact form: the answers, their checks in a fixed order,
// and the lead sent to the backend.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/modules/settings/profile/models/generate_lead_req.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class QWidget;

// The account kind of the contact form.
enum class LeadUserType { advertiser, publisher };

class ContactController : public reactive::Controller {
  Q_OBJECT
 public:
  // The fields in the order of the form; `country` is the dropdown.
  enum class Field { firstName, lastName, jobTitle, company, email, phone, budget, country, comments };
  Q_ENUM(Field)

  struct Problem {
    QString message;
    std::optional<Field> focus;
  };

  static QString countryPlaceholder() { return QStringLiteral("Select Country Region"); }
  // The dropdown's entries: the placeholder, three countries named first, then the rest by name.
  static const QStringList& countries();
  // At most this many digits: every budget the field holds fits in a 64-bit integer.
  static constexpr int kBudgetMaxDigits = 18;

  ContactController();

  // The text of a field as typed (the phone field: the digits alone).
  void setText(Field field, const QString& text);
  QString text(Field field) const;
  // The dial code the phone field shows, "+1" by default.
  void setDialCode(const QString& dialCode);
  QString dialCode() const { return dialCode_; }

  reactive::Rx<LeadUserType> accountType{LeadUserType::advertiser};
  reactive::Rx<bool> communicationsConsent{false};
  reactive::Rx<bool> personalDataConsent{false};
  reactive::RxList<QString> countryList{countries()};
  reactive::Rx<std::optional<QString>> selectedCountry{std::optional<QString>(countryPlaceholder())};
  // True while a lead is under way (the form's Submit is disabled then).
  reactive::Rx<bool> sending{false};

  void setAccountType(LeadUserType type) { accountType.set(type); }
  void toggleCommunicationsConsent() { communicationsConsent.set(!communicationsConsent()); }
  void togglePersonalDataConsent() { personalDataConsent.set(!personalDataConsent()); }
  void selectCountry(const QString& country) { selectedCountry.set(country); }

  // The first rule the answers break, or nothing when they pass every one.
  std::optional<Problem> check() const;
  // The lead the answers make (call after check() passed).
  GenerateLeadReq lead() const;

  // Checks the answers: shows the first problem and moves the focus to its field, or sends the lead.
  QCoro::Task<> validate();
  // Sends the lead and acts on the reply.
  QCoro::Task<> addLead();
  // The thank-you dialog over the window of `context`.
  static void showSubmitSuccessDialog(QWidget* context);

  // How long the thank-you dialog stays before the chat opens (tests shorten it).
  static void setThanksDelayMs(int ms);

 signals:
  void focusRequested(ContactController::Field field);

 private:
  QCoro::Task<> sendLead(bool isRepeat);

  QString texts_[9];
  QString dialCode_ = QStringLiteral("+1");
};
