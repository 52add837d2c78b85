/*
 * Builds two dialog bodies and hands them to AppDialogs for showing. The first is a plain column
 * of fixed lines; the second collects a one-time code and passes it to a check supplied by the
 * caller. The button and the Return key both lead to submit(), which starts runCheck() as a
 * coroutine; checking_ is set in the first and cleared in the second on a refusal. The coroutine
 * can outlast the dialog, so it holds it through a QPointer and looks again after waiting.
 */
#include "app/modules/coin/coins_history/coins_dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/data/config/env_config.h"
#include "app/modules/coin/widgets/coin_widgets.h"
#include "app/ui/components/common_button.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

using namespace coin_widgets;

namespace {
// Caps both sides of the dialog and is also the width open() asks for.
constexpr int kEarnMax = 500;
}

QStringList EarnCoinsDialog::lines() {
  return {
      QStringLiteral("💰 10 Coins per Click: Explore the All Deals section and click any link."),
      QStringLiteral("🎁 Signup Bonus: Instantly receive 5,000 Coins when you sign up."),
      QStringLiteral("📥 Download Bonus: Get an extra 5,000 Coins by installing the ") + EnvConfig::name() +
          QStringLiteral("GPT Shopping AI Extension or ") + EnvConfig::appName() +
          QStringLiteral(" App, and logging in."),
      QStringLiteral("💵 Redeem Rewards: Exchange 20,000 Coins for $20 in your Varnel Wallet (1,000 Coins = $1)."),
      QStringLiteral("🎉 Referral Bonus: Earn 100 Varnel Coins for every friend you refer."),
  };
}

EarnCoinsDialog::EarnCoinsDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("earnCoinsDialog"));
  setMaximumSize(kEarnMax, kEarnMax);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(12);
  column->addLayout(dialogHeader(QStringLiteral("Earn Varnel Coins Effortlessly!"), this));
  for (const QString& line : lines()) {
    auto* l = label(line, AppTextStyles::style14600Sans(), this);
    l->setObjectName(QStringLiteral("earnLine"));
    l->setWordWrap(true);
    column->addWidget(l);
  }
}

void EarnCoinsDialog::open(QWidget* context) {
  AppDialogs::Frame frame;
  frame.preferredWidth = kEarnMax;
  AppDialogs::openDialog(new EarnCoinsDialog, frame, context);
}

OtpDialog::OtpDialog(const QString& email, Check check, QWidget* parent) : QWidget(parent), check_(std::move(check)) {
  setObjectName(QStringLiteral("otpDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  auto* title = label(QStringLiteral("OTP sent to ") + email, AppTextStyles::style16600Sans(), this);
  title->setObjectName(QStringLiteral("dialogTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  otp_ = field(QStringLiteral("otpField"), QStringLiteral("Enter OTP"), false, this);
  otp_->setInputMethodHints(Qt::ImhDigitsOnly);
  otp_->setAccessibleName(QStringLiteral("Enter OTP"));
  column->addWidget(otp_);
  error_ = label(QString(), AppTextStyles::style12400Sans(), this, &AppTheme::error);
  error_->setObjectName(QStringLiteral("otpError"));
  error_->setWordWrap(true);
  error_->hide();
  column->addWidget(error_);
  // A new code clears the message about the last one.
  connect(otp_, &QLineEdit::textEdited, error_, [this] {
    error_->clear();
    error_->hide();
  });
  submit_ = filledButton(
      QStringLiteral("Submit"), [this] { submit(); }, CommonButton::kFullWidth, 44, this);
  submit_->setObjectName(QStringLiteral("submitButton"));
  column->addWidget(submit_);
  connect(otp_, &QLineEdit::returnPressed, this, [this] { submit(); });
}

QString OtpDialog::errorText() const { return error_->text(); }

// checking_ is needed beside the disabled button, since Return in the field calls this too. An
// empty std::function is turned away because calling it would throw.
void OtpDialog::submit() {
  if (checking_ || !check_) return;
  checking_ = true;
  submit_->setEnabled(false);
  reactive::spawn(runCheck(QPointer<OtpDialog>(this), check_, otp_->text()), "OtpDialog.check");
}

// Static, with its parameters by value: the copies live in the coroutine's frame while the check
// is awaited, so they stay valid if the dialog is deleted meanwhile.
QCoro::Task<> OtpDialog::runCheck(QPointer<OtpDialog> dialog, Check check, QString code) {
  const CoinProvider::Outcome outcome = co_await check(code);
  if (!dialog) co_return;
  if (outcome.granted) {
    // checking_ stays true here, so a dialog on its way out cannot send the code again.
    AppDialogs::closeDialog(dialog);
    co_return;
  }
  dialog->checking_ = false;
  dialog->submit_->setEnabled(true);
  dialog->error_->setText(outcome.message);
  // A refusal with an empty message takes no room under the field.
  dialog->error_->setVisible(!outcome.message.isEmpty());
  dialog->otp_->setFocus();
  // Selects the refused code so that typing replaces it. Selecting does not emit textEdited, so
  // the message stays until the user types.
  dialog->otp_->selectAll();
}

OtpDialog* OtpDialog::open(const QString& email, Check check, QWidget* context) {
  auto* dialog = new OtpDialog(email, std::move(check));
  AppDialogs::Frame frame;
  frame.preferredWidth = 400;
  AppDialogs::openDialog(dialog, frame, context);
  dialog->otp_->setFocus();
  return dialog;
}
