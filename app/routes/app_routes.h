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
  static inline const QString spaceDetail = QStringLiteral("/space-detail");
  static inline const QString zurUzire = QStringLiteral("/zur-uzire");
  static inline const QString coins = QStringLiteral("/coins");
  static inline const QString folder = QStringLiteral("/folder");
  static inline const QString chatHistory = QStringLiteral("/chat-history");
  static inline const QString searchChatHistory = QStringLiteral("/search-chat-history");
  static inline const QString voiceMode = QStringLiteral("/voice-mode");
  static inline const QString deals = QStringLiteral("/deals");
  static inline const QString settingsMain = QStringLiteral("/settings-main");
  static inline const QString faq = QStringLiteral("/faq");
  static inline const QString accountDeletion = QStringLiteral("/account-deletion");
  static inline const QString exploreGpt = QStringLiteral("/explore-gpt");
  static inline const QString videdOzo = QStringLiteral("/vided-ozo");
  static inline const QString historyAndPayout = QStringLiteral("/history-and-payout");
  static inline const QString withdraw = QStringLiteral("/withdraw");
  // Full names of the children.
  static inline const QString settingsDeals = settingsMain + deals;
  static inline const QString settingsHistoryAndPayout = settingsMain + historyAndPayout;
  static inline const QString settingsWithdraw = settingsMain + withdraw;
  static inline const QString exploreVidedOzo = exploreGpt + videdOzo;
  // The drawer's referral entry: no page, it opens the referral dialog.
  static inline const QString referral = QStringLiteral("referral");
};
