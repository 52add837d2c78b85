/*
 * Holds the contact form's input, checks it and sends it to the backend as a lead. The form stores
 * texts through setText; validate then runs check, and either reports the first problem or goes on
 * through addLead to sendLead. addLead owns the `sending` flag and turns exceptions into a toast,
 * while sendLead does the request, repeats it once after a token renewal and picks the outcome to
 * show. The controller can be destroyed while a request is under way, so the code after a wait
 * tests a guarded pointer before using members.
 */
#include "app/modules/settings/profile/contact_screen/contact_controller.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/settings/profile/models/generate_lead_res.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/navigator.h"

namespace {

constexpr int kErrorToast = 2;
constexpr int kInfoToast = 3;
// Read when the thank-you dialog opens, so a change through setThanksDelayMs counts from the next
// dialog on.
int thanksDelayMs = 2000;

QString somethingWentWrong() { return QStringLiteral("Something went wrong"); }

// The placeholder comes first, then three countries placed ahead of the long list, which does not
// repeat them. lead() sends the chosen entry as it is spelled here, so editing a name also changes
// what the backend receives.
QStringList buildCountries() {
  QStringList list = {ContactController::countryPlaceholder(), QStringLiteral("United States"),
                      QStringLiteral("Canada"), QStringLiteral("United Kingdom")};
  static const char* const rest[] = {
      "Afghanistan",
      "Albania",
      "Algeria",
      "American Samoa",
      "Andorra",
      "Angola",
      "Anguilla",
      "Anonymous Proxy",
      "Antarctica",
      "Antigua and Barbuda",
      "Argentina",
      "Armenia",
      "Aruba",
      "Australia",
      "Austria",
      "Azerbaidjan",
      "Bahamas",
      "Bahrain",
      "Bangladesh",
      "Barbados",
      "Belarus",
      "Belgium",
      "Belize",
      "Benin",
      "Bermuda",
      "Bhutan",
      "Bolivia",
      "Bosnia-Herzegovina",
      "Botswana",
      "Bouvet Island",
      "Brazil",
      "British Indian Ocean Territory",
      "Brunei Darussalam",
      "Bulgaria",
      "Burkina Faso",
      "Burundi",
      "Cambodia",
      "Cameroon",
      "Cape Verde",
      "Cayman Islands",
      "Central African Republic",
      "Chad",
      "Chile",
      "China",
      "Christmas Island",
      "Cocos (Keeling) Islands",
      "Colombia",
      "Comoros",
      "Congo",
      "Cook Islands",
      "Costa Rica",
      "Croatia",
      "Cuba",
      "Cyprus",
      "Czech Republic",
      "Denmark",
      "Djibouti",
      "Dominica",
      "Dominican Republic",
      "East Timor",
      "Ecuador",
      "Egypt",
      "El Salvador",
      "Equatorial Guinea",
      "Eritrea",
      "Estonia",
      "Ethiopia",
      "Falkland Islands",
      "Faroe Islands",
      "Fiji",
      "Finland",
      "France",
      "France (European Territory)",
      "French Guyana",
      "French Southern Territories",
      "Gabon",
      "Gambia",
      "Georgia",
      "Germany",
      "Ghana",
      "Gibraltar",
      "Greece",
      "Greenland",
      "Grenada",
      "Guadeloupe (French)",
      "Guam (USA)",
      "Guatemala",
      "Guinea",
      "Guinea Bissau",
      "Guyana",
      "Haiti",
      "Heard and McDonald Islands",
      "Honduras",
      "Hong Kong",
      "Hungary",
      "Iceland",
      "India",
      "Indonesia",
      "Iran",
      "Iraq",
      "Ireland",
      "Israel",
      "Italy",
      "Ivory Coast (Cote DIvoire)",
      "Jamaica",
      "Japan",
      "Jordan",
      "Kazakhstan",
      "Kenya",
      "Kiribati",
      "Kuwait",
      "Kyrgyzstan",
      "Laos",
      "Latvia",
      "Lebanon",
      "Lesotho",
      "Liberia",
      "Libya",
      "Liechtenstein",
      "Lithuania",
      "Luxembourg",
      "Macau",
      "Macedonia",
      "Madagascar",
      "Malawi",
      "Malaysia",
      "Maldives",
      "Mali",
      "Malta",
      "Marshall Islands",
      "Martinique (French)",
      "Mauritania",
      "Mauritius",
      "Mayotte",
      "Mexico",
      "Micronesia",
      "Moldavia",
      "Monaco",
      "Mongolia",
      "Montenegro",
      "Montserrat",
      "Morocco",
      "Mozambique",
      "Myanmar",
      "Namibia",
      "Nauru",
      "Nepal",
      "Netherlands",
      "Netherlands Antilles",
      "New Caledonia (French)",
      "New Zealand",
      "Nicaragua",
      "Niger",
      "Nigeria",
      "Niue",
      "Norfolk Island",
      "North Korea",
      "Northern Mariana Islands",
      "Norway",
      "Oman",
      "Pakistan",
      "Palau",
      "Panama",
      "Papua New Guinea",
      "Paraguay",
      "Peru",
      "Philippines",
      "Pitcairn Island",
      "Poland",
      "Polynesia (French)",
      "Portugal",
      "Puerto Rico",
      "Qatar",
      "Reunion (French)",
      "Romania",
      "Russian Federation",
      "Rwanda",
      "S. Georgia & S. Sandwich Isls.",
      "Saint Helena",
      "Saint Kitts & Nevis Anguilla",
      "Saint Lucia",
      "Saint Pierre and Miquelon",
      "Saint Tome and Principe",
      "Saint Vincent & Grenadines",
      "Samoa",
      "San Marino",
      "Saudi Arabia",
      "Senegal",
      "Seychelles",
      "Sierra Leone",
      "Singapore",
      "Slovak Republic",
      "Slovenia",
      "Solomon Islands",
      "Somalia",
      "South Africa",
      "South Korea",
      "Spain",
      "Sri Lanka",
      "Sudan",
      "Suriname",
      "Svalbard and Jan Mayen Islands",
      "Swaziland",
      "Sweden",
      "Switzerland",
      "Syria",
      "Tadjikistan",
      "Taiwan",
      "Tanzania",
      "Thailand",
      "Togo",
      "Tokelau",
      "Tonga",
      "Trinidad and Tobago",
      "Tunisia",
      "Turkey",
      "Turkmenistan",
      "Turks and Caicos Islands",
      "Tuvalu",
      "Uganda",
      "Ukraine",
      "United Arab Emirates",
      "Uruguay",
      "USA Minor Outlying Islands",
      "Uzbekistan",
      "Vanuatu",
      "Vatican City State",
      "Venezuela",
      "Vietnam",
      "Virgin Islands (British)",
      "Virgin Islands (USA)",
      "Wallis and Futuna Islands",
      "Western Sahara",
      "Yemen",
      "Yugoslavia",
      "Zaire",
      "Zambia",
      "Zimbabwe",
  };
  for (const char* name : rest) list.append(QString::fromUtf8(name));
  return list;
}

}  // namespace

const QStringList& ContactController::countries() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const QStringList list = buildCountries();
  return list;
}

void ContactController::setThanksDelayMs(int ms) { thanksDelayMs = ms; }

ContactController::ContactController() = default;

// The enum value is the index, so Field must count from 0 and stay within the size of texts_. The
// text is stored as typed; check and lead trim it when they read it.
void ContactController::setText(Field field, const QString& text) { texts_[int(field)] = text; }
QString ContactController::text(Field field) const { return texts_[int(field)]; }
void ContactController::setDialCode(const QString& dialCode) { dialCode_ = dialCode; }

// Returns the first problem found, testing from the first name down to the consents, so the user
// is told one thing at a time. An empty result means the lead can be sent. The order of the tests
// decides which message wins when several fields are bad.
std::optional<ContactController::Problem> ContactController::check() const {
  auto trimmed = [this](Field f) { return text(f).trimmed(); };
  if (trimmed(Field::firstName).isEmpty()) return Problem{QStringLiteral("Please enter first name"), Field::firstName};
  if (trimmed(Field::lastName).isEmpty()) return Problem{QStringLiteral("Please enter last name"), Field::lastName};
  if (trimmed(Field::jobTitle).isEmpty()) return Problem{QStringLiteral("Please enter job title"), Field::jobTitle};
  if (trimmed(Field::company).isEmpty())
    return Problem{QStringLiteral("Please enter company/organization name"), Field::company};
  // Static, so the pattern is compiled once. It is anchored at both ends and takes only addresses
  // that end in .com or .in, in lower case.
  static const QRegularExpression emailPattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.(com|in)$"));
  const QString email = trimmed(Field::email);
  bool badPart = false;
  for (const char* part : {"..", ".com.in", ".com.com", ".in.in", ".in.com"})
    badPart = badPart || email.contains(QLatin1String(part));
  if (!emailPattern.match(email).hasMatch() || badPart)
    return Problem{QStringLiteral("Please enter a valid email"), Field::email};
  // The length is taken after trimming and separators count: "5551234567" has 10 characters and
  // passes, "555-123-4567" has 12 and is refused.
  if (trimmed(Field::phone).size() != 10)
    return Problem{QStringLiteral("Please enter a valid phone number"), Field::phone};
  // A budget that does not read as a 64-bit integer can't be sent: it is refused like an empty one.
  bool budgetReads = false;
  // Only the flag matters here; the number itself is read again in lead(). It turns false for
  // "12.5", for letters and for values beyond the 64-bit range, such as 9223372036854775808.
  trimmed(Field::budget).toLongLong(&budgetReads);
  if (trimmed(Field::budget).isEmpty() || text(Field::budget) == QLatin1String("0") || !budgetReads)
    return Problem{QStringLiteral("Please enter valid monthly search budget"), Field::budget};
  // Two cases count as no choice: nothing was picked yet, or the list's first entry was picked.
  if (!selectedCountry() || *selectedCountry() == countryPlaceholder())
    return Problem{QStringLiteral("Select a country region"), Field::country};
  if (trimmed(Field::comments).isEmpty())
    return Problem{QStringLiteral("Please enter a valid question or comment"), Field::comments};
  // The two consents come last and name no field, so validate shows their message without moving
  // the focus.
  if (!communicationsConsent())
    return Problem{QStringLiteral("Kindly agree to receive communications from ") + EnvConfig::extension() +
                       QStringLiteral(" to proceed."),
                   std::nullopt};
  if (!personalDataConsent())
    return Problem{QStringLiteral("Kindly allow ") + EnvConfig::extension() +
                       QStringLiteral(" to store and process your personal data to proceed"),
                   std::nullopt};
  return std::nullopt;
}

// Relies on check having passed. Without it, an unreadable budget would silently become 0 and an
// unpicked country an empty text.
GenerateLeadReq ContactController::lead() const {
  auto trimmed = [this](Field f) { return text(f).trimmed(); };
  GenerateLeadReq r;
  r.email = trimmed(Field::email);
  r.fname = trimmed(Field::firstName);
  r.lname = trimmed(Field::lastName);
  r.jobTitle = trimmed(Field::jobTitle);
  // The digits alone: the dial code picked beside them is not part of the lead.
  r.phone = trimmed(Field::phone);
  r.company = trimmed(Field::company);
  r.monthlySearchBudget = trimmed(Field::budget).toLongLong();
  r.country = selectedCountry().value_or(QString());
  r.comment = trimmed(Field::comments);
  // Every account type other than advertiser is sent as "Publisher".
  r.accountType =
      accountType() == LeadUserType::advertiser ? QStringLiteral("Advertiser") : QStringLiteral("Publisher");
  r.isOrvantisSubscribe = communicationsConsent();
  r.isOrvantisPersonalData = personalDataConsent();
  return r;
}

QCoro::Task<> ContactController::validate() {
  // Ignores a second submit while a lead is on its way, so one form is not sent twice in parallel.
  if (sending()) co_return;
  Loader::show();
  const std::optional<Problem> problem = check();
  // Dismissed before the branch, so the loader is closed whether the lead goes out or a problem is
  // shown.
  Loader::dismiss();
  if (!problem) {
    co_await addLead();
    co_return;
  }
  MyToast::myShowToast(problem->message, kErrorToast);
  // Lets the form put the cursor into the field at fault; a missing consent has no such field.
  if (problem->focus) emit focusRequested(*problem->focus);
}

// Exceptions derived from std::exception end here: they are logged in detail and shown to the user
// as a general message, so validate need not handle them.
QCoro::Task<> ContactController::addLead() {
  sending.set(true);
  // Becomes null if the controller is destroyed during the wait below; `sending` is a member and
  // must not be touched then.
  QPointer<ContactController> self(this);
  try {
    co_await sendLead(false);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Contact form: the lead could not be sent: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(somethingWentWrong(), kErrorToast);
  }
  // Reached after success and after a caught failure alike. If the flag stayed set, validate would
  // turn away all later submits.
  if (self) sending.set(false);
}

QCoro::Task<> ContactController::sendLead(bool isRepeat) {
  QPointer<ContactController> self(this);
  // The lead is copied out of the fields before the wait, so typing during the request does not
  // change what this attempt sends.
  const GenerateLeadReq request = lead();
  const HeaderMap headers{{QStringLiteral("X-Refresh-Token"), UserProvider::refreshToken().value_or(QString())},
                          {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
  const QJsonValue reply = co_await ApiClient::instance().post(QStringLiteral("app/generate_lead"),
                                                               QString::fromUtf8(request.toJsonText()), headers);
  // The form was closed during the request: nothing is shown, and no member is read.
  if (!self) co_return;
  // Thrown rather than shown here, so addLead logs the reason and gives the user the general
  // message.
  if (!reply.isObject()) throw std::runtime_error("the reply is not a JSON object");
  const QJsonObject object = reply.toObject();
  // A reply that brings a new access token means the request has to be made again with it. The
  // token is stored first, so that it is in place for the repeat.
  if (const auto token = renewedAccessToken(reply)) {
    UserProvider::setAuthToken(*token);
    // Limits the work to two requests. If the repeat brings a new token as well, that token is
    // stored and the reply is handled below like any other.
    if (!isRepeat) {
      qDebug() << "Token expired, retrying API with new token...";
      co_await sendLead(true);
      // The repeat has already handled its own reply; going on would show a second outcome from
      // the first one.
      co_return;
    }
  }
  const QJsonValue message = object.value(QStringLiteral("message"));
  // Only a JSON true counts as success. A missing member, null, the number 1 and the text "true"
  // all take this branch.
  if (object.value(QStringLiteral("success")) != QJsonValue(true)) {
    // Refused or failed: say so, in the backend's words when it gave any.
    const bool hasMessage = message.isString() && !message.toString().trimmed().isEmpty();
    MyToast::myShowToast(hasMessage ? message.toString() : somethingWentWrong(), kErrorToast);
    co_return;
  }
  const std::optional<GenerateLeadRes> res = GenerateLeadRes::fromJson(object);
  if (!res || !res->data) throw std::runtime_error("the reply to the lead has no data or no message");
  reactive::Navigator* root = reactive::Navigator::root();
  // The call succeeded but the inner status is false: the backend's message is shown and the form
  // is left, without the thank-you dialog and the chat.
  if (!res->data->status) {
    MyToast::myShowToast(res->message, kInfoToast);
    if (root) root->back();
    co_return;
  }
  showSubmitSuccessDialog(root);
  // The dialog stays a moment, then the chat opens above the form. The form stays beneath with its
  // controller (the page removes it when it closes), so going back to it finds a working form.
  QTimer::singleShot(thanksDelayMs, this, [] {
    // The dialog closes first, so that it does not remain above the chat. The navigator is looked
    // up again because the one used before the delay may be gone by now.
    AppDialogs::closeTopDialog();
    if (auto* nav = reactive::Navigator::root()) nav->push(AppRoutes::chat);
  });
}

// Builds the dialog's content and opens it; closing it is left to the timer in sendLead.
void ContactController::showSubmitSuccessDialog(QWidget* context) {
  const AppTheme& t = appTheme();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("thanksDialog"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(32, 28, 32, 28);
  column->setSpacing(10);
  auto* badge = new QWidget;
  badge->setObjectName(QStringLiteral("thanksBadge"));
  badge->setAttribute(Qt::WA_StyledBackground);
  badge->setFixedSize(66, 66);
  // The radius is half of the fixed size, 66 / 2 = 33, which makes the square a circle. Change
  // both together.
  badge->setStyleSheet(
      QStringLiteral("#thanksBadge { background: %1; border-radius: 33px; }").arg(t.successBadge.name()));
  auto* badgeRow = new QHBoxLayout(badge);
  // The margins leave 66 - 2 * 20 = 26 pixels, exactly the size of the check mark, which centres
  // it.
  badgeRow->setContentsMargins(20, 20, 20, 20);
  auto* check = new AppSvgWidget(QStringLiteral("assets/svg/check.svg"),
                                 AppSvgWidget::Options{26, 26, t.dialogSurface, BoxFit::contain, false});
  check->setFixedSize(26, 26);
  badgeRow->addWidget(check);
  column->addWidget(badge, 0, Qt::AlignHCenter);
  auto* title = new QLabel(QStringLiteral("Thank You!"));
  title->setFont(AppTextStyles::style32700Sans().font());
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  for (const char* line : {"Thanks for reaching out!", "We'll be in touch with you very soon."}) {
    auto* label = new QLabel(QString::fromUtf8(line));
    label->setFont(AppTextStyles::style16500Sans().font());
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
  }
  AppDialogs::Frame frame;
  frame.backgroundColor = t.dialogSurface;
  // Neither a click beside the dialog nor going back closes it, so it is still the top dialog when
  // the timer calls closeTopDialog, unless another one opens above it.
  frame.barrierDismissible = false;
  frame.backDismissible = false;
  AppDialogs::openDialog(content, frame, context);
}
