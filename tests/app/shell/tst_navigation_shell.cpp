// The signed-in shell against the local backend: the route table, the two layouts, the drawer and
// its hover panels, the settings screen, sign-out and session expiry, and the sign-in hand-over of
// the guest's thread.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <functional>

#include "app/data/config/app_themes.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/chat_history/views/chat_history_view.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/modules/coin/widgets/referral_dialog.h"
#include "app/modules/explore_gpt/controllers/explore_gpt_controller.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/library/controllers/library_controller.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/modules/responsive_nav_bar/views/responsive_nav_bar_view.h"
#include "app/modules/responsive_nav_bar/widgets/custom_navigation_drawer.h"
#include "app/modules/responsive_nav_bar/widgets/hover_space.h"
#include "app/modules/settings/account_deletion/controllers/delete_account_controller.h"
#include "app/modules/settings/deals/controllers/deals_controller.h"
#include "app/modules/settings/main/controllers/settings_controller.h"
#include "app/modules/settings/main/views/settings_view.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/repository/space_repository_impl.h"
#include "app/modules/space/space_detail/controllers/space_detail_controller.h"
#include "app/modules/splash/controllers/splash_controller.h"
#include "app/modules/vided_ozo/controllers/vided_ozo_controller.h"
#include "app/modules/voice_mode/controllers/voice_mode_controller.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/modules/zur_uzire/controllers/folder_controller.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "app/modules/zur_uzire/views/zur_uzire_view.h"
#include "app/modules/zur_uzire/widgets/drive_list_view.h"
#include "app/routes/app_routes.h"
#include "app/utils/common_toast.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/app_switch.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"
#include "platform/widgets/tween.h"
#include "tests/support/app_window.h"
#include "tests/support/fakes.h"
#include "tests/support/test_support.h"
#include "tests/support/theme_check.h"
#include "tests/support/time_scale.h"

Q_DECLARE_METATYPE(std::function<bool()>)

using reactive::Deps;
using reactive::Navigator;
using testing::runTask;
using testing::runTaskValue;

namespace {
const char* kEmail = "ana@varnel.test";
const char* kPassword = "ana-password";
// A uid with characters that must be percent-encoded in a query.
const char* kUid = "ana uid/1&x";

template <typename T>
bool registered(const QString& tag = {}) {
  return Deps::isRegistered<T>(tag);
}
}  // namespace

class TestNavigationShell : public testing::AppTest {
  Q_OBJECT

  int toastCount(const QString& text) const {
    int n = 0;
    for (const auto& t : toasts) n += t.first == text;
    return n;
  }

  // Signs in through the backend, as the login page does, so the token is a real one.
  void signIn() { QVERIFY(app.signIn(kEmail, kPassword)); }
  QString token() const { return LocalStore::authToken()().value_or(QString()); }

  ResponsiveNavBarView* openShell(const QVariant& arguments = {}) {
    root->offAllNamed(AppRoutes::responsiveNavBar, arguments);
    return qobject_cast<ResponsiveNavBarView*>(root->currentWidget());
  }
  ResponsiveNavBarController* shell() { return Deps::find<ResponsiveNavBarController>(); }
  // What the shell asks for when it opens: the balance (repository and coins controller), the
  // dashboard and the referral link. Waits for all of them, then forgets them.
  void settleShell() {
    QTRY_COMPARE(sent("/app/get-available-coins"), std::size_t(2));
    QTRY_COMPARE(sent("/app/get_coins_data"), std::size_t(1));
    QTRY_COMPARE(sent("/app/generate_referral_link"), std::size_t(1));
    server->clearRequests();
  }
  widgets::ModalOverlay* topDialog() const { return widgets::ModalOverlay::topmost(window); }
  void answerDialog(bool confirm) {
    widgets::ModalOverlay* dialog = nullptr;
    QTRY_VERIFY((dialog = topDialog()));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(confirm ? "dialogConfirm" : "dialogCancel"), Qt::LeftButton);
  }

 private slots:
  void initTestCase() {
    QVERIFY(app.start());
    server->addUser(kEmail, kPassword, kUid, "2001");
  }
  void init() {
    app.reset(/*logRequests=*/true);
    setAppWindowWidthOverride(1280);
    root->offAllNamed(AppRoutes::chat);
  }
  // The pages and what their bindings registered go with the store they read.
  void cleanup() { app.clear(); }

  // ---- route table ---------------------------------------------------------------------------

  void everyRouteOpensAPageAndRunsItsBinding_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<std::function<bool()>>("bound");
    auto row = [](const char* name, QString route, std::function<bool()> bound, QVariant args = {}) {
      QTest::newRow(name) << route << args << bound;
    };
    row("splash", AppRoutes::splash, [] { return registered<SplashController>(); });
    row("shell", AppRoutes::responsiveNavBar, [] {
      return registered<ChatController>("default") && registered<ResponsiveNavBarController>() &&
             registered<CoinsRepository>() && registered<CoinsHistoryController>() &&
             registered<SpaceRepositoryImpl>() && registered<SpaceController>();
    });
    row("chat without arguments", AppRoutes::chat, [] { return registered<ChatController>("default"); });
    row("library", AppRoutes::library, [] { return registered<LibraryController>(); });
    row("space", AppRoutes::space, [] { return registered<SpaceController>(); });
    row("space detail", AppRoutes::spaceDetail, [] { return registered<SpaceDetailController>(); });
    row("drive", AppRoutes::zurUzire, [] { return registered<ZurUzireController>(); });
    row("coins", AppRoutes::coins, [] { return registered<CoinsHistoryController>(); });
    row(
        "folder", AppRoutes::folder, [] { return registered<FolderController>("f-1"); }, QVariantMap{{"tag", "f-1"}});
    row("chat history", AppRoutes::chatHistory, [] { return registered<ChatHistoryController>(); });
    row("search chat history", AppRoutes::searchChatHistory, [] { return registered<ChatHistoryController>(); });
    row("voice mode", AppRoutes::voiceMode, [] { return registered<VoiceModeController>(); });
    row("deals", AppRoutes::deals, [] { return registered<DealsController>() && registered<WithdrawController>(); });
    row("settings", AppRoutes::settingsMain, [] { return registered<SettingsController>(); });
    row("settings: cashback", AppRoutes::settingsDeals, [] { return registered<DealsController>(); });
    row("settings: history and payout", AppRoutes::settingsHistoryAndPayout,
        [] { return registered<HistoryAndPayoutController>() && registered<WithdrawController>(); });
    row("settings: withdraw opened directly", AppRoutes::settingsWithdraw,
        [] { return registered<HistoryAndPayoutController>() && registered<WithdrawController>(); });
    row("faq", AppRoutes::faq, [] { return true; });
    row("account deletion", AppRoutes::accountDeletion, [] { return registered<DeleteAccountController>(); });
    row("explore", AppRoutes::exploreGpt, [] { return registered<ExploreGptController>(); });
    row("style questionnaire", AppRoutes::exploreVidedOzo, [] { return registered<VidedOzoController>(); });
  }
  void everyRouteOpensAPageAndRunsItsBinding() {
    QFETCH(QString, route);
    QFETCH(QVariant, arguments);
    QFETCH(std::function<bool()>, bound);
    signIn();
    // The detail page needs the spaces repository that "/space" or the shell registers.
    Deps::put(new SpaceRepositoryImpl);
    reactive::PageHandle* page = root->push(route, arguments);
    QVERIFY(page);
    QVERIFY(page->widget);
    QVERIFY(bound());
  }

  void foldersWithDifferentTagsHaveTheirOwnControllers() {
    root->push(AppRoutes::folder, QVariantMap{{"tag", "a"}});
    root->push(AppRoutes::folder, QVariantMap{{"tag", "b"}});
    QVERIFY(Deps::find<FolderController>("a") != Deps::find<FolderController>("b"));
  }

  // ---- the shell -----------------------------------------------------------------------------

  void signedInSplashOpensTheShell() {
    signIn();
    root->offAllNamed(AppRoutes::splash);
    QTRY_COMPARE_WITH_TIMEOUT(root->currentRoute(), AppRoutes::responsiveNavBar, testing::scaledMs(6000));
    QCOMPARE(root->stack(), QStringList{AppRoutes::responsiveNavBar});
    // The user record is refreshed in the background.
    QTRY_VERIFY(sent("/app/getUserInfoByEmail") >= 1);
  }

  void shellLayoutFollowsTheWindowWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("phone");
    QTest::newRow("1280: desktop") << 1280 << false;
    QTest::newRow("1000: tablet, the desktop layout") << 1000 << false;
    QTest::newRow("400: phone") << 400 << true;
  }
  void shellLayoutFollowsTheWindowWidth() {
    QFETCH(int, width);
    QFETCH(bool, phone);
    signIn();
    setAppWindowWidthOverride(width);
    ResponsiveNavBarView* view = openShell();
    QVERIFY(view);
    QCOMPARE(view->isPhoneLayout(), phone);
    QCOMPARE(testing::visibleIn(view->drawer()), !phone);
    QCOMPARE(testing::visibleIn(view->appBar()), !phone);
    QCOMPARE(testing::visibleIn(view->bottomBar()), phone);
    QCOMPARE(testing::visibleIn(view->coinButton()), phone);
    QCOMPARE(view->navigator()->currentRoute(), AppRoutes::chat);
    QStringList labels;
    for (DrawerItem* item : view->drawer()->items()) labels << item->label();
    QCOMPARE(labels, (QStringList{"New Chat", "History", "Space", "Coins", "Referral", "Explore GPTs", "Library"}));
    QCOMPARE(CustomNavigationDrawer::accountInitial(), QString("A"));
    // The balance the backend reports, digits grouped, on the drawer's Coins entry and the bar.
    auto* coins = view->drawer()->findChild<CoinItem*>();
    QVERIFY(coins);
    QTRY_COMPARE(coins->badgeText(), QString("1,500"));
    QCOMPARE(view->bottomBarBalance()->text(), QString("1,500"));
    QCOMPARE(sent("/app/generate_referral_link"), std::size_t(1));
  }

  void guestSeesTheLoginButtonAndNoPhoneBar() {
    ResponsiveNavBarView* view = openShell();
    QVERIFY(testing::visibleIn(view->loginButton()));
    QCOMPARE(CustomNavigationDrawer::accountInitial(), QString());
    setAppWindowWidthOverride(400);
    view->resize(400, 600);
    QTRY_VERIFY(view->isPhoneLayout());
    QVERIFY(!testing::visibleIn(view->bottomBar()));
    QVERIFY(!testing::visibleIn(view->coinButton()));
  }

  void onlyTheEntriesThatChangeFade() {
    signIn();
    ResponsiveNavBarView* view = openShell();
    settleShell();
    const QList<DrawerItem*> items = view->drawer()->items();
    auto levels = [&items] {
      QList<qreal> out;
      for (DrawerItem* item : items) out << item->highlightLevel();
      return out;
    };
    // Nothing but the selected entry is drawn on the highlight, from the first frame on.
    for (int i = 1; i < items.size(); ++i) QCOMPARE(items[i]->highlightLevel(), 0.0);
    // Another entry selected, then a theme change: the untouched entries stay unlit.
    shell()->changePageForDesktop(5, AppRoutes::exploreGpt);
    QList<qreal> now = levels();
    for (int i : {1, 2, 3, 4}) QCOMPARE(now[i], 0.0);
    QTRY_COMPARE(items[5]->highlightLevel(), 1.0);
    themeService()->setThemeMode(AppThemeMode::dark);
    now = levels();
    for (int i : {1, 2, 3, 4}) QCOMPARE(now[i], 0.0);
    QCOMPARE(now[5], 1.0);
    themeService()->setThemeMode(AppThemeMode::light);
  }

  // The selection moves in steps the eye can follow: the drawer's highlight (200 ms), its label
  // colour (180 ms) and its icon's growth to 1.12 (250 ms); the phone tab's and the coin's growth
  // to 1.1 (200 ms). Each ends where the selection stands, and the entry left behind shrinks back.
  void theSelectionGrowsItsIconOverTime() {
    signIn();
    ResponsiveNavBarView* view = openShell();
    settleShell();
    const QList<DrawerItem*> items = view->drawer()->items();
    QCOMPARE(items[0]->iconScale(), DrawerItem::kSelectedScale);  // drawn selected from the start
    QCOMPARE(items[5]->iconScale(), 1.0);
    shell()->changePageForDesktop(5, AppRoutes::exploreGpt);
    QCOMPARE(items[5]->fill().animation().duration(), 200);
    QCOMPARE(items[5]->ink().animation().duration(), 180);
    QCOMPARE(items[5]->scale().animation().duration(), 250);
    QVERIFY(items[5]->scale().isRunning());
    QCOMPARE(items[5]->scale().target(), DrawerItem::kSelectedScale);
    QCOMPARE(items[0]->scale().target(), 1.0);
    QTRY_COMPARE(items[5]->iconScale(), DrawerItem::kSelectedScale);
    QTRY_COMPARE(items[0]->iconScale(), 1.0);
    QCOMPARE(items[5]->highlightLevel(), 1.0);

    setAppWindowWidthOverride(400);
    view->resize(400, 600);
    QTRY_VERIFY(view->isPhoneLayout());
    shell()->changePage(1);
    const QList<widgets::SvgIconButton*> tabs = view->phoneTabs();
    QCOMPARE(tabs.size(), 4);
    const widgets::Tween* space = view->tabScale(1);
    QCOMPARE(space->animation().duration(), 200);
    QCOMPARE(space->target(), ResponsiveNavBarView::kSelectedTabScale);
    QTRY_COMPARE(space->value(), ResponsiveNavBarView::kSelectedTabScale);
    QCOMPARE(tabs[1]->iconPixelSize(), QSize(27, 27));
    QTRY_COMPARE(tabs[0]->iconPixelSize(), QSize(25, 25));
    shell()->changePage(2);
    QCOMPARE(view->coinScale().target(), ResponsiveNavBarView::kSelectedTabScale);
    QCOMPARE(view->coinScale().animation().duration(), 200);
    QTRY_COMPARE(view->coinButton()->iconPixelSize(), QSize(49, 49));
    QTRY_COMPARE(tabs[1]->iconPixelSize(), QSize(25, 25));
  }

  void hoverPanelOpensClosesAndPins() {
    signIn();
    ResponsiveNavBarView* view = openShell();
    ResponsiveNavBarController* c = shell();
    DrawerItem* history = view->drawer()->items().at(1);

    // The pointer enters History: its panel shows.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(history, &enter);
    QCOMPARE(c->hoverIndex(), 1);
    QVERIFY(c->isOverlayVisible());
    QCOMPARE(view->panelTargetOffset(), 0);

    // It leaves: the panel stays for 300 ms, then goes.
    QElapsedTimer clock;
    clock.start();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(history, &leave);
    QTest::qWait(150);
    if (clock.elapsed() < ResponsiveNavBarController::kHoverExitDelayMs) QVERIFY(c->isOverlayVisible());
    QTRY_VERIFY(!c->isOverlayVisible());
    QVERIFY(clock.elapsed() >= ResponsiveNavBarController::kHoverExitDelayMs);
    QCOMPARE(c->hoverIndex(), -1);

    // Reaching the panel within the delay keeps it; leaving the panel closes it at once.
    c->onHoverEnter(2);
    c->onHoverExit();
    QTest::qWait(50);
    c->onOverlayEnter();
    QTest::qWait(ResponsiveNavBarController::kHoverExitDelayMs + 100);
    QVERIFY(c->isOverlayVisible());
    QCOMPARE(c->hoverIndex(), 2);
    c->onOverlayExit();
    QVERIFY(!c->isOverlayVisible());

    // A click pins it: leaving does not close it, only the history view's close button does.
    QTest::mouseClick(history, Qt::LeftButton);
    QVERIFY(c->isOverlayLocked());
    c->onHoverExit();
    QTest::qWait(ResponsiveNavBarController::kHoverExitDelayMs + 100);
    QVERIFY(c->isOverlayVisible());
    QCOMPARE(c->selectedIndex(), 1);
    QCOMPARE(view->navigator()->currentRoute(), AppRoutes::chat);
    auto* panel = qobject_cast<ChatHistoryView*>(c->overlayPanels().at(1));
    QVERIFY(panel);
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    QVERIFY(!c->isOverlayVisible());

    // Hovering an entry without a panel highlights it and shows nothing.
    c->onHoverEnter(3);
    QVERIFY(view->drawer()->items().at(3)->highlighted());
    QCOMPARE(view->panelTargetOffset(), -ResponsiveNavBarView::kPanelWidth);
  }

  void drawerEntriesChangeThePage() {
    signIn();
    ResponsiveNavBarView* view = openShell();
    ResponsiveNavBarController* c = shell();
    auto items = view->drawer()->items();
    Navigator* content = view->navigator();

    QTest::mouseClick(items.at(6), Qt::LeftButton);  // Library
    QCOMPARE(content->currentRoute(), AppRoutes::library);
    QVERIFY(registered<LibraryController>());
    QVERIFY(!c->isOverlayVisible());

    ChatController* chat = c->chatController();
    chat->globalChatId.set("some-thread");
    QTest::mouseClick(items.at(0), Qt::LeftButton);  // New Chat
    QCOMPARE(content->currentRoute(), AppRoutes::chat);
    QTRY_COMPARE(chat->globalChatId(), QString());
    QVERIFY(c->isOverlayLocked());
    QCOMPARE(c->hoverIndex(), 0);

    settleShell();
    QTest::mouseClick(items.at(3), Qt::LeftButton);  // Coins
    QCOMPARE(content->currentRoute(), AppRoutes::coins);
    QTRY_COMPARE(sent("/app/get-available-coins"), std::size_t(1));
    QTRY_COMPARE(sent("/app/get_coins_data"), std::size_t(1));

    QTest::mouseClick(items.at(4), Qt::LeftButton);  // Referral: a dialog, nothing else changes
    QCOMPARE(c->selectedIndex(), 3);
    QCOMPARE(content->currentRoute(), AppRoutes::coins);
    QTRY_VERIFY(topDialog());
    auto* referral = topDialog()->findChild<ReferralDialog*>();
    QVERIFY(referral);
    QTRY_VERIFY(referral->linkField()->text().startsWith("https://varnel.test/ref/"));

    // The content navigator never goes below its first page, and an unknown name changes nothing.
    QVERIFY(!content->back());
    QVERIFY(!content->offNamed("/no-such-page"));
    QCOMPARE(content->currentRoute(), AppRoutes::coins);
    QCOMPARE(root->stack(), QStringList{AppRoutes::responsiveNavBar});
  }

  void phoneTabsChangeThePage() {
    signIn();
    setAppWindowWidthOverride(400);
    ResponsiveNavBarView* view = openShell();
    ResponsiveNavBarController* c = shell();
    settleShell();
    QTest::mouseClick(view->coinButton(), Qt::LeftButton);
    QCOMPARE(c->selectedIndex(), 2);
    QCOMPARE(view->navigator()->currentRoute(), AppRoutes::coins);
    QTRY_COMPARE(sent("/app/get_coins_data"), std::size_t(1));
    c->changePage(4);
    QCOMPARE(view->navigator()->currentRoute(), AppRoutes::exploreGpt);
  }

  // The coin picture keeps its own colours wherever it stands (a tint made it a plain disc): the
  // phone's docked coin button, selected or not, and the settings' rewards header and Coins History
  // row, in both themes.
  void theCoinKeepsItsOwnColours() {
    auto colours = [](QWidget* w) {
      QSet<QRgb> seen;
      const QImage img = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          if (qAlpha(img.pixel(x, y)) == 255) seen.insert(img.pixel(x, y) & 0xF0F0F0);
      return seen.size();
    };
    signIn();
    setAppWindowWidthOverride(400);
    for (bool dark : {false, true}) {
      themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
      ResponsiveNavBarView* view = openShell();
      QTRY_VERIFY(testing::visibleIn(view->coinButton()));
      QVERIFY2(colours(view->coinButton()) >= 3, dark ? "dark" : "light");
      QTest::mouseClick(view->coinButton(), Qt::LeftButton);
      QVERIFY2(colours(view->coinButton()) >= 3, dark ? "dark, selected" : "light, selected");
      root->push(AppRoutes::settingsMain);
      auto* page = qobject_cast<SettingsView*>(root->currentWidget());
      QVERIFY(page);
      QWidget* row = nullptr;
      for (auto* r : page->findChildren<QWidget*>("settingsRow"))
        if (r->accessibleName() == QLatin1String("Coins History")) row = r;
      QVERIFY(row);
      auto* icon = row->findChild<AppSvgWidget*>();
      QVERIFY(icon);
      QVERIFY2(colours(icon) >= 3, "Coins History row");
      root->back();
    }
    themeService()->setThemeMode(AppThemeMode::light);
  }

  // The phone tabs and the drawer list different entries; each lights the one of the page shown,
  // whichever layout chose it and however the page came (a change of width, a page opened by
  // the page itself).
  void eachLayoutLightsThePageShown() {
    signIn();
    setAppWindowWidthOverride(400);
    ResponsiveNavBarView* view = openShell();
    ResponsiveNavBarController* c = shell();
    auto litDrawer = [&] {
      QList<int> lit;
      for (int i = 0; i < view->drawer()->items().size(); ++i)
        if (view->drawer()->items().at(i)->highlighted()) lit << i;
      return lit;
    };
    c->changePage(2);  // the phone's Coins
    QCOMPARE(c->phoneIndexShown(), 2);
    setAppWindowWidthOverride(1280);
    QCOMPARE(c->drawerIndexShown(), 3);
    QCOMPARE(litDrawer(), QList<int>{3});  // Coins, not Space
    c->changePageForDesktop(5, AppRoutes::exploreGpt);
    setAppWindowWidthOverride(400);
    QCOMPARE(c->phoneIndexShown(), 4);  // Explore GPTs, not Deals
    c->changePage(3);                   // Deals, which the drawer has not
    QCOMPARE(c->drawerIndexShown(), -1);
    // A page that replaces itself (the chat after a payout) is the one lit.
    c->changePage(2);
    view->navigator()->offNamed(AppRoutes::chat);
    QCOMPARE(c->phoneIndexShown(), 0);
    setAppWindowWidthOverride(1280);
    QCOMPARE(litDrawer(), QList<int>{0});
    // History has no page of its own: it stays lit over the page it keeps.
    c->changePageForDesktop(1, std::nullopt);
    QCOMPARE(litDrawer(), QList<int>{1});
  }

  // A pinned panel never covers the page it opened: beside it where there is room, closed as
  // the page opens where there is not. The spaces panel has the history panel's close button.
  void aPinnedPanelLeavesItsPageInSight_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("beside");
    QTest::newRow("1280") << 1280 << true;
    QTest::newRow("1000") << 1000 << true;
    QTest::newRow("700") << 700 << false;
  }
  void aPinnedPanelLeavesItsPageInSight() {
    QFETCH(int, width);
    QFETCH(bool, beside);
    QVERIFY(app.signIn("demo@varnel.test", "varnel-demo"));
    setAppWindowWidthOverride(width);
    const QSize before = root->size();
    root->resize(width, before.height());
    const auto restore = qScopeGuard([this, before] { root->resize(before); });
    ResponsiveNavBarView* view = openShell();
    ResponsiveNavBarController* c = shell();
    QTRY_COMPARE(view->width(), width);
    QTest::mouseClick(view->drawer()->items().at(2), Qt::LeftButton);  // Space
    QCOMPARE(view->navigator()->currentRoute(), AppRoutes::space);
    QCOMPARE(c->isOverlayVisible(), beside);
    QCOMPARE(view->navigator()->x(), beside ? ResponsiveNavBarView::kPanelWidth : 0);
    QCOMPARE(view->contentInset(), beside ? ResponsiveNavBarView::kPanelWidth : 0);
    if (beside) {
      auto* spaces = qobject_cast<HoverSpace*>(c->overlayPanels().at(2));
      QVERIFY(spaces && spaces->closeButton()->isVisible());
      QTest::mouseClick(spaces->closeButton(), Qt::LeftButton);
      QVERIFY(!c->isOverlayVisible());
      QCOMPARE(view->navigator()->x(), 0);
    }
    // A thread opened from the pinned history panel: in sight as well.
    runTask(c->chatController()->newChat());
    QTest::mouseClick(view->drawer()->items().at(1), Qt::LeftButton);  // History
    QVERIFY(c->isOverlayLocked());
    auto* history = qobject_cast<ChatHistoryView*>(c->overlayPanels().at(1));
    auto* threads = Deps::find<ChatHistoryController>();
    QTRY_VERIFY(!threads->chatItems().isEmpty());
    reactive::spawn(history->loadChatHistory(threads->chatItems().first()));
    QTRY_VERIFY(!c->chatController()->messages().isEmpty());
    QCOMPARE(view->navigator()->currentRoute(), AppRoutes::chat);
    QCOMPARE(c->isOverlayVisible(), beside);
    QCOMPARE(view->navigator()->x(), beside ? ResponsiveNavBarView::kPanelWidth : 0);
  }

  // A row's menu belongs to its panel: it closes when the panel does.
  void aHistoryRowsMenuClosesWithItsPanel() {
    QVERIFY(app.signIn("demo@varnel.test", "varnel-demo"));
    ResponsiveNavBarView* view = openShell();
    ResponsiveNavBarController* c = shell();
    QTest::mouseClick(view->drawer()->items().at(1), Qt::LeftButton);  // History, pinned
    auto* history = qobject_cast<ChatHistoryView*>(c->overlayPanels().at(1));
    auto* threads = Deps::find<ChatHistoryController>();
    QTRY_VERIFY(!threads->chatItems().isEmpty());
    history->_onMenu(threads->chatItems().first(), history->mapToGlobal(QPoint(40, 80)));
    QTRY_VERIFY(history->openMenu());
    QTest::mouseClick(history->closeButton(), Qt::LeftButton);
    QVERIFY(!c->isOverlayVisible());
    QTRY_VERIFY(!history->openMenu());
  }

  // The phone layout's coin button stands half over the bottom of the page: the drive's list,
  // scrolled to its end, shows its last card whole above the button. Without the bar the list
  // keeps nothing free.
  void aScrolledPageEndsAboveTheCoinButton_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("phone") << 420;
    QTest::newRow("desktop") << 1280;
  }
  void aScrolledPageEndsAboveTheCoinButton() {
    QFETCH(int, width);
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(width);
    // Low enough that the demo drive's listing scrolls.
    window->resize(width, 500);
    root->resize(width, 500);
    ResponsiveNavBarView* view = openShell();
    QVERIFY(view);
    view->navigator()->push(AppRoutes::zurUzire);
    auto* drive = view->navigator()->findChild<ZurUzireView*>();
    QVERIFY(drive);
    zur_uzire::DriveListView* list = drive->listOf(drive->controller()->selectedTab());
    QTRY_VERIFY(list && list->dataTiles().size() >= 2 && list->isVisible());
    QAbstractScrollArea* scroll = list->itemsView();
    if (width < 600) QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QRect last = list->rowRect(list->model()->rowCount() - 1);
    const int lastBottom = scroll->viewport()->mapTo(view, last.bottomLeft()).y();
    const int shownBottom = scroll->viewport()->mapTo(view, QPoint(0, scroll->viewport()->height())).y();
    QVERIFY(lastBottom <= shownBottom);
    const int kept = list->bottomInset();
    if (width < 600) {
      QVERIFY(testing::visibleIn(view->coinButton()));
      QTRY_VERIFY(view->coinButton()->geometry().bottom() > view->bottomBar()->geometry().top());
      QVERIFY2(lastBottom < view->coinButton()->geometry().top(),
               qPrintable(QString("%1 >= %2").arg(lastBottom).arg(view->coinButton()->geometry().top())));
    } else {
      QCOMPARE(kept, 0);
    }
    window->resize(1280, 800);
    root->resize(1280, 800);
  }

  // The other long pages under the phone bar keep as much free below their ends.
  void longPagesKeepTheirEndsClearOfTheCoinButton_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("scrollName");
    QTest::newRow("coins") << AppRoutes::coins << "coinsScroll";
    QTest::newRow("deals") << AppRoutes::deals << "dealsGridScroll";
  }
  void longPagesKeepTheirEndsClearOfTheCoinButton() {
    QFETCH(QString, route);
    QFETCH(QString, scrollName);
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(420);
    window->resize(420, 500);
    root->resize(420, 500);
    ResponsiveNavBarView* view = openShell();
    QVERIFY(view);
    view->navigator()->push(route);
    QScrollArea* scroll = nullptr;
    QTRY_VERIFY((scroll = view->navigator()->findChild<QScrollArea*>(scrollName)) && scroll->isVisible());
    QCOMPARE(bottomOverlap(scroll), view->coinButton()->height() / 2 + 12);
    QTRY_VERIFY(scroll->widget()->layout()->contentsMargins().bottom() >= bottomOverlap(scroll));
    window->resize(1280, 800);
    root->resize(1280, 800);
  }

  // The chat's prompt field, docked at the bottom once there is a conversation, stays above the
  // coin button too.
  void theChatsPromptFieldStaysAboveTheCoinButton() {
    signIn();
    setAppWindowWidthOverride(420);
    window->resize(420, 700);
    root->resize(420, 700);
    QList<MessageModelPtr> turns{
        std::make_shared<MessageModel>("thread-1", MessageModel::newContentKey(), MessageModel::newHeaderKey(), 0,
                                       MessageModel::kNoFeedback, "<p>an answer</p>", "a question", UserType::bot)};
    ResponsiveNavBarView* view =
        openShell(QVariantMap{{"global_chat_id", "thread-1"}, {"chat_list", QVariant::fromValue(turns)}});
    QVERIFY(view);
    ChatView* chat = nullptr;
    QTRY_VERIFY((chat = view->navigator()->findChild<ChatView*>()) && chat->isVisible());
    // The turn shows: the field has moved into the bottom bar.
    QTRY_VERIFY(!chat->sections().isEmpty());
    QTRY_VERIFY(chat->promptField() && testing::visibleIn(chat->promptField()));
    QVERIFY(testing::visibleIn(view->coinButton()));
    const auto fieldBottom = [&] {
      QWidget* field = chat->promptField();
      return field->mapTo(view, QPoint(0, field->height())).y();
    };
    QTRY_VERIFY2(fieldBottom() < view->coinButton()->geometry().top(),
                 qPrintable(QString("%1 >= %2").arg(fieldBottom()).arg(view->coinButton()->geometry().top())));
    window->resize(1280, 800);
    root->resize(1280, 800);
  }

  void phoneDrawerAccountCardOpensTheSettings() {
    signIn();
    setAppWindowWidthOverride(400);
    ResponsiveNavBarView* view = openShell();
    settleShell();
    auto* chat = view->navigator()->findChild<ChatView*>();
    QVERIFY(chat);
    QCOMPARE(chat->accountCard()->findChild<QLabel*>("accountInitial")->text(), QString(kEmail).left(1).toUpper());
    chat->drawer()->show();
    chat->accountCard()->click();
    QVERIFY(!chat->drawer()->isVisible());
    QTRY_VERIFY(qobject_cast<SettingsView*>(root->currentWidget()) ||
                (topDialog() && topDialog()->findChild<SettingsView*>()));
    QVERIFY(registered<SettingsController>());
  }

  void spacesPanelListsSharedAndPrivateSpaces_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("20 characters, whole") << "abcdefghijklmnopqrst"
                                          << "abcdefghijklmnopqrst";
    QTest::newRow("21 characters, cut") << "abcdefghijklmnopqrstu"
                                        << "abcdefghijklmnopqrst...";
    QTest::newRow("none") << QString() << QString();
  }
  void spacesPanelListsSharedAndPrivateSpaces() {
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QCOMPARE(HoverSpace::displayTitle(title.isNull() ? std::nullopt : std::optional<QString>(title)), shown);

    signIn();
    openShell();
    auto* panel = qobject_cast<HoverSpace*>(shell()->overlayPanels().at(2));
    QVERIFY(panel);
    auto noneFound = [](QWidget* w) { return w->findChildren<QLabel*>("noSpaceFound").size(); };
    std::unique_ptr<QWidget> shared(panel->getSpaceWidget(true));
    std::unique_ptr<QWidget> priv(panel->getSpaceWidget(false));
    QCOMPARE(noneFound(shared.get()) + noneFound(priv.get()), 2);

    GetSpacesResponse spaces;
    for (auto [title, isPublic] : QList<QPair<QString, std::optional<QString>>>{
             {"Team", QString("1")}, {"Mine", QString("0")}, {"Old", std::nullopt}, {"E", QString()}}) {
      Space s;
      s.title = title;
      s.isPublic = isPublic;
      spaces.data.append(s);
    }
    panel->spaceController()->spacesResponse.set(spaces);
    shared.reset(panel->getSpaceWidget(true));
    priv.reset(panel->getSpaceWidget(false));
    QCOMPARE(shared->findChildren<QWidget*>("spaceEntry").size(), 1);
    QCOMPARE(priv->findChildren<QWidget*>("spaceEntry").size(), 3);
    QCOMPARE(noneFound(shared.get()) + noneFound(priv.get()), 0);
  }

  // ---- settings ------------------------------------------------------------------------------

  void settingsRowsAndTheLogViewer() {
    signIn();
    SettingsController c;
    c.onInit();
    auto titles = [](const QList<SettingsListModel>& rows) {
      QStringList out;
      for (const auto& r : rows) out << r.title;
      return out;
    };
    QCOMPARE(titles(c.rewardsSettings()).last(), QString("Coins History"));
    QCOMPARE(titles(c.accountSettings()), (QStringList{"Email", "Logout"}));
    QCOMPARE(c.accountSettings().first().trailingText, QString(kEmail));
    c.selectedCategory.set(7);
    QVERIFY(c.selectedSettings().isEmpty());

    int opened = 0;
    connect(&c, &SettingsController::logViewerRequested, this, [&opened] { ++opened; });
    for (int tap = 1; tap <= 10; ++tap) {
      c.openLogViewer();
      QCOMPARE(opened, tap / 5);
    }
  }

  void settingsPageOnThePhoneDialogFromSixHundred() {
    signIn();
    setAppWindowWidthOverride(400);
    root->push(AppRoutes::settingsMain);
    auto* page = qobject_cast<SettingsView*>(root->currentWidget());
    QVERIFY(page);
    QVERIFY(page->isPhoneLayout());
    QVERIFY(page->findChild<QLabel*>("settingsEmail"));
    QCOMPARE(page->findChild<QLabel*>("settingsEmail")->text(), QString(kEmail));

    setAppWindowWidthOverride(1000);
    SettingsView::openAsDialog();
    QTRY_VERIFY(topDialog());
    auto* dialog = topDialog()->findChild<SettingsView*>();
    QVERIFY(dialog);
    QVERIFY(!dialog->isPhoneLayout());
    QVERIFY(registered<SettingsController>());
    // A tap outside does not close it; its close button does.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("settingsClose"), Qt::LeftButton);
    QTRY_VERIFY(!topDialog());
  }

  // Every row that opens a page opens it, from the dialog (600 px and more: every category) and
  // from the phone page (its two categories); the dialog closes under the tap that opened the page
  // (closing it used to free the controller under the tap).
  void everySettingsRowOpensItsPage_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("route");
    const QList<QPair<QString, QString>> rewards{{"Cashback", AppRoutes::settingsDeals},
                                                 {"History & Payout", AppRoutes::settingsHistoryAndPayout},
                                                 {"Withdraw", AppRoutes::settingsWithdraw},
                                                 {"Coins History", AppRoutes::coins}};
    const QList<QPair<QString, QString>> links{{"About", "/about"},
                                               {"Terms", "/terms"},
                                               {"Privacy", "/privacy"},
                                               {"FAQ", AppRoutes::faq},
                                               {"Contact Us", "/contact"}};
    const QString second = SettingsController().categories[1];
    for (const auto& [row, route] : rewards) {
      QTest::addRow("phone: %s", qPrintable(row)) << 400 << QString() << row << route;
      QTest::addRow("dialog: %s", qPrintable(row)) << 1000 << second << row << route;
    }
    for (const auto& [row, route] : links)
      QTest::addRow("dialog: %s", qPrintable(row)) << 1000 << QString("Quick Links") << row << route;
  }
  void everySettingsRowOpensItsPage() {
    QFETCH(int, width);
    QFETCH(QString, category);
    QFETCH(QString, row);
    QFETCH(QString, route);
    signIn();
    setAppWindowWidthOverride(width);
    QWidget* host = nullptr;
    if (width < 600) {
      root->push(AppRoutes::settingsMain);
      host = qobject_cast<SettingsView*>(root->currentWidget());
    } else {
      SettingsView::openAsDialog();
      QTRY_VERIFY(topDialog());
      host = topDialog()->findChild<SettingsView*>();
      QVERIFY(host);
      QWidget* entry = nullptr;
      for (auto* c : host->findChildren<QWidget*>("settingsCategory"))
        if (c->accessibleName() == category) entry = c;
      QVERIFY(entry);
      QTest::mouseClick(entry, Qt::LeftButton);
      // The rows are rebuilt on the next turn of the event loop.
      QTRY_VERIFY([&] {
        for (auto* l : host->findChildren<QLabel*>("settingsCategoryTitle"))
          if (l->text() == category) return true;
        return false;
      }());
    }
    QVERIFY(host);
    QWidget* target = nullptr;
    QTRY_VERIFY([&] {
      for (auto* r : host->findChildren<QWidget*>("settingsRow"))
        if (r->accessibleName() == row) target = r;
      return target != nullptr;
    }());
    QTest::mouseClick(target, Qt::LeftButton);
    QTRY_COMPARE(root->currentRoute(), route);
    QTRY_VERIFY(!topDialog());
    QVERIFY(root->currentWidget());
    // The dialog's controller goes after the tap (the phone page keeps its own while it is open).
    if (width >= 600) QTRY_VERIFY(!registered<SettingsController>());
    root->back();
    QTRY_VERIFY(root->currentRoute() != route);
  }

  void darkModeSwitchesTheWholeClientAndIsKept() {
    signIn();
    setAppWindowWidthOverride(1000);
    ResponsiveNavBarView* shellView = openShell();
    SettingsView::openAsDialog();
    QTRY_VERIFY(topDialog());
    auto* view = topDialog()->findChild<SettingsView*>();
    auto* toggle = view->findChild<AppSwitch*>("darkModeSwitch");
    QVERIFY(toggle);
    QVERIFY(!toggle->value());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(themeService()->isDarkMode().value());
    QCOMPARE(LocalStore::themeMode()(), std::optional<int>(2));
    QCOMPARE(QApplication::palette().color(QPalette::Window), AppThemes::darkTheme().pageBackground);
    // The rows already on screen follow: the switch shows the new state.
    QTRY_VERIFY(topDialog()->findChild<AppSwitch*>("darkModeSwitch")->value());
    QVERIFY(shellView->styleSheet().contains(AppThemes::darkTheme().appBarBackground.name()));
    // The settings' title, the switch and the shell's hover panel take the theme's entries.
    for (bool dark : {true, false}) {
      themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
      const AppTheme& t = AppThemes::of(dark);
      // The settings rebuild their rows; the old ones go on the next turn of the event loop.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      const auto titles = topDialog()->findChildren<QWidget*>("settingsCategoryTitle");
      QCOMPARE(titles.size(), 1);
      QCOMPARE(titles[0]->palette().color(QPalette::WindowText), t.textColor);
      QVERIFY(shellView->styleSheet().contains(t.panelBackground.name()));
      QCOMPARE(topDialog()->findChild<AppSwitch*>("darkModeSwitch")->value(), dark);
      // One surface: the frame, and the empty part of the row list under the rows, in the theme's
      // surface colour.
      auto* frame = topDialog()->findChild<DialogFrame*>();
      QVERIFY(frame);
      QCOMPARE(frame->background(), t.surface);
      const QImage shot = frame->grab().toImage();
      const QPoint underRows(shot.width() * 3 / 4, shot.height() - 40);
      QCOMPARE(QColor(shot.pixel(underRows)), t.surface);
      // The chosen category's title is white on the dark theme and black on the light one, the
      // others grey.
      const auto categories = topDialog()->findChildren<QLabel*>("settingsCategoryLabel");
      QCOMPARE(categories.size(), 4);
      QCOMPARE(categories[0]->palette().color(QPalette::WindowText), dark ? QColor(Qt::white) : QColor(Qt::black));
      QCOMPARE(categories[1]->palette().color(QPalette::WindowText), QColor(0x6C6C80));
    }
    themeService()->setThemeMode(AppThemeMode::dark);

    // A new run starts dark.
    app.store().restart();
    auto* again = new ThemeService;
    runTaskValue(again->init());
    QVERIFY(again->isDarkMode().value());
    delete again;
    themeService()->setThemeMode(AppThemeMode::light);
  }

  void deleteAllChatsAsksFirstAndSaysHowItWent_data() {
    QTest::addColumn<bool>("guest");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("kind");
    QTest::newRow("cancelled") << false << false << 0 << "" << 0 << "" << 0;
    QTest::newRow("deleted") << false << true << 0 << "" << 1 << "Chat history deleted successfully" << 1;
    QTest::newRow("refused") << false << true << 200 << R"({"success":false,"message":"Not now"})" << 1 << "Not now"
                             << 2;
    QTest::newRow("server error") << false << true << 500 << "oops" << 1 << "Unable to delete chat history" << 2;
    QTest::newRow("guest sends nothing") << true << true << 0 << "" << 0 << "Sign in to delete your chat history" << 3;
  }
  void deleteAllChatsAsksFirstAndSaysHowItWent() {
    QFETCH(bool, guest);
    QFETCH(bool, confirm);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, requests);
    QFETCH(QString, toast);
    QFETCH(int, kind);
    if (!guest) signIn();
    if (status) {
      devserver::ReplyOverride reply;
      reply.status = status;
      reply.body = body.toStdString();
      if (status >= 500) reply.contentType = "text/plain";
      server->overrideReply("/app/delete_chat_history", reply);
    }
    SettingsController c;
    c.onInit();
    reactive::spawn(c.deleteAllChats());
    answerDialog(confirm);
    QTRY_VERIFY(!Loader::isShowing());
    QTest::qWait(50);
    const auto sentRequests = server->requestsTo("/app/delete_chat_history");
    QCOMPARE(int(sentRequests.size()), requests);
    if (requests) QCOMPARE(sentRequests.front().queryValue("uid"), std::string(kUid));
    if (!toast.isEmpty()) {
      QTRY_COMPARE(toastCount(toast), 1);
      for (const auto& t : toasts)
        if (t.first == toast) QCOMPARE(t.second, kind);
    } else {
      QVERIFY(toasts.isEmpty());
    }
  }

  // A Delete All that worked: History is read again (it lists nothing now) and the chat that was
  // on one of the deleted threads starts a new one; a chat on no saved thread keeps its turns.
  void deleteAllChatsEmptiesTheHistoryAndTheOpenThread_data() {
    QTest::addColumn<QString>("threadId");
    QTest::newRow("the open chat was saved") << "thread-41";
    QTest::newRow("a temporary chat") << "";
  }
  void deleteAllChatsEmptiesTheHistoryAndTheOpenThread() {
    QFETCH(QString, threadId);
    signIn();
    QVERIFY(openShell());
    auto* chat = Deps::find<ChatController>("default");
    chat->globalChatId.set(threadId);
    chat->messages.set(
        {std::make_shared<MessageModel>(threadId, MessageModel::newContentKey(), MessageModel::newHeaderKey(), 0,
                                        MessageModel::kNoFeedback, "<p>An answer</p>", "A question", UserType::user)});
    QTRY_VERIFY(!Loader::isShowing());
    QTest::qWait(50);
    const auto historyBefore = server->requestsTo("/app/get_user_history/1").size();
    SettingsController c;
    c.onInit();
    reactive::spawn(c.deleteAllChats());
    answerDialog(true);
    QTRY_COMPARE(toastCount("Chat history deleted successfully"), 1);
    QTRY_VERIFY(server->requestsTo("/app/get_user_history/1").size() > historyBefore);
    if (threadId.isEmpty()) {
      QTest::qWait(50);
      QCOMPARE(chat->messages().size(), 1);
    } else {
      QTRY_VERIFY(chat->messages().isEmpty());
      QCOMPARE(chat->globalChatId(), QString());
    }
  }

  // ---- leaving the session --------------------------------------------------------------------

  void logoutFromTheAccountMenuReturnsToTheChat_data() {
    QTest::addColumn<bool>("expiredAlready");
    QTest::newRow("signed out") << false;
    QTest::newRow("the session had expired already") << true;
  }
  void logoutFromTheAccountMenuReturnsToTheChat() {
    QFETCH(bool, expiredAlready);
    signIn();
    openShell();
    if (expiredAlready) {
      devserver::ReplyOverride reply;
      reply.status = 401;
      reply.body = "{\"success\":false,\"message\":\"Invalid or expired token\"}";
      server->overrideReply("/app/signout", reply);
    }
    CustomNavigationDrawer::onAccountMenu("logout");
    // A call of the shell's that reaches the backend after the token is revoked comes back as
    // expired while the sign-out's own reply is still on its way: that is no news to the user.
    HttpResponse expired;
    expired.statusCode = 401;
    expired.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    expired.body = "{\"success\":false,\"message\":\"Invalid or expired token\"}";
    { auto handled = AuthInterceptor().onResponse(expired); }
    QTRY_COMPARE(toastCount("Logged Out Successfully"), 1);
    QCOMPARE(root->currentRoute(), AppRoutes::chat);
    QCOMPARE(sent("/app/signout"), std::size_t(1));
    QVERIFY(!UserProvider::isLoggedIn());
    QCOMPARE(toastCount("Your session has been expired. Please login again."), 0);
    QVERIFY(!registered<ResponsiveNavBarController>());
  }

  void anExpiredTokenSignsOutOnce() {
    signIn();
    openShell();
    settleShell();
    server->setTokenState(token().toStdString(), devserver::TokenState::expired);
    // Two calls in flight meet the expired token; the user is told once.
    auto* coins = Deps::find<CoinsRepository>();
    reactive::spawn(coins->getCoins());
    reactive::spawn(Deps::find<CoinsHistoryController>()->fetchCoinData());
    QTRY_COMPARE(root->currentRoute(), AppRoutes::chat);
    QTRY_COMPARE(sent("/app/get_coins_data"), std::size_t(1));
    QTest::qWait(100);
    QVERIFY(!UserProvider::isLoggedIn());
    QCOMPARE(toastCount("Your session has been expired. Please login again."), 1);
    // The chat it lands on was built while the session still stood: it shows the guest's bar.
    auto* chat = qobject_cast<ChatView*>(root->currentWidget());
    QVERIFY(chat);
    QTRY_VERIFY(chat->loginButton()->isVisibleTo(chat));
    QVERIFY(chat->appBar()->isVisibleTo(chat));
  }

  // A session stored by an earlier run that the backend has forgotten: every request of the
  // start-up meets the gone token, and the user hears of it once, in the client's words.
  void aForgottenStoredSessionIsToldOnce() {
    // As at a start: the splash alone, and in the store the session of the earlier run.
    root->offAllNamed(AppRoutes::splash);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.backend().fakeSignIn(kUid, kEmail, "a-token-the-backend-forgot");
    QTRY_COMPARE_WITH_TIMEOUT(toastCount("Your session has been expired. Please login again."), 1,
                              testing::scaledMs(8000));
    QVERIFY(!UserProvider::isLoggedIn());
    QTRY_COMPARE(root->currentRoute(), AppRoutes::chat);
    // The start-up's requests, the shell's among them, have gone out, and their answers come.
    QTRY_VERIFY(sent("/app/getUserInfoByEmail") >= 1 && sent("/app/get_user_history/1") >= 1 &&
                sent("/app/get-available-coins") >= 1);
    QTest::qWait(testing::scaledMs(500));
    QStringList shown;
    for (const auto& t : toasts) shown << t.first;
    QCOMPARE(shown, QStringList{"Your session has been expired. Please login again."});
    // Once the user has signed in again, such a message is the news of another session.
    signIn();
    MyToast::myShowToast("Token not found");
    QCOMPARE(toastCount("Token not found"), 1);
  }

  void aChatPageWhoseControllerWentIgnoresTheSignOut() {
    // A page waiting for deletion after its route's registrations were removed.
    signIn();
    Deps::put(new ChatController, QStringLiteral("leaving"));
    ChatView page(QStringLiteral("leaving"), window);
    QVERIFY(Deps::remove<ChatController>(QStringLiteral("leaving")));
    UserProvider::onLogout();
    QVERIFY(!UserProvider::isLoggedIn());
  }

  // ---- the chat inside the shell --------------------------------------------------------------

  void signInHandOverKeepsTheGuestsThread_data() {
    QTest::addColumn<QString>("threadId");
    QTest::addColumn<QStringList>("prompts");
    QTest::newRow("the backend gives the thread back, with questions of its own")
        << "thread-7" << QStringList{"guest question", "What is a saved thread?", "And a second question?"};
    QTest::newRow("it cannot: the guest's turns stay") << "not a thread id!" << QStringList{"guest question"};
  }
  void signInHandOverKeepsTheGuestsThread() {
    QFETCH(QString, threadId);
    QFETCH(QStringList, prompts);
    signIn();
    QList<MessageModelPtr> guestTurns{std::make_shared<MessageModel>(
        threadId, MessageModel::newContentKey(), MessageModel::newHeaderKey(), 0, MessageModel::kNoFeedback,
        "<p>guest answer</p>", "guest question", UserType::bot)};
    openShell(QVariantMap{{"global_chat_id", threadId}, {"chat_list", QVariant::fromValue(guestTurns)}});
    ChatController* chat = shell()->chatController();
    QTRY_COMPARE(chat->messages().size(), prompts.size());
    QStringList shown;
    for (const auto& turn : chat->messages()) shown << turn->prompt;
    QCOMPARE(shown, prompts);
    QCOMPARE(chat->globalChatId(), threadId);
    // A drawer change clears the hand-over, so a chat created later does not read it again.
    shell()->changePageForDesktop(6, AppRoutes::library);
    QVERIFY(!Navigator::routeArguments().isValid());
  }
};

QTEST_MAIN(TestNavigationShell)
#include "tst_navigation_shell.moc"
