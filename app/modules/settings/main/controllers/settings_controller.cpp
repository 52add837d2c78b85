/*
 * Builds the rows of the settings screen and carries out what they do. The four lists are filled
 * in onInit, and each row holds a callback that either pushes a route on the root navigator or
 * emits a signal for the view to act on. Opening a page also emits leaving, so that a surrounding
 * dialog closes. Deleting chats runs as a coroutine that rechecks whether the controller still
 * exists after each wait.
 */
#include "app/modules/settings/main/controllers/settings_controller.h"

#include <QPointer>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/settings/repository/settings_repository.h"
#include "app/routes/app_routes.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "app/utils/dialog_requests.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

// A null repository is replaced by SettingsRepositoryImpl, so repository_ is set from here on. The
// theme service is a borrowed pointer that this class does not delete.
SettingsController::SettingsController(std::unique_ptr<SettingsRepository> repository)
    : repository_(repository ? std::move(repository) : std::make_unique<SettingsRepositoryImpl>()),
      themeService_(themeService()) {}

SettingsController::~SettingsController() = default;

void SettingsController::onInit() {
  // Taken over before listening, so the switch starts on the applied theme and not on the field's
  // default of false.
  darkMode.set(themeService_->isDarkMode().value());
  // The switch shows the applied theme, also when it changes elsewhere (the system's, another window).
  themeService_->isDarkMode().listen(this, [this](bool dark) { darkMode.set(dark); });
  _buildSettingsForDesktop();
}

// Emits leaving first, so a dialog is told to close before the new page is pushed. Without a root
// navigator the signal still goes out, but no page opens.
void SettingsController::openRoute(const QString& route) {
  emit leaving();
  if (auto* root = reactive::Navigator::root()) root->push(route);
}

void SettingsController::openScreen(Screen screen) {
  // The page is asked for before the dialog is told to close: closing it releases this controller.
  emit screenRequested(screen);
  emit leaving();
}

// Fills all four lists from the state at this moment. Row callbacks capture this controller as a
// plain pointer, so a copied row must not be tapped once the controller is gone.
void SettingsController::_buildSettingsForDesktop() {
  using T = SettingsListModel::Trailing;
  // These two rows have no tap callback: the switch or button at their end does the work.
  generalSettings.set({
      {QStringLiteral("Dark Mode"), std::nullopt, std::nullopt, T::darkModeSwitch, {}, {}},
      {QStringLiteral("Delete All Chats"), std::nullopt, std::nullopt, T::deleteAllButton, {}, {}},
  });
  QList<SettingsListModel> rewards = {
      {QStringLiteral("Cashback"),
       std::nullopt,
       QStringLiteral("assets/svg/cashbackIcon.svg"),
       T::none,
       {},
       [this] { openRoute(AppRoutes::settingsDeals); }},
      {QStringLiteral("History & Payout"),
       std::nullopt,
       QStringLiteral("assets/svg/historyPayout.svg"),
       T::none,
       {},
       [this] { openRoute(AppRoutes::settingsHistoryAndPayout); }},
      {QStringLiteral("Withdraw"),
       std::nullopt,
       QStringLiteral("assets/svg/withdraw.svg"),
       T::none,
       {},
       [this] { openRoute(AppRoutes::settingsWithdraw); }},
  };
  // showCoinsHistory decides two rows in opposite ways. With true, rewards gets 4 rows and account
  // 2; with false, both get 3, because Coins History is left out and Delete Account is added.
  if (showCoinsHistory())
    rewards.append({QStringLiteral("Coins History"),
                    std::nullopt,
                    QStringLiteral("assets/svg/varnel_coins.svg"),
                    T::none,
                    {},
                    [this] { openRoute(AppRoutes::coins); }});
  rewardsSettings.set(rewards);
  const auto& user = UserProvider::user();
  // Without a user or an e-mail the Email row stays, with empty text at its end.
  const QString email = user && user->email ? *user->email : QString();
  QList<SettingsListModel> account = {
      {QStringLiteral("Email"), std::nullopt, QStringLiteral("assets/svg/emailLogo.svg"), T::text, email, {}},
      {QStringLiteral("Logout"),
       std::nullopt,
       QStringLiteral("assets/svg/logoutIcon.svg"),
       T::none,
       {},
       [] { reactive::spawn(AuthRepository::logoutApi(), "logoutApi"); }},
  };
  if (!showCoinsHistory())
    account.append(
        {QStringLiteral("Delete Account"), std::nullopt, QStringLiteral("assets/svg/delete.svg"), T::none, {}, [this] {
           openRoute(AppRoutes::accountDeletion);
         }});
  accountSettings.set(account);
  const QString link = QStringLiteral("assets/svg/externalLinkIcon.svg");
  quickLinksSettings.set({
      {QStringLiteral("About"), std::nullopt, link, T::none, {}, [this] { openScreen(Screen::about); }},
      {QStringLiteral("Terms"), std::nullopt, link, T::none, {}, [this] { openScreen(Screen::terms); }},
      {QStringLiteral("Privacy"), std::nullopt, link, T::none, {}, [this] { openScreen(Screen::privacy); }},
      {QStringLiteral("FAQ"),
       std::nullopt,
       QStringLiteral("assets/svg/faqIcon.svg"),
       T::none,
       {},
       [this] { openRoute(AppRoutes::faq); }},
      {QStringLiteral("Contact Us"),
       std::nullopt,
       QStringLiteral("assets/svg/contactUsIcon.svg"),
       T::none,
       {},
       [this] { openScreen(Screen::contact); }},
  });
}

// The case numbers follow the order of categories, so index 2 is "Account". Reordering that list
// means changing these cases as well.
QList<SettingsListModel> SettingsController::selectedSettings() const {
  switch (selectedCategory()) {
    case 0:
      return generalSettings();
    case 1:
      return rewardsSettings();
    case 2:
      return accountSettings();
    case 3:
      return quickLinksSettings();
    default:
      return {};
  }
}

void SettingsController::setDarkMode(bool on) {
  themeService_->setThemeMode(on ? AppThemeMode::dark : AppThemeMode::light);
  darkMode.set(on);
}

// Works in order: confirm, check the login, send the request under a busy overlay, then report by
// toast. Each early return comes before the overlay is shown or after it is dismissed.
QCoro::Task<> SettingsController::deleteAllChats() {
  // The dialog can close and release the controller during a wait; this pointer then turns null,
  // and the code stops before touching members.
  QPointer<SettingsController> self(this);
  const bool confirmed = co_await DialogRequests::confirm(
      QStringLiteral("Are you sure you want to delete chat history?"), std::nullopt, QStringLiteral("Ok"));
  if (!confirmed || !self) co_return;
  const auto& user = UserProvider::user();
  if (!UserProvider::isLoggedIn() || !user || !user->uid || user->uid->isEmpty()) {
    // A guest has no saved chats on the backend: nothing is sent.
    MyToast::myShowToast(QStringLiteral("Sign in to delete your chat history"), 3);
    co_return;
  }
  BusyOverlay::show();
  QVariantMap reply;
  bool failed = false;
  try {
    reply = co_await repository_->deleteChats();
  } catch (const std::exception& e) {
    // The exception is only recorded here, so the code below still runs and takes the overlay
    // down.
    logE(QStringLiteral("Error deleting chat history: ") + QString::fromUtf8(e.what()));
    failed = true;
  }
  // Dismissed before the self check, otherwise the overlay would stay up when the controller has
  // gone in the meantime.
  BusyOverlay::dismiss();
  if (!self) co_return;
  const QVariant success = reply.value(QStringLiteral("success"));
  const QVariant status = reply.value(QStringLiteral("status"));
  // Accepts a boolean true under either key, or the text "success" under status. A reply of
  // {"success": "true"} does not count, because that value is a string, and an empty reply counts
  // as failure.
  const bool ok = !failed && ((success.typeId() == QMetaType::Bool && success.toBool()) ||
                              (status.typeId() == QMetaType::Bool && status.toBool()) ||
                              status == QVariant(QStringLiteral("success")));
  const QString message = reply.value(QStringLiteral("message")).toString();
  if (ok) {
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Chat history deleted") : message, 1);
    // Told only after a confirmed deletion, so a failed request leaves the chat side as it was.
    ChatController::allThreadsDeleted();
  } else
    MyToast::myShowToast(message.isEmpty() || failed ? QStringLiteral("Unable to delete chat history") : message, 2);
}

void SettingsController::openLogViewer() {
  // Taps 1 to 4 raise the count and return; the fifth makes it 5, passes and resets it to 0. No
  // time limit applies, so slow taps add up too.
  if (++tapCount <= 4) return;
  tapCount = 0;
  emit logViewerRequested();
}
