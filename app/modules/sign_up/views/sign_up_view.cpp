/*
 * Builds the sign-up page and paints its password strength meter. Typing in the password field
 * sets the controller's password value, whose listener updates the meter, so the field and the
 * meter do not know each other. The button and the Return key in the password field start the same
 * signUp() coroutine, while a social sign-in joins later, at handleOnSignup(). The controller
 * comes from Deps, so its binding must have run before the view is constructed.
 */
#include "app/modules/sign_up/views/sign_up_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "app/data/config/app_validator.h"
#include "app/data/config/theme_service.h"
#include "app/modules/login/views/account_page.h"
#include "app/modules/sign_up/controllers/sign_up_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/social_view.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {
constexpr int kBarWidth = 80, kBarHeight = 8, kBarGap = 10, kLabelGap = 12;
}  // namespace

PasswordStrengthMeter::PasswordStrengthMeter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("strengthMeter"));
  QFont f = font();
  f.setPixelSize(13);
  setFont(f);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Puts the label and the accessible name in place before anything is typed; the empty password
  // reads "Weak".
  setPassword(QString());
}

void PasswordStrengthMeter::setPassword(const QString& password) {
  const PasswordStrength s = PasswordStrength::of(password);
  lit_ = s.bars;
  label_ = s.label;
  // The bars are only painted, so a screen reader learns the strength from this name.
  setAccessibleName(QStringLiteral("Password strength: ") + label_);
  update();
}

// `i` must be 0 to 2; at() throws std::out_of_range for anything else.
QColor PasswordStrengthMeter::barColor(int i) const { return PasswordStrength::barColor(i, lit_.at(size_t(i))); }

QSize PasswordStrengthMeter::sizeHint() const {
  const QFontMetrics fm(font());
  // Measures "Medium" whatever the current label is, so the hint stays the same while the user
  // types. The bars and gaps take 3 * 80 + 2 * 10 + 12 = 272 pixels before the text.
  return {3 * kBarWidth + 2 * kBarGap + kLabelGap + fm.horizontalAdvance(QStringLiteral("Medium")),
          qMax(kBarHeight, fm.height())};
}

void PasswordStrengthMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QFontMetrics fm(font());
  // The bars shrink together when the row is narrower than they and the label are.
  const int room = width() - kLabelGap - fm.horizontalAdvance(label_) - 2 * kBarGap;
  // With a width of 250 and a label of 40, room is 250 - 12 - 40 - 20 = 178 and each bar gets 59
  // pixels. From a width of 312 on they stay at 80, and they never go below 8, even when room is
  // negative.
  const int barWidth = qBound(8, room / 3, kBarWidth);
  const int y = (height() - kBarHeight) / 2;
  for (int i = 0; i < 3; ++i) {
    p.setBrush(barColor(i));
    p.drawRoundedRect(QRectF(i * (barWidth + kBarGap), y, barWidth, kBarHeight), kBarHeight / 2.0, kBarHeight / 2.0);
  }
  const int labelX = 3 * barWidth + 2 * kBarGap + kLabelGap;
  // At the smallest bar width the label can run out of space; its area then stops at zero width
  // instead of going negative, and the text is elided to fit.
  const QRect area(labelX, 0, qMax(0, width() - labelX), height());
  p.setPen(appTheme().strengthLabel);
  p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(label_, Qt::ElideRight, area.width()));
}

SignUpView::SignUpView(QWidget* parent) : QWidget(parent), controller_(reactive::Deps::find<SignUpController>()) {
  setObjectName(QStringLiteral("signUpView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  page_ = new AccountPage({}, this);
  layout->addWidget(page_);
  QWidget* form = page_->form();
  QVBoxLayout* column = page_->column();
  // Captures the controller's pointer and not the view, so the same callable can be copied into
  // both the field and the button.
  auto signUp = [c = controller_] { reactive::spawn(c->signUp(), "signUp"); };

  column->addWidget(AccountPage::title(QStringLiteral("Create an account"), form));
  // A social sign-in ends in this page's own success sequence; the page may be gone by then.
  social_ = new SocialView(
      [c = QPointer<SignUpController>(controller_)](QJsonObject reply) {
        if (c) reactive::spawn(c->handleOnSignup(std::move(reply)), "handleOnSignup");
      },
      form);
  column->addWidget(social_);

  email_ = new AppTextField(AccountPage::emailOptions(TextInputAction::next), form);
  column->addWidget(email_);
  // The hidden state lives in the controller and is handed over as the reactive value itself, not
  // as a copy of its present setting.
  password_ =
      AccountPage::passwordField({.validator = &AppValidator::password,
                                  .onChanged = [c = controller_](const QString& text) { c->password.set(text); },
                                  .onSubmitted = [signUp](const QString&) { signUp(); }},
                                 controller_->isPasswordHidden, form);
  column->addWidget(password_);
  // signUp() takes its credentials from this form, so a field that is not added here has no part
  // in the submission.
  controller_->formKey.add(email_);
  controller_->formKey.add(password_);

  meter_ = new PasswordStrengthMeter(form);
  // Shows the controller's present text first, so the meter does not depend on a change to be
  // right.
  meter_->setPassword(controller_->password());
  controller_->password.listen(this, [this](const QString& text) { meter_->setPassword(text); });
  column->addWidget(meter_);

  signUp_ = new AppButton(QStringLiteral("Sign Up"), {.onTap = signUp}, form);
  signUp_->setObjectName(QStringLiteral("signUpButton"));
  column->addWidget(signUp_);

  login_ = AccountPage::pageLink(
      QStringLiteral("Already have an account?"), QStringLiteral(" Login"),
      [] {
        if (auto* nav = reactive::Navigator::root()) nav->offNamed(AppRoutes::login);
      },
      form, &AppTheme::loginLink);
  login_->setObjectName(QStringLiteral("toLogin"));
  column->addWidget(login_);
  // Takes up the spare height below the link, which keeps the contents together at the top.
  column->addStretch(1);
}
