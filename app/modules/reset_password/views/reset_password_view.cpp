/*
 * Shows the password-reset page and switches its texts and button between asking for an address
 * and confirming the e-mail. The constructor builds the widgets once; showState then fills them
 * from the controller's isEmailSent, at the start and on each notification. Typing copies the
 * address into the controller, which is where the confirmation reads it from once the field is
 * gone.
 */
#include "app/modules/reset_password/views/reset_password_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_validator.h"
#include "app/modules/login/views/account_page.h"
#include "app/modules/reset_password/controllers/reset_password_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/string_ext.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

ResetPasswordView::ResetPasswordView(QWidget* parent)
    : QWidget(parent), controller_(reactive::Deps::find<ResetPasswordController>()) {
  setObjectName(QStringLiteral("resetPasswordView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  page_ = new AccountPage({.topBar = false, .footer = false}, this);
  layout->addWidget(page_);
  QWidget* form = page_->form();
  QVBoxLayout* column = page_->column();
  // Shared by the button, in both of its states, and by submitting the field.
  auto request = [c = controller_] { reactive::spawn(c->onResetPassword(), "onResetPassword"); };

  title_ = AccountPage::title(QString(), form);
  title_->setAlignment(Qt::AlignCenter);
  column->addWidget(title_);
  text_ = new QLabel(form);
  text_->setObjectName(QStringLiteral("resetText"));
  text_->setFont(AppTextStyles::style16400Sans().font());
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  text_->setTextFormat(Qt::PlainText);  // the address is the user's text
  column->addWidget(text_);

  AppTextFieldOptions email = AccountPage::emailOptions(TextInputAction::done);
  // Kept outside the field because showState still needs the address after it has removed the
  // field.
  email.onChanged = [c = controller_](const QString& text) { c->email.set(text.trimmed()); };
  email.onSubmitted = [request](const QString&) { request(); };
  email_ = new AppTextField(std::move(email), form);
  column->addWidget(email_);
  controller_->formKey.add(email_);

  button_ = new AppButton(QStringLiteral("Continue"), {.onTap = request}, form);
  button_->setObjectName(QStringLiteral("resetButton"));
  column->addWidget(button_);

  login_ = AccountPage::pageLink(
      QStringLiteral("Back to"), QStringLiteral(" Login"),
      [] {
        // Back to the login page this page was opened from, with the pages under it (a guest's
        // chat) kept, so the way back to them stays.
        auto* nav = reactive::Navigator::root();
        if (!nav) return;
        const QStringList stack = nav->stack();
        // The size test comes first so that the index cannot go below zero. With chat, login and
        // reset on the stack, index 1 is the login page and back() returns to it; with the reset
        // page alone, the login page is opened by name.
        if (stack.size() > 1 && stack[stack.size() - 2] == AppRoutes::login) {
          nav->back();
        } else {
          nav->offNamed(AppRoutes::login);
        }
      },
      form, &AppTheme::loginLink);
  login_->setObjectName(QStringLiteral("backToLogin"));
  column->addWidget(login_);
  column->addStretch(1);

  // Comes last because it uses the title, text, button and field made above. If the flag is
  // already set, the field is removed straight away.
  showState();
  controller_->isEmailSent.listen(this, [this](bool) { showState(); });
}

// The change is one-way: the first branch sets texts only and does not bring back a removed field.
void ResetPasswordView::showState() {
  const bool sent = controller_->isEmailSent();
  if (!sent) {
    title_->setText(QStringLiteral("Reset Your Password"));
    text_->setText(
        QStringLiteral("Enter your Email address and we will send you instructions to reset your password."));
    button_->setLabel(QStringLiteral("Continue"));
    return;
  }
  title_->setText(QStringLiteral("Check Your Email"));
  text_->setText(QStringLiteral("Please check the email address\n") + StringExt::obscureEmail(controller_->email()) +
                 QStringLiteral("\nfor instructions to reset your password."));
  // The field leaves the form; its last value stays in the form's map for "Send Again".
  if (email_) {
    // Hidden at once because deleteLater acts only when control is back in the event loop, and the
    // request may have come from this very field. The null pointer makes a repeated call after
    // "Send Again" skip this block; emailField() returns null from then on.
    email_->hide();
    email_->deleteLater();
    email_ = nullptr;
  }
  button_->setLabel(QStringLiteral("Send Again"));
}
