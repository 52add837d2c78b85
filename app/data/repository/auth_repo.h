// The account side of the backend API. Static, stateless operations; each reports refusals and
// failures to the user itself and never throws towards its caller, except where noted.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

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

 private:
  static QCoro::Task<> _updateUserInfo(bool isRepeat);
};
