// The signed-in session of the run: flag, user and tokens, persisted through the store cells.
#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "app/data/models/user_entity.h"
#include "platform/reactive/rx.h"

// The two tokens of a session. Distinct types, so that a sign-in cannot hand them over swapped.
struct AuthToken {
  explicit AuthToken(QString v) : value(std::move(v)) {}
  QString value;
};
struct RefreshToken {
  explicit RefreshToken(QString v) : value(std::move(v)) {}
  QString value;
};

class UserProvider {
 public:
  // Throws when loadUser has not run yet.
  static bool isLoggedIn();
  static const std::optional<UserEntity>& user();
  static const std::optional<QString>& refreshToken();
  // Observable signed-in flag, for views that follow the session.
  static reactive::Rx<bool>& loggedInRx();

  static void onLogin(const UserEntity& user, const AuthToken& authToken, const RefreshToken& refreshToken);
  static void onLogout();
  // Restores the session from "user_data". A record that cannot be deciphered or decoded leaves
  // the user signed out, with an error record in the application log.
  static void loadUser();
  static void setUserData(const std::optional<UserEntity>& user);
  static void setAuthToken(const std::optional<QString>& token);
  static QString getRoute();
  static void resetForTests();
};

class GeneralProvider {
 public:
  static QString ipAddress();
  static QString encryptedIpAddress();
  static reactive::Rx<QString>& appVersion();
  static reactive::Rx<QString>& packageName();
  static reactive::Rx<int>& configVersion();
  static void resetForTests();
};

// Reads the installed version and opens the force-update dialog when it is below configVersion.
// Throws when the version text has fewer than 5 characters or its tail is not a plain integer.
QCoro::Task<> getAppVersion();
// The dialog opener the dialogs register (none: the request is only logged).
void setForceUpdateOpener(std::function<void()> opener);
