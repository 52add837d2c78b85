#include "app/modules/login/controllers/login_controller.h"

#include "app/data/config/app_logger.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/login/controllers/account_session.h"
#include "app/routes/app_routes.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "fenmark/app/fenmark_module.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {
constexpr int kErrorToast = 2;
}

QCoro::Task<> LoginController::login() {
  const auto credentials = submittedCredentials(formKey);
  if (!credentials) co_return;
  try {
    const std::optional<QJsonObject> reply = co_await AuthRepository::login(credentials->first, credentials->second);
    // The sign-in ends with the shell, so the loader stays up through the whole sequence.
    if (reply) co_await handleOnLogin(*reply);
  } catch (...) {
    BusyOverlay::dismiss();
    throw;
  }
  BusyOverlay::dismiss();
}

QCoro::Task<> LoginController::handleOnLogin(QJsonObject reply) {
  QString why;
  const std::optional<AccountSession> session = AccountSession::fromReply(reply, &why);
  if (!session) {
    logE(QStringLiteral("Login failed: ") + why);
    MyToast::myShowToast(QStringLiteral("Login failed"), kErrorToast);
    BusyOverlay::dismiss();
    co_return;
  }
  BusyOverlay::show();
  session->store();
  co_await handGuestThreadToAccount();
  // The design module reads the session that was just stored.
  reactive::spawn(fenmark::initializeModule(), "initializeModule");
  const QVariant arguments = shellArgumentsAfterSignIn();
  BusyOverlay::dismiss();
  // Closes this page and with it this controller: nothing of it is used after this line.
  if (auto* nav = reactive::Navigator::root()) nav->offAllNamed(AppRoutes::responsiveNavBar, arguments);
}
