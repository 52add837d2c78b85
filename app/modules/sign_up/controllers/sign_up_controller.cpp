/*
 * Rates passwords for the strength meter and carries a sign-up from the form to the opened shell.
 * signUp() sends the credentials and passes the reply to handleOnSignup(), which social sign-ups
 * enter directly.
 */
#include "app/modules/sign_up/controllers/sign_up_controller.h"

#include "app/data/config/theme_service.h"
#include "app/data/config/app_logger.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/login/controllers/account_session.h"
#include "app/routes/app_routes.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/navigator.h"

namespace {
constexpr int kErrorToast = 2;
}

PasswordStrength PasswordStrength::of(const QString& password) {
  const qsizetype trimmed = password.trimmed().size();
  PasswordStrength s;
  // Six letters light two bars and read "Medium"; nine light all three and read "Strong"; an empty
  // password lights none and reads "Weak".
  s.bars = {trimmed > 0, trimmed > 0 && password.size() >= 4, trimmed >= 9};
  s.label = trimmed < 5 ? QStringLiteral("Weak") : trimmed < 8 ? QStringLiteral("Medium") : QStringLiteral("Strong");
  return s;
}

QColor PasswordStrength::barColor(int bar, bool lit) {
  const AppTheme& theme = appTheme();
  const std::array<QColor, 3> litColours{theme.strengthWeak, theme.strengthMedium, theme.strengthStrong};
  // An unlit bar, or an index outside 0 to 2, gets the off colour.
  return lit && bar >= 0 && bar < 3 ? litColours[size_t(bar)] : theme.strengthOff;
}

QCoro::Task<> SignUpController::signUp() {
  const auto credentials = submittedCredentials(formKey);
  if (!credentials) co_return;
  try {
    const std::optional<QJsonObject> reply = co_await AuthRepository::signUp(credentials->first, credentials->second);
    if (reply) co_await handleOnSignup(*reply);
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()), QStringLiteral("SignUpController::signUp"));
  }
  // Reached after success, an empty reply and an exception alike. Only static calls are made here,
  // as the controller may be gone by now.
  BusyOverlay::dismiss();
}

// The reply is taken by value so that the coroutine owns it across its suspension.
QCoro::Task<> SignUpController::handleOnSignup(QJsonObject reply) {
  QString why;
  const std::optional<AccountSession> session = AccountSession::fromReply(reply, &why);
  if (!session) {
    logE(QStringLiteral("Sign Up failed: ") + why);
    MyToast::myShowToast(QStringLiteral("Sign Up failed"), kErrorToast);
    BusyOverlay::dismiss();
    co_return;
  }
  // If the hand-over below throws, the session is already stored but the shell is not opened.
  session->store();
  co_await handGuestThreadToAccount();
  BusyOverlay::dismiss();
  // Closes this page and with it this controller: nothing of it is used after this line.
  if (auto* nav = reactive::Navigator::root()) nav->offAllNamed(AppRoutes::responsiveNavBar);
}
