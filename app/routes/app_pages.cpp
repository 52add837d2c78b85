#include "app/routes/app_pages.h"

#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat_history/bindings/chat_history_binding.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/chat_history/views/chat_history_view.h"
#include "app/modules/chat_history/views/chat_search_view.h"
#include "app/modules/coin/bindings/coins_history_binding.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/explore_gpt/bindings/explore_gpt_binding.h"
#include "app/modules/explore_gpt/controllers/explore_gpt_controller.h"
#include "app/modules/explore_gpt/views/explore_gpt_view.h"
#include "app/modules/history_and_payout/bindings/history_and_payout_binding.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/library/bindings/library_binding.h"
#include "app/modules/library/controllers/library_controller.h"
#include "app/modules/library/views/library_view.h"
#include "app/modules/login/bindings/login_binding.h"
#include "app/modules/login/views/login_view.h"
#include "app/modules/reset_password/bindings/reset_password_binding.h"
#include "app/modules/reset_password/views/reset_password_view.h"
#include "app/modules/responsive_nav_bar/bindings/responsive_nav_bar_binding.h"
#include "app/modules/responsive_nav_bar/views/responsive_nav_bar_view.h"
#include "app/modules/settings/account_deletion/bindings/delete_account_binding.h"
#include "app/modules/settings/account_deletion/controllers/delete_account_controller.h"
#include "app/modules/settings/account_deletion/views/delete_account_view.h"
#include "app/modules/settings/deals/bindings/deals_binding.h"
#include "app/modules/settings/deals/controllers/deals_controller.h"
#include "app/modules/settings/main/bindings/settings_binding.h"
#include "app/modules/settings/main/views/settings_view.h"
#include "app/modules/settings/profile/faq_screen/faq_view.h"
#include "app/modules/sign_up/bindings/sign_up_binding.h"
#include "app/modules/sign_up/views/sign_up_view.h"
#include "app/modules/space/main/bindings/space_binding.h"
#include "app/modules/space/main/views/space_view.h"
#include "app/modules/space/models/space_responses.h"
#include "app/modules/space/space_detail/bindings/space_detail_binding.h"
#include "app/modules/space/space_detail/views/space_detail_view.h"
#include "app/modules/splash/bindings/splash_binding.h"
#include "app/modules/splash/views/splash_view.h"
#include "app/modules/vided_ozo/bindings/vided_ozo_binding.h"
#include "app/modules/vided_ozo/controllers/vided_ozo_controller.h"
#include "app/modules/vided_ozo/views/vided_ozo_view.h"
#include "app/modules/voice_mode/bindings/voice_mode_binding.h"
#include "app/modules/voice_mode/controllers/voice_mode_controller.h"
#include "app/modules/voice_mode/views/voice_mode_view.h"
#include "app/modules/withdraw/bindings/withdraw_binding.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/modules/zur_uzire/bindings/zur_uzire_binding.h"
#include "app/modules/zur_uzire/controllers/folder_controller.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/placeholder_page.h"
#include "platform/reactive/deps.h"

using reactive::Deps;
using reactive::RouteEntry;
using reactive::RouteSettings;

namespace {
// A page that says what it will hold; `Controller` is the one its binding registered (looked up,
// so that a page never opens without it).
template <typename Controller>
std::function<QWidget*(const RouteSettings&)> later(QString title, QString description, QString tag = {}) {
  return [title, description, tag](const RouteSettings&) -> QWidget* {
    Deps::find<Controller>(tag);
    return new PlaceholderPage(title, description);
  };
}
}  // namespace

QList<RouteEntry> AppPages::routes() {
  return {
      {AppRoutes::splash, [](const RouteSettings&) -> QWidget* { return new SplashView; }, SplashBinding, {}},
      {AppRoutes::login, [](const RouteSettings&) -> QWidget* { return new LoginView; }, LoginBinding, {}},
      {AppRoutes::signUp, [](const RouteSettings&) -> QWidget* { return new SignUpView; }, SignUpBinding, {}},
      {AppRoutes::resetPassword,
       [](const RouteSettings&) -> QWidget* { return new ResetPasswordView; },
       ResetPasswordBinding,
       {}},
      {AppRoutes::responsiveNavBar,
       [](const RouteSettings&) -> QWidget* { return new ResponsiveNavBarView; },
       ResponsiveNavBarBinding,
       {}},
      {AppRoutes::chat, [](const RouteSettings& s) -> QWidget* { return new ChatView(chatTagOf(s)); }, ChatBinding, {}},
      {AppRoutes::library, [](const RouteSettings&) -> QWidget* { return new LibraryView; }, LibraryBinding, {}},
      {AppRoutes::space, [](const RouteSettings&) -> QWidget* { return new SpaceView; }, SpaceBinding, {}},
      {AppRoutes::spaceDetail,
       [](const RouteSettings&) -> QWidget* { return new SpaceDetailView; },
       SpaceDetailBinding,
       {}},
      {AppRoutes::zurUzire,
       later<ZurUzireController>(QStringLiteral("Drive"),
                                 QStringLiteral("Your files and folders, shared files and the trash will be here.")),
       ZurUzireBinding,
       {}},
      {AppRoutes::coins,
       later<CoinsHistoryController>(QStringLiteral("Varnel Coins"),
                                     QStringLiteral("Your coins, their history and your referrals will be here.")),
       CoinsHistoryBinding,
       {}},
      {AppRoutes::folder,
       [](const RouteSettings& s) -> QWidget* {
         Deps::find<FolderController>(folderTagOf(s));
         return new PlaceholderPage(QStringLiteral("Folder"), QStringLiteral("This folder's files will be here."));
       },
       FolderBinding,
       {}},
      {AppRoutes::chatHistory,
       [](const RouteSettings&) -> QWidget* { return new ChatHistoryView(true); },
       ChatHistoryBinding,
       {}},
      {AppRoutes::searchChatHistory, [](const RouteSettings&) -> QWidget* { return new ChatSearchView; }, {}, {}},
      {AppRoutes::voiceMode,
       [](const RouteSettings&) -> QWidget* { return new VoiceModeView(Deps::find<VoiceModeController>()); },
       VoiceModeBinding,
       {}},
      {AppRoutes::deals,
       later<DealsController>(QStringLiteral("Deals"),
                              QStringLiteral("Store offers with cashback and their links will be here.")),
       DealsBinding,
       {}},
      {AppRoutes::settingsMain,
       [](const RouteSettings&) -> QWidget* { return new SettingsView; },
       SettingsBinding,
       {
           {AppRoutes::deals,
            later<DealsController>(QStringLiteral("Cashback"),
                                   QStringLiteral("Store offers with cashback and their links will be here.")),
            DealsBinding,
            {}},
           {AppRoutes::historyAndPayout,
            [](const RouteSettings&) -> QWidget* {
              Deps::find<WithdrawController>();
              Deps::find<HistoryAndPayoutController>();
              return new PlaceholderPage(QStringLiteral("History & Payout"),
                                         QStringLiteral("Your cashback history and payouts will be here."));
            },
            HistoryAndPayoutBinding,
            {}},
           {AppRoutes::withdraw,
            [](const RouteSettings&) -> QWidget* {
              Deps::find<HistoryAndPayoutController>();
              Deps::find<WithdrawController>();
              return new PlaceholderPage(QStringLiteral("Withdraw"),
                                         QStringLiteral("Your cashback balances and withdrawals will be here."));
            },
            WithdrawBinding,
            {}},
       }},
      {AppRoutes::faq, [](const RouteSettings&) -> QWidget* { return new FAQView; }, {}, {}},
      {AppRoutes::accountDeletion,
       [](const RouteSettings&) -> QWidget* { return new DeleteAccountView(Deps::find<DeleteAccountController>()); },
       DeleteAccountBinding,
       {}},
      {AppRoutes::exploreGpt,
       [](const RouteSettings&) -> QWidget* { return new ExploreGptView; },
       ExploreGptBinding,
       {
           {AppRoutes::videdOzo,
            [](const RouteSettings&) -> QWidget* { return new VidedOzoView(Deps::find<VidedOzoController>()); },
            VidedOzoBinding,
            {}},
       }},
  };
}
