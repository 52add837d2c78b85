// The module's own cells over the shared store file; they cache independently of the host's.
#pragma once

#include "app/data/local/store/local_store.h"
#include "app/data/models/user_entity.h"

namespace fenmark {

class LocalStore {
 public:
  static ::_StoreObject<QString>& user();           // "user_data", shared with the host
  static ::_StoreObject<QString>& authToken();      // "auth_token", shared with the host
  static ::_StoreObject<QString>& ipAddress();      // "ip_address", the module's own
  static ::_StoreObject<int>& themeMode();          // "theme_mode", shared with the host
  static ::_StoreObject<QString>& refreshToken();   // "refresh_token", the module's own (a secret)
  static ::_StoreObject<QString>& currentLocale();  // "current_locale", shared with the host, read only
};

struct UserEntity {
  std::optional<QString> userId, email, uid, accessToken, refreshToken;
  std::optional<QJsonValue> phoneNumber;
  std::optional<bool> loggedIn;
  std::optional<int> expiresIn;
  static UserEntity fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct AppEncryption {
  static QString decrypt(const QString& hex);
};

class UserProvider {
 public:
  static std::optional<UserEntity>& user();
  static std::optional<QString>& authToken();
  // The module's own refresh token, as its cell held it at the last load (none when empty).
  static std::optional<QString>& refreshToken();
  static void loadUser();
  static void onLogout();
};

// The locale the store names ("current_locale"), "en_US" when it names none.
QString currentLocale();

enum class ThemeMode { system, light, dark };

class ThemeProvider {
 public:
  static ThemeMode current();
  static QCoro::Task<> getThemeModeFromStore();
  static QCoro::Task<> setThemeMode(ThemeMode mode);

 private:
  // The mode in force, and the host's theme service told (when it is there).
  static void _follow(ThemeMode mode);
};

}  // namespace fenmark
