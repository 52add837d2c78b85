/*
 * Assembles the sign-in form inside an AccountPage and connects it to the LoginController found in
 * Deps. The button and the submission of the password field share one closure that starts login(),
 * while a social sign-in bypasses the form and enters at handleOnLogin. View and controller meet
 * in the controller's state: login() takes its values from formKey, and isPasswordHidden drives
 * the eye button.
 */
#include "app/modules/login/views/login_view.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/data/config/app_validator.h"
#include "app/modules/login/controllers/login_controller.h"
#include "app/modules/login/views/account_page.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/social_view.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

// The controller is looked up, not created, so it must be registered before this view is built.
LoginView::LoginView(QWidget* parent) : QWidget(parent), controller_(reactive::Deps::find<LoginController>()) {
  setObjectName(QStringLiteral("loginView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  page_ = new AccountPage({}, this);
  layout->addWidget(page_);
  QWidget* form = page_->form();
  QVBoxLayout* column = page_->column();
  // Captures the controller pointer by value rather than the view, as the closure is copied into
  // both the field and the button.
  auto signIn = [c = controller_] { reactive::spawn(c->login(), "login"); };

  column->addWidget(AccountPage::title(QStringLiteral("Welcome back"), form));
  // A social sign-in ends in this page's own success sequence; the page may be gone by then.
  social_ = new SocialView(
      [c = QPointer<LoginController>(controller_)](QJsonObject reply) {
        // The reply is moved into the coroutine's by-value parameter, so it outlives this callback
        // while the sequence is suspended.
        if (c) reactive::spawn(c->handleOnLogin(std::move(reply)), "handleOnLogin");
      },
      form);
  column->addWidget(social_);

  AppTextFieldOptions email = AccountPage::emailOptions(TextInputAction::next);
  email.autofillHints = {QStringLiteral("email")};
  email_ = new AppTextField(std::move(email), form);
  column->addWidget(email_);
  password_ = AccountPage::passwordField({.validator = &AppValidator::loginPassword,
                                          .onSubmitted = [signIn](const QString&) { signIn(); },
                                          .autofillHints = {QStringLiteral("password")}},
                                         controller_->isPasswordHidden, form);
  column->addWidget(password_);
  // login() asks this form for "email" and "password", the names the two fields were given, so
  // both have to be added.
  controller_->formKey.add(email_);
  controller_->formKey.add(password_);

  forgot_ = AccountPage::linkLine(
      [] {
        return AccountPage::link(QStringLiteral("forgot"), QStringLiteral("Forgot password?"),
                                 AccountPage::textButtonColor());
      },
      [](const QString&) {
        // Pushed on top, so this page stays below; the reset page looks for it there to decide how
        // to return.
        if (auto* nav = reactive::Navigator::root()) nav->push(AppRoutes::resetPassword);
      },
      form);
  forgot_->setObjectName(QStringLiteral("forgotPassword"));
  column->addWidget(forgot_, 0, Qt::AlignLeft);

  signIn_ = new AppButton(QStringLiteral("Sign In"), {.onTap = signIn}, form);
  signIn_->setObjectName(QStringLiteral("signInButton"));
  column->addWidget(signIn_);

  signUp_ = AccountPage::pageLink(
      QStringLiteral("Don't have account?"), QStringLiteral(" Sign Up"),
      [] {
        if (auto* nav = reactive::Navigator::root()) nav->offNamed(AppRoutes::signUp);
      },
      form);
  signUp_->setObjectName(QStringLiteral("toSignUp"));
  column->addWidget(signUp_);
  // Takes the leftover height, so the rows stay packed at the top.
  column->addStretch(1);
}
