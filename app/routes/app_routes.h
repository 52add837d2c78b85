// The names of the application's routes. Names only, no code: every layer may include this
// header to open a route through the navigator without knowing its page (the table that builds
// the pages is AppPages, app_pages.h, which only the root includes).
#pragma once

#include <QString>

struct AppRoutes {
  static inline const QString splash = QStringLiteral("/splash");
  static inline const QString chat = QStringLiteral("/chat");
  static inline const QString login = QStringLiteral("/login");
  static inline const QString signUp = QStringLiteral("/sign-up");
  static inline const QString resetPassword = QStringLiteral("/reset-password");
  static inline const QString responsiveNavBar = QStringLiteral("/responsive-nav-bar");
  static inline const QString space = QStringLiteral("/space");
  static inline const QString library = QStringLiteral("/library");
};
