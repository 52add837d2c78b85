/*
 * Ties each route name to a function that creates its page, the binding that goes with it and the
 * routes nested under it. The page functions run only when they are called, so building the table
 * creates no page and looks up no controller. Most pages are made without arguments, while chat
 * and folder pages take a tag worked out from the RouteSettings, and some others receive
 * controllers through Deps::find. StartTheApp joins this list with the routes of the fenmark
 * module and installs the result before it pushes the first route.
 */
#include "app/routes/app_pages.h"

#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat_history/bindings/chat_history_binding.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/chat_history/views/chat_history_view.h"
#include "app/modules/chat_history/views/chat_search_view.h"
#include "app/modules/coin/bindings/coins_binding.h"
#include "app/modules/coin/coins_history/coins_history_view.h"
#include "app/modules/explore_gpt/bindings/explore_gpt_binding.h"
#include "app/modules/explore_gpt/controllers/explore_gpt_controller.h"
#include "app/modules/explore_gpt/views/explore_gpt_view.h"
#include "app/modules/history_and_payout/bindings/history_and_payout_binding.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/history_and_payout/views/history_and_payout_view.h"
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
#include "app/modules/settings/deals/views/deals_view.h"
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
#include "app/modules/withdraw/views/withdraw_view.h"
#include "app/modules/zur_uzire/bindings/zur_uzire_binding.h"
#include "app/modules/zur_uzire/views/folder_view.h"
#include "app/modules/zur_uzire/views/zur_uzire_view.h"
#include "app/routes/app_routes.h"
#include "platform/reactive/deps.h"

using reactive::Deps;
using reactive::RouteEntry;
using reactive::RouteSettings;

// Builds a new list on each call, so a caller may append to its copy, as StartTheApp does, without
// changing what the next call returns. The lambdas capture nothing: an entry holds no page, and
// calling its function twice gives two separate widgets. The table passes no parent to those
// widgets, so the code that calls the function has to take them over.
QList<RouteEntry> AppPages::routes() {
  // Fields are given by position: name, page function, binding, children, and for the folder route
  // the servesSubNames flag. An entry without a binding, such as faq or searchChatHistory, still
  // needs its empty third place, or its children would land where the binding belongs. Children
  // carry their short name: "/deals" under "/settings-main" matches AppRoutes::settingsDeals,
  // "/settings-main/deals". Deals is also listed at the top level, so a change to its page or
  // binding has to be made in both entries.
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
      {AppRoutes::zurUzire, [](const RouteSettings&) -> QWidget* { return new ZurUzireView; }, ZurUzireBinding, {}},
      {AppRoutes::coins,
       [](const RouteSettings&) -> QWidget* { return new CoinsHistoryView; },
       CoinsHistoryBinding,
       {}},
      // Also "/folder/" + a tag: one page per open folder.
      {AppRoutes::folder,
       [](const RouteSettings& s) -> QWidget* { return new FolderView(folderTagOf(s)); },
       FolderBinding,
       {},
       /*servesSubNames=*/true},
      {AppRoutes::chatHistory,
       [](const RouteSettings&) -> QWidget* { return new ChatHistoryView(true); },
       ChatHistoryBinding,
       {}},
      {AppRoutes::searchChatHistory, [](const RouteSettings&) -> QWidget* { return new ChatSearchView; }, {}, {}},
      {AppRoutes::voiceMode,
       [](const RouteSettings&) -> QWidget* { return new VoiceModeView(Deps::find<VoiceModeController>()); },
       VoiceModeBinding,
       {}},
      {AppRoutes::deals, [](const RouteSettings&) -> QWidget* { return new DealsView; }, DealsBinding, {}},
      {AppRoutes::settingsMain,
       [](const RouteSettings&) -> QWidget* { return new SettingsView; },
       SettingsBinding,
       {
           {AppRoutes::deals, [](const RouteSettings&) -> QWidget* { return new DealsView; }, DealsBinding, {}},
           {AppRoutes::historyAndPayout,
            [](const RouteSettings&) -> QWidget* {
              // This page works with two controllers, yet its entry names only
              // HistoryAndPayoutBinding. Both must be available from Deps by the time the function
              // runs, so a change to what that binding registers has to keep WithdrawController in
              // mind as well. C++ does not fix the order in which the two arguments are evaluated,
              // so neither lookup may rely on the other having happened first.
              return new HistoryAndPayoutView(Deps::find<HistoryAndPayoutController>(),
                                              Deps::find<WithdrawController>());
            },
            HistoryAndPayoutBinding,
            {}},
           {AppRoutes::withdraw,
            [](const RouteSettings&) -> QWidget* {
              // Uses the same two controllers as the history page, but the constructor takes them
              // in the opposite order. The entry names only WithdrawBinding, and
              // HistoryAndPayoutController must be available too when the page is built. In this
              // table withdraw exists only as a child of settingsMain, so its full name is
              // AppRoutes::settingsWithdraw, "/settings-main/withdraw".
              return new WithdrawView(Deps::find<WithdrawController>(), Deps::find<HistoryAndPayoutController>());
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
