/*
 * Carries a sign-in from the submitted form to a stored session and hands the guest's chat over to
 * the account. A server reply becomes an AccountSession only once its user and tokens have been
 * checked, and store() then passes them to UserProvider. The last two functions work on the main
 * chat's controller and do without it when none is registered.
 */
#include "app/modules/login/controllers/account_session.h"

#include <QPointer>
#include <QVariantMap>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/utils/busy_overlay.h"
#include "platform/reactive/deps.h"

namespace {
const QString kMainChatTag = QStringLiteral("default");
}

// Any failed check returns nullopt and puts the reason in why, which may be null.
std::optional<AccountSession> AccountSession::fromReply(const QJsonObject& reply, QString* why) {
  auto fail = [why](const QString& reason) -> std::optional<AccountSession> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const QJsonValue data = reply.value(QStringLiteral("data"));
  if (!data.isObject()) return fail(QStringLiteral("the reply's data is not an object"));
  const QJsonObject d = data.toObject();
  AccountSession s;
  try {
    s.user = UserEntity::fromJson(d);
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  const QJsonValue access = d.value(QStringLiteral("access_token"));
  if (!access.isString() || access.toString().isEmpty())
    return fail(QStringLiteral("the reply carries no access token"));
  s.authToken = access.toString();
  const QJsonValue refresh = d.value(QStringLiteral("refresh_token"));
  // The refresh token is optional: a missing or null one passes and is kept as an empty string,
  // while a number, for example, is refused.
  if (!refresh.isUndefined() && !refresh.isNull() && !refresh.isString())
    return fail(QStringLiteral("the reply's refresh token is not a text"));
  s.refreshToken = refresh.toString();
  return s;
}

void AccountSession::store() const { UserProvider::onLogin(user, AuthToken(authToken), RefreshToken(refreshToken)); }

// On success the busy overlay is still up on return, so dismissing it falls to the caller; both
// failure paths leave it down.
std::optional<std::pair<QString, QString>> submittedCredentials(AppForm& form) {
  form.save();
  if (!form.validate()) return std::nullopt;
  BusyOverlay::show();
  const std::optional<QString> email = form.value(QStringLiteral("email"));
  const std::optional<QString> password = form.value(QStringLiteral("password"));
  if (!email || !password) {
    BusyOverlay::dismiss();
    return std::nullopt;
  }
  return std::pair{*email, *password};
}

QCoro::Task<> handGuestThreadToAccount() {
  QPointer<ChatController> chat = reactive::Deps::tryFind<ChatController>(kMainChatTag);
  if (!chat) co_return;
  try {
    co_await chat->assignSessionChatToUser();
  } catch (const std::exception& e) {
    // The error ends here in the log, so a failed handover does not fail the caller that awaits
    // it.
    logE(QString::fromUtf8(e.what()), QStringLiteral("assignSessionChatToUser"));
  }
}

QVariant shellArgumentsAfterSignIn() {
  auto* chat = reactive::Deps::tryFind<ChatController>(kMainChatTag);
  // With no main chat the result is an invalid QVariant, not an empty map.
  if (!chat) return {};
  return QVariantMap{{QStringLiteral("global_chat_id"), chat->globalChatId()},
                     {QStringLiteral("chat_list"), QVariant::fromValue(chat->messages())}};
}
