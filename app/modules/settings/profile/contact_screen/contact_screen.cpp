/*
 * Builds the contact form and ties its widgets to the controller, which holds the answers. Typed
 * text, the dial code, the country and the choices go from the widgets to the controller; the
 * account type, the consents and the sending flag come back through listeners. Submit starts the
 * controller's validate, and a focus request from the controller leads back to the widget of the
 * field concerned. The field widgets are stored under the numeric value of their enum entry, so
 * the order of that enum and the size of the array belong together.
 */
#include "app/modules/settings/profile/contact_screen/contact_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/config/settings_constants.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/form/common_dropdown.h"
#include "app/ui/components/form/common_text_field.h"
#include "app/ui/components/form/country_code_picker.h"
#include "app/ui/components/form/wrapped_choice.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

using Field = ContactController::Field;

namespace {

// An empty text matches the pattern too, so a required field left blank is not stopped here. Only
// ASCII letters and spaces match: "Anna Lee" does, "Unit 7" does not.
QValidator* lettersAndSpaces() {
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z ]*")), nullptr);
}

QLabel* paragraph(const QString& text, const TextStyle& style) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setFont(style.font());
  return label;
}

// Takes the style by value, so the caller's style keeps its own size.
TextStyle sized(TextStyle style, int size) {
  style.size = size;
  return style;
}

}  // namespace

// The controller is created and registered before the body runs, because build() binds widgets to
// its values from the start.
ContactScreen::ContactScreen(QWidget* parent)
    : ScrollPage(QStringLiteral("Contact Us"), QStringLiteral("contactBody"), parent),
      controller_(reactive::Deps::put(new ContactController)) {
  build();
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// The entry is removed by type, not by pointer, so it has to go when the page goes.
ContactScreen::~ContactScreen() { reactive::Deps::remove<ContactController>(); }

// The phone widget is kept outside the array, so slot 5 stays null, and so does slot 7 for the
// country. Asking for the country therefore returns null.
CommonTextField* ContactScreen::textField(Field field) const {
  return field == Field::phone ? phone_ : fields_[int(field)];
}

// The country has to be handled first: textField() returns null for it, and edit() would then be
// called on a null pointer.
QWidget* ContactScreen::fieldWidget(Field field) const {
  if (field == Field::country) return country_->button();
  return textField(field)->edit();
}

void ContactScreen::build() {
  QVBoxLayout* column = this->column();
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(12);

  column->addWidget(paragraph(QStringLiteral("Sign Up As a Advertiser/ Publisher"), AppTextStyles::style16700Sans()));
  column->addWidget(paragraph(QStringLiteral("We look forward to getting to know you and your team."),
                              AppTextStyles::style12400Sans()));

  struct Spec {
    Field field;
    const char* label;
    bool letters;
    int maxLength;
    Qt::InputMethodHints hints;
  };
  // Seven of the nine fields are plain text fields and come from this table; the phone and the
  // country get widgets of their own below. 32767 is the usual maximum length of a QLineEdit, so
  // those rows add no limit.
  const Spec specs[] = {
      {Field::firstName, "First Name*", true, 32767, Qt::ImhNone},
      {Field::lastName, "Last Name*", true, 32767, Qt::ImhNone},
      {Field::jobTitle, "Job Title*", true, 32767, Qt::ImhNone},
      {Field::company, "Company/ Organization Name*", true, 32767, Qt::ImhNone},
      {Field::email, "Work Email *", false, 32767, Qt::ImhEmailCharactersOnly},
      {Field::budget, "Monthly Search Budget in US Dollar", false, ContactController::kBudgetMaxDigits,
       Qt::ImhDigitsOnly},
      {Field::comments, "Questions or Comments", false, 32767, Qt::ImhNone},
  };
  for (const Spec& s : specs) {
    QValidator* validator = s.letters ? lettersAndSpaces() : nullptr;
    // The budget row has `letters` off, so no validator is replaced here. The pattern becomes
    // [0-9]{0,18}, and eighteen nines are still below the 64-bit maximum of about 9.22e18.
    if (s.field == Field::budget)
      validator = new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(ContactController::kBudgetMaxDigits)), nullptr);
    auto* f =
        new CommonTextField(CommonTextField::Options{QString::fromUtf8(s.label), validator, s.maxLength, s.hints});
    fields_[int(s.field)] = f;
  }
  phone_ = new CommonPhoneField;
  // The country is left out because it has no text field to connect. The loop must come after
  // phone_ is created, since textField() hands it out here.
  for (Field f : {Field::firstName, Field::lastName, Field::jobTitle, Field::company, Field::email, Field::phone,
                  Field::budget, Field::comments}) {
    CommonTextField* w = textField(f);
    connect(w, &CommonTextField::textChanged, this, [this, f](const QString& t) { controller_->setText(f, t); });
  }
  connect(phone_->picker(), &CountryCodePicker::changed, this,
          [this](const DialCode& c) { controller_->setDialCode(c.code); });
  // Copies the picker's starting code, so the controller agrees with what the user sees even if no
  // other code is ever picked.
  controller_->setDialCode(phone_->picker()->dialCode());

  using Dropdown = MyAccountDropdown<QString>;
  Dropdown::Options dropdownOptions;
  dropdownOptions.label = ContactController::countryPlaceholder();
  dropdownOptions.isCompact = true;
  dropdownOptions.buttonHeight = 44;
  // The binding gets the addresses of the controller's list and selection, not copies, while a
  // pick goes through selectCountry().
  country_ = new Dropdown(
      Dropdown::Binding{&controller_->countryList, &controller_->selectedCountry, [](const QString& s) { return s; },
                        [this](const QString& s) { controller_->selectCountry(s); }},
      dropdownOptions);

  // Both widgets get half the width. The right one keeps its own height at the top of the row when
  // the left one is taller.
  auto pair = [column](QWidget* a, QWidget* b) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(a, 1);
    row->addWidget(b, 1, Qt::AlignTop);
    column->addLayout(row);
  };
  pair(fields_[int(Field::firstName)], fields_[int(Field::lastName)]);
  pair(fields_[int(Field::jobTitle)], fields_[int(Field::company)]);
  pair(fields_[int(Field::email)], phone_);
  pair(fields_[int(Field::budget)], country_);
  column->addWidget(fields_[int(Field::comments)]);

  auto* radios = new QHBoxLayout;
  advertiser_ = new QRadioButton;
  publisher_ = new QRadioButton;
  radios->addWidget(wrappedChoice(advertiser_, QStringLiteral("Advertiser"), AppTextStyles::style14400Sans()));
  radios->addWidget(wrappedChoice(publisher_, QStringLiteral("Publisher"), AppTextStyles::style14400Sans()));
  radios->addStretch(1);
  column->addLayout(radios);
  // `clicked` comes from a user's action and not from setChecked(), so showType can update the
  // buttons without setting the type again.
  connect(advertiser_, &QRadioButton::clicked, this, [this] { controller_->setAccountType(LeadUserType::advertiser); });
  connect(publisher_, &QRadioButton::clicked, this, [this] { controller_->setAccountType(LeadUserType::publisher); });
  auto showType = [this](LeadUserType t) {
    advertiser_->setChecked(t == LeadUserType::advertiser);
    publisher_->setChecked(t == LeadUserType::publisher);
  };
  // Each change sets both buttons from the one value; the direct call after it gives the form its
  // first state, with Advertiser checked by default.
  controller_->accountType.listen(this, showType);
  showType(controller_->accountType());

  const TextStyle small = sized(AppTextStyles::style12400Sans(), 11);
  column->addWidget(paragraph(SettingsConstants::contactUSString1(), small));
  communications_ = new QCheckBox;
  column->addWidget(wrappedChoice(communications_, SettingsConstants::checkBox1(), AppTextStyles::style12400Sans()));
  column->addWidget(paragraph(
      QStringLiteral("In order to provide you the content requested, we need to store and process your personal "
                     "data. If you consent to us storing your personal data for this purpose, please tick the "
                     "checkbox below."),
      small));
  personalData_ = new QCheckBox;
  column->addWidget(wrappedChoice(personalData_, SettingsConstants::checkBox2(), AppTextStyles::style12400Sans()));
  column->addWidget(paragraph(
      QStringLiteral("You can unsubscribe from these communications at any time. For more information on how to "
                     "unsubscribe, our privacy practices, and how we are committed to protecting and respecting "
                     "your privacy, please review our Privacy Policy."),
      small));
  // Every tap flips the consent; the boxes show the controller's value.
  connect(communications_, &QCheckBox::clicked, this, [this] { controller_->toggleCommunicationsConsent(); });
  connect(personalData_, &QCheckBox::clicked, this, [this] { controller_->togglePersonalDataConsent(); });
  // setChecked() does not emit `clicked`, so writing the value back cannot flip the consent a
  // second time. Box and consent both start as off, so no first call is needed.
  controller_->communicationsConsent.listen(communications_, [this](bool on) { communications_->setChecked(on); });
  controller_->personalDataConsent.listen(personalData_, [this](bool on) { personalData_->setChecked(on); });

  submit_ = new AppButton(QStringLiteral("Submit"));
  column->addWidget(submit_);
  column->addStretch(1);
  controller_->sending.listen(this, [this](bool) { updateSubmit(); });
  updateSubmit();

  // The reason given to setFocus() is neither Tab nor a shortcut, so a line edit does not select
  // its whole text, and the next key adds to the answer instead of replacing it.
  connect(controller_, &ContactController::focusRequested, this, [this](Field f) {
    QWidget* w = fieldWidget(f);
    w->setFocus(Qt::OtherFocusReason);
    scrollArea()->ensureWidgetVisible(w);
  });
}

// Reads the flag itself, so the first call from build() and the listener share one path. While a
// lead is being sent the tap handler is empty, and a tap starts no second validate(); when the
// flag drops, the handler is put back.
void ContactScreen::updateSubmit() {
  if (controller_->sending()) {
    submit_->setOnTap({});
    return;
  }
  submit_->setOnTap([this] { reactive::spawn(controller_->validate(), "ContactController::validate"); });
}

// The selectors depend on the name "contactBody" passed to ScrollPage in the constructor; change
// both together or the colors no longer apply.
void ContactScreen::applyTheme() {
  const AppTheme& t = appTheme();
  setStyleSheet(QStringLiteral("#contactBody { background: %1; } #contactBody QLabel, #contactBody QCheckBox, "
                               "#contactBody QRadioButton { color: %2; }")
                    .arg(t.pageBackground.name(), t.textColor.name()));
}
