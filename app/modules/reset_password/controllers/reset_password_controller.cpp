/*
 * Carries one reset request from the validated form to the isEmailSent flag, which
 * ResetPasswordView listens to.
 */
#include "app/modules/reset_password/controllers/reset_password_controller.h"

#include <QJsonObject>

#include "app/data/config/app_logger.h"
#include "app/data/repository/auth_repo.h"
#include "app/utils/busy_overlay.h"

QCoro::Task<> ResetPasswordController::onResetPassword() {
  formKey.save();
  if (!formKey.validate()) co_return;
  BusyOverlay::show();
  const std::optional<QString> address = formKey.value(QStringLiteral("email"));
  if (!address) {
    BusyOverlay::dismiss();
    co_return;
  }
  try {
    const std::optional<QJsonObject> reply = co_await AuthRepository::resetPassword(*address);
    // Only a JSON true counts; a missing status, 1 or "true" leaves the flag as it was.
    if (reply && reply->value(QStringLiteral("status")) == QJsonValue(true)) {
      isEmailSent.set(true);
      isEmailSent.refresh();
    }
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()), QStringLiteral("ResetPasswordController::onResetPassword"));
  }
  // Reached after success, refusal and a logged exception alike.
  BusyOverlay::dismiss();
}
