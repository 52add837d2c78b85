// The account side of the backend API. Static, stateless operations; each reports refusals and
// failures to the user itself and never throws towards its caller, except where noted.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "platform/plugins/firebase_auth/firebase_auth.h"

// Which provider a social sign-in came from.
enum class SocialProvider { microsoft, google };

class AuthRepository {
 public:
  // Password sign-in. The reply when the backend accepted it (`success` true), else nothing after
  // an error toast with the backend's message or "Login failed". An empty reply gives nothing and
  // no toast.
  static QCoro::Task<std::optional<QJsonObject>> login(QString email, QString password);
  // Password sign-up, as login with "Sign Up failed". Errors other than failed requests (a
  // `message` that is not text) are passed on.
  static QCoro::Task<std::optional<QJsonObject>> signUp(QString email, QString password);
  // Asks for the password-reset e-mail and toasts the backend's message (error toast when refused
  // or without a reply). The reply, refused or not; nothing when there was none or it failed.
  static QCoro::Task<std::optional<QJsonObject>> resetPassword(QString email);
  // Refreshes the signed-in user's server record; stores a renewed token. Shows nothing.
  static QCoro::Task<> updateUserInfo();
  // Signs out on the backend; on success ends the session and opens "/chat". Shows the loader
  // while it runs and a toast either way.
  static QCoro::Task<> logoutApi();
  // The public IP address from the IP-echo service, stored in the "ipAddress" cell; nothing on failure.
  static QCoro::Task<std::optional<QString>> getPublicIpAddress();

  // Sign-in with a Microsoft account in the web-authentication window (authorization code with
  // state and PKCE), then the backend registration. The reply as `login` gives it, or nothing
  // after the user was told (a closed window, a refusal, a failed request or token).
  static QCoro::Task<std::optional<QJsonObject>> continueWithMS();
  // Sign-in with a Google account in the system browser (the installed-application flow over a
  // loopback listener, at most the sign-in time limit) under the loading overlay, then the backend
  // registration. The reply, or nothing with the overlay dismissed.
  static QCoro::Task<std::optional<QJsonObject>> continueWithGoogle();
  // The backend registration of a provider's user: the id and e-mail from the verified ID token,
  // or, without one, from the authentication back end's sign-in with the credential; then
  // "app/social_register_user". The reply when accepted, else nothing after a toast.
  static QCoro::Task<std::optional<QJsonObject>> _handleUserCreds(std::optional<QString> idToken,
                                                                  plugins::AuthCredential oAuthCredential,
                                                                  SocialProvider provider);

 private:
  static QCoro::Task<> _updateUserInfo(bool isRepeat);
};
