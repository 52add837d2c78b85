#include "app/modules/login/views/login_view.h"

#include <QVBoxLayout>

#include "app/data/config/app_validator.h"
#include "app/modules/login/controllers/login_controller.h"
#include "app/modules/login/views/account_page.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_text_form_field.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {
constexpr QRgb kLinkColor = 0xFFA2104Bu;
}

LoginView::LoginView(QWidget* parent) : QWidget(parent), controller_(reactive::Deps::find<LoginController>()) {
  setObjectName(QStringLiteral("loginView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  page_ = new AccountPage({}, this);
  layout->addWidget(page_);
  QWidget* form = page_->form();
  QVBoxLayout* column = page_->column();
  auto signIn = [c = controller_] { reactive::spawn(c->login(), "login"); };

  column->addWidget(AccountPage::title(QStringLiteral("Welcome back"), form));

  email_ = new AppTextField({.name = QStringLiteral("email"),
                             .hintText = QStringLiteral("Enter Your Email Id"),
                             .keyboardType = TextInputType::emailAddress,
                             .inputAction = TextInputAction::next,
                             .validator = &AppValidator::email,
                             .autofillHints = {QStringLiteral("email")}},
                            form);
  column->addWidget(email_);

  toggle_ =
      AccountPage::visibilityToggle([c = controller_] { c->isPasswordHidden.set(!c->isPasswordHidden()); }, nullptr);
  password_ = new AppTextField({.name = QStringLiteral("password"),
                                .hintText = QStringLiteral("Password"),
                                .keyboardType = TextInputType::visiblePassword,
                                .inputAction = TextInputAction::done,
                                .suffixIcon = toggle_,
                                .validator = &AppValidator::loginPassword,
                                .obscureText = true,
                                .onSubmitted = [signIn](const QString&) { signIn(); },
                                .autofillHints = {QStringLiteral("password")}},
                               form);
  column->addWidget(password_);
  controller_->formKey.add(email_);
  controller_->formKey.add(password_);
  auto showHidden = [this](bool hidden) {
    password_->setObscureText(hidden);
    AccountPage::showHidden(toggle_, hidden);
  };
  showHidden(controller_->isPasswordHidden());
  controller_->isPasswordHidden.listen(this, showHidden);

  forgot_ = AccountPage::linkLine(
      [] {
        return AccountPage::link(QStringLiteral("forgot"), QStringLiteral("Forgot password?"),
                                 AccountPage::textButtonColor());
      },
      [](const QString&) {
        if (auto* nav = reactive::Navigator::root()) nav->push(AppRoutes::resetPassword);
      },
      form);
  forgot_->setObjectName(QStringLiteral("forgotPassword"));
  column->addWidget(forgot_, 0, Qt::AlignLeft);

  signIn_ = new AppButton(QStringLiteral("Sign In"), {.onTap = signIn}, form);
  signIn_->setObjectName(QStringLiteral("signInButton"));
  column->addWidget(signIn_);

  signUp_ = AccountPage::linkLine(
      [] {
        return QStringLiteral("Don't have account?") +
               AccountPage::link(QStringLiteral("sign-up"), QStringLiteral(" Sign Up"), QColor::fromRgba(kLinkColor));
      },
      [](const QString&) {
        if (auto* nav = reactive::Navigator::root()) nav->offNamed(AppRoutes::signUp);
      },
      form);
  signUp_->setObjectName(QStringLiteral("toSignUp"));
  signUp_->setAlignment(Qt::AlignCenter);
  column->addWidget(signUp_);
  column->addStretch(1);
}
