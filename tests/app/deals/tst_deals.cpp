// The deals page against the local backend: the reply records, the all-deals load in the reply's
// order, the letter and typed searches with their forms, the category filter, the page (grid
// columns, badges, logos, the letter row, the search overlay, the cashback in the app bar), the
// affiliate redirect with its store-exit report, and the two ways the page opens.
#include <QAbstractButton>
#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>

#include "app/data/config/app_themes.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/network/coin_provider.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/modules/responsive_nav_bar/views/responsive_nav_bar_view.h"
#include "app/modules/settings/deals/controllers/deals_controller.h"
#include "app/modules/settings/deals/views/deals_view.h"
#include "app/modules/settings/deals/widgets/deal_cards.h"
#include "app/modules/settings/models/deals_response.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/form/common_dropdown.h"
#include "app/ui/components/load_failed_view.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/app_window.h"
#include "tests/support/fakes.h"
#include "tests/support/test_support.h"
#include "tests/support/theme_check.h"
#include "tests/support/time_scale.h"

using reactive::Deps;
using reactive::Navigator;
using testing::runTask;

namespace {

// Builds one store as the reply carries it. The cashback text fills both cashback keys and an
// empty one stands for a store without an offer. The default link holds the shopper placeholder,
// and the logo address stays empty, which cardsShowTheOfferAndABrokenLogo counts on.
QJsonObject deal(const QString& merchant, const QString& cashback = QStringLiteral("5%"),
                 const QString& link = QStringLiteral("https://shop.example/go?sid={varnel-shopperid}")) {
  return QJsonObject{{"merchant", merchant},        {"cashback", cashback}, {"cashback_value", cashback},
                     {"redirect_link", link},       {"image_url", ""},      {"brand_id", "1"},
                     {"store", merchant.toLower()}, {"txt_img", ""}};
}

// For bodies where the order of the keys does not matter: QJsonObject keeps its keys sorted, so a
// reply whose order counts goes through dealsReply instead.
std::string text(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// A counting reply whose "deals" keys are written in the order given.
std::string dealsReply(const QStringList& categories, const QList<QPair<QString, QList<QJsonObject>>>& byCategory) {
  // The "deals" object is put together as text because a QJsonObject would sort its keys: Travel
  // written before Fashion would come out as Fashion, Travel. The category names go in unescaped,
  // so they must hold no quote or backslash.
  QStringList parts;
  for (const auto& [name, list] : byCategory) {
    QJsonArray items;
    for (const QJsonObject& d : list) items.append(d);
    parts << "\"" + name + "\":" + QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
  }
  // The categories and the keys of "deals" are given apart, so a test can let the two orders
  // differ or leave a category out of one of them. With no lists given, "deals" is an empty
  // object.
  return ("{\"status\":true,\"message\":\"ok\",\"response\":{\"categories\":" +
          QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(categories)).toJson(QJsonDocument::Compact)) +
          ",\"deals\":{" + parts.join(',') + "}}}")
      .toStdString();
}

// Keeps the order and any repeated name, so comparing the result with a list of names checks order
// and count at once.
QStringList merchants(const QList<Deal>& deals) {
  QStringList out;
  for (const Deal& d : deals) out << d.merchant;
  return out;
}

}  // namespace

// Runs the page and its controller against the local backend. Each test starts from init(): the
// app reset, the chat page as the one route, nobody signed in until the test does it. The list
// below takes the addresses handed to the URL launcher, so no browser opens.
class TestDeals : public testing::AppTest {
  Q_OBJECT
  QList<QUrl> opened;

  // Sets the reply for a path, with status 200 even for a broken body, so the failures tested here
  // lie in the body. With times at 1 the set reply is used up by the first request and the next
  // one gets the backend's own deals; the tests of a retry or a repeated request depend on that.
  void answer(const std::string& path, const std::string& body, int times = -1, long long delayMs = 0) {
    app.backend().answer(path, QByteArray::fromStdString(body), 200, times, delayMs);
  }
  // A controller of its own, loaded: what the page's binding gives it.
  DealsController* loadedController() {
    // The withdraw controller goes in before the deals controller, the same pair the phone's tab
    // registers for the page.
    Deps::put(new WithdrawController);
    auto* c = Deps::put(new DealsController);
    // Nothing here calls the load: registering the controller starts it. Running out of time only
    // warns and still returns the controller, so the comparisons that follow in the test are what
    // fails.
    if (!QTest::qWaitFor([c] { return !c->isLoading(); }, testing::scaledMs(5000))) qWarning("the deals did not load");
    return c;
  }
  // Returns a list by value, so callers keep a copy of an element rather than a reference into the
  // temporary. Calling back() on it needs at least one request to have arrived.
  std::vector<devserver::Request> sentTo(const char* path) const { return server->requestsTo(path); }
  DealsView* openPage() {
    // Goes through the route, so the page gets its controllers from its binding, unlike
    // loadedController(). The result is null when the route gives no DealsView or the loader is
    // still up after the wait; tests check it before using the page.
    reactive::PageHandle* page = root->push(AppRoutes::settingsDeals);
    auto* view = page ? qobject_cast<DealsView*>(page->widget.data()) : nullptr;
    if (view && !QTest::qWaitFor([view] { return !view->showsLoading(); }, testing::scaledMs(5000))) return nullptr;
    return view;
  }
  // Toasts are pairs with the message first; the comparison adds 1 for each match, so a message
  // shown twice counts as 2.
  int toastCount(const QString& message) {
    int n = 0;
    for (const auto& t : app.toasts()) n += t.first == message;
    return n;
  }

 private slots:
  // One server serves the whole class. If it does not start, the failed check here makes Qt Test
  // skip the tests rather than run them against nothing.
  void initTestCase() { QVERIFY(app.start()); }
  void init() {
    // The reset comes before the route is set, so the chat page is built on the fresh state. It is
    // also the page that leavingThePageRemovesTheOverlay expects to come back to.
    app.reset();
    opened.clear();
    // Returning true tells the launcher that the address was opened, so the code after it goes on
    // as after a real launch. The function holds this object and is taken out again in cleanup().
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& url) {
      opened << url;
      return true;
    });
    root->offAllNamed(AppRoutes::chat);
  }
  // Qt Test calls this after each test function and each data row, also after a failed one, so the
  // opener does not outlive the test it was set for.
  void cleanup() {
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    app.clear();
  }

  // ---- records -------------------------------------------------------------------------------

  void recordsReadEachValueWithItsType_data() {
    // For a row that fails, the expected order is left empty and not looked at: the test returns
    // once the exception has been seen.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("dealsOrder");
    QTest::newRow("empty object") << QByteArray("{}") << false << QStringList();
    QTest::newRow("deals in written order")
        << QByteArray(R"({"status":true,"response":{"deals":{"Travel":[{"merchant":"T"}],"Fashion":[]}}})") << false
        << QStringList{"Travel", "Fashion"};
    QTest::newRow("a null category is an empty list")
        << QByteArray(R"({"response":{"deals":{"Toys":null}}})") << false << QStringList{"Toys"};
    // Compare with the last row: an array in place of the whole "deals" object reads as no deals,
    // while an object in place of one category's list throws.
    QTest::newRow("deals that are no object are none")
        << QByteArray(R"({"response":{"deals":[1,2]}})") << false << QStringList();
    QTest::newRow("status as text") << QByteArray(R"({"status":"true"})") << true << QStringList();
    QTest::newRow("a merchant that is a number")
        << QByteArray(R"({"response":{"deals":{"A":[{"merchant":7}]}}})") << true << QStringList();
    QTest::newRow("categories as text") << QByteArray(R"({"response":{"categories":"A"}})") << true << QStringList();
    QTest::newRow("a category list that is no list")
        << QByteArray(R"({"response":{"deals":{"A":{"merchant":"x"}}}})") << true << QStringList();
  }
  void recordsReadEachValueWithItsType() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(QStringList, dealsOrder);
    // The raw bytes go to fromJson beside the parsed object, since parsing sorts the keys and only
    // the text still tells that Travel was written before Fashion.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (fails) {
      QVERIFY_THROWS_EXCEPTION(std::exception, DealsResponse::fromJson(o, json));
      return;
    }
    const DealsResponse r = DealsResponse::fromJson(o, json);
    // The response may be missing, as for the empty object; the order then stays empty, which is
    // what that row expects.
    QStringList order;
    if (r.response)
      for (const auto& entry : r.response->deals) order << entry.first;
    QCOMPARE(order, dealsOrder);
    // Missing texts are empty, and the record goes back to JSON under the same keys.
    const Deal d = Deal::fromJson(QJsonObject{{"merchant", "M"}});
    QCOMPARE(d.cashback, QString());
    QCOMPARE(Deal::fromJson(d.toJson()), d);
    // This time the record is read without the raw text, so the written order may be lost. The
    // comparison is between JSON objects, whose keys are sorted, and does not depend on it.
    QCOMPARE(DealsResponse::fromJson(r.toJson()).toJson(), r.toJson());
  }

  // ---- the controller --------------------------------------------------------------------------

  void allDealsComeInTheRepliesOrder() {
    QVERIFY(app.signInDemo());
    // The two orders are set against each other: the category list says Travel, Fashion, the deals
    // are written Fashion, Travel. The chips' list must follow the first and the deals the second.
    answer("/app/dealsData",
           dealsReply({"Travel", "Fashion"}, {{"Fashion", {deal("F1"), deal("F2")}}, {"Travel", {deal("T1")}}}));
    DealsController* c = loadedController();
    // "All Categories" is not in the reply; the controller puts it in front of the two names it
    // received.
    QCOMPARE(c->categories, QStringList({"All Categories", "Travel", "Fashion"}));
    QCOMPARE(merchants(c->allDeals()), QStringList({"F1", "F2", "T1"}));
    QCOMPARE(merchants(c->filteredDeals()), merchants(c->allDeals()));
    // The written order counts, not the letters: Travel written first comes first.
    answer("/app/dealsData", dealsReply({"Fashion"}, {{"Travel", {deal("T1")}}, {"Fashion", {deal("F1")}}}));
    // Loading again replaces the deals and does not add to them: three names before, two after.
    runTask(c->callGetAllDealsApi());
    QCOMPARE(merchants(c->allDeals()), QStringList({"T1", "F1"}));
    // The load sends the user's id and the stored refresh token.
    const auto sent = sentTo("/app/dealsData").back();
    QCOMPARE(QString::fromStdString(sent.form.at("user_id")), QString("1001"));
    QCOMPARE(QString::fromStdString(sent.header("x-refresh-token")), LocalStore::refreshToken()().value_or(QString()));
    // Without this check the comparison above would also hold if both the stored token and the
    // header were empty.
    QVERIFY(!sent.header("x-refresh-token").empty());
  }

  void repliesThatDoNotCountLeaveTheListsEmpty_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("status false") << QByteArray(R"({"status":false,"message":"No"})");
    QTest::newRow("no response") << QByteArray(R"({"status":true})");
    QTest::newRow("not json") << QByteArray("<html>");
  }
  void repliesThatDoNotCountLeaveTheListsEmpty() {
    // The three bodies fail in different ways, yet the outcome is one: empty lists, dealsFailed()
    // set and no toast. The page reads that flag to show its retry view, see
    // aFailedLoadIsToldWithARetry.
    QFETCH(QByteArray, body);
    QVERIFY(app.signInDemo());
    answer("/app/dealsData", body.toStdString());
    DealsController* c = loadedController();
    QVERIFY(c->allDeals().isEmpty());
    QVERIFY(c->filteredDeals().isEmpty());
    QVERIFY(app.toasts().isEmpty());
    QVERIFY(c->dealsFailed());
  }

  // The deals (or a letter's stores) that could not be loaded are told as such with a retry,
  // never as "No deals available"; a typed search that failed says so in its overlay.
  void aFailedLoadIsToldWithARetry() {
    QVERIFY(app.signInDemo());
    // Broken for one request only, so the click on retry reaches the backend's own deals and the
    // cards can appear.
    answer("/app/dealsData", "<html>down</html>", 1);
    DealsView* view = openPage();
    QVERIFY(view);
    QVERIFY(testing::visibleIn(view->failedView()));
    QVERIFY(!view->emptyLabel()->isVisible());
    QCOMPARE(view->failedView()->message(), QString("Something went wrong"));
    QTest::mouseClick(view->failedView()->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(!view->dealCards().isEmpty());
    QVERIFY(!view->failedView()->isVisible());

    // The same for a letter, which has a path of its own. Retry must repeat the letter's request
    // and not the load of all deals; the names starting with B show which of the two was sent.
    answer("/app/dealsData/B", "<html>down</html>", 1);
    auto* c = Deps::find<DealsController>();
    testing::runTask(c->tapLetter("B"));
    QVERIFY(testing::visibleIn(view->failedView()));
    QTest::mouseClick(view->failedView()->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(!view->dealCards().isEmpty());
    // Checks both the list behind the grid and the cards built from it, since cards exist only for
    // the part in view.
    for (const Deal& deal : view->gridDeals()) QVERIFY(deal.merchant.startsWith('B'));
    for (DealCard* card : view->dealCards()) QVERIFY(card->deal().merchant.startsWith('B'));

    answer("/app/dealsData", "<html>down</html>", 1);
    // Called directly, without the field and its limit of three characters. The first search meets
    // the broken reply and sets the flag, the second gets a good one and must clear it.
    testing::runTask(c->callOnChangeSearchApi("blu", ""));
    QVERIFY(c->searchFailed());
    testing::runTask(c->callOnChangeSearchApi("blu", ""));
    QVERIFY(!c->searchFailed());
  }

  void aRenewedTokenIsStoredAndTheRequestRepeated() {
    QVERIFY(app.signInDemo());
    // The backend has to know the new token as valid before a reply hands it out, so that the
    // repeated request can be answered under it.
    server->setTokenState("fresh-token", devserver::TokenState::valid);
    QJsonObject renewal{{"status", true}, {"access_token", "fresh-token"}, {"response", QJsonObject{}}};
    // Sent once: if the repeated request got the renewal again, there would be no deals to load
    // and the count of two requests below would not show a finished load.
    answer("/app/dealsData", text(renewal), 1);
    DealsController* c = loadedController();
    QCOMPARE(LocalStore::authToken()().value_or(QString()), QString("fresh-token"));
    QCOMPARE(sentTo("/app/dealsData").size(), std::size_t(2));
    // The repeated request did the work (the seeded deals).
    QVERIFY(c->allDeals().size() > 20);
  }

  // The same set-up as loadedController(), but without a sign-in and with a wait that fails the
  // test when it runs out.
  void aGuestSendsAnEmptyUserId() {
    Deps::put(new WithdrawController);
    auto* c = Deps::put(new DealsController);
    QTRY_VERIFY(!c->isLoading());
    // at() throws when the key is missing, so this asks for the field to be sent, with nothing in
    // it, and not merely to be left out.
    QCOMPARE(QString::fromStdString(sentTo("/app/dealsData").back().form.at("user_id")), QString());
    QVERIFY(!c->allDeals().isEmpty());
  }

  // The first two columns are what the search is called with, the last two what the form must
  // hold. "All Categories" goes out as an empty category, a real category under its own name.
  void letterSearchForms_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("categoryField");
    QTest::newRow("A, every category") << "All Categories"
                                       << "A"
                                       << "A"
                                       << "";
    // The digits have no single letter to search for: "0-9" stands in the path alone and the
    // search field is sent empty.
    QTest::newRow("0-9 sends no search") << "All Categories"
                                         << "0-9"
                                         << ""
                                         << "";
    QTest::newRow("in a category") << "Travel"
                                   << "Z"
                                   << "Z"
                                   << "Travel";
  }
  void letterSearchForms() {
    QFETCH(QString, category);
    QFETCH(QString, letter);
    QFETCH(QString, search);
    QFETCH(QString, categoryField);
    QVERIFY(app.signInDemo());
    DealsController* c = loadedController();
    runTask(c->callDealsSearchApi(category, letter));
    // The letter is the last part of the path, so the first load of all deals, sent to the plain
    // path, is not among these requests and the count is exactly 1.
    const auto sent = sentTo(("/app/dealsData/" + letter).toStdString().c_str());
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(sent.back().form.at("search")), search);
    QCOMPARE(QString::fromStdString(sent.back().form.at("category")), categoryField);
    QCOMPARE(QString::fromStdString(sent.back().form.at("user_id")), QString("1001"));
    // Needed before the loop, which would pass without checking anything on an empty list.
    QVERIFY(!c->filteredDeals().isEmpty());
    for (const Deal& d : c->filteredDeals()) {
      QVERIFY2(letter == "0-9" ? d.merchant.front().isDigit() : d.merchant.startsWith(letter), qPrintable(d.merchant));
    }
  }

  void lettersCategoriesAndTheirWayBack() {
    QVERIFY(app.signInDemo());
    DealsController* c = loadedController();
    // Taken before anything is chosen, as the measure for the two ways back to the full list
    // further down.
    const QStringList every = merchants(c->allDeals());
    // A category without deals in the reply shows none.
    c->selectCategory("Gardening");
    QVERIFY(c->filteredDeals().isEmpty());
    c->selectCategory("Beauty");
    QCOMPARE(merchants(c->filteredDeals()), QStringList({"Glimmer Beauty", "Meadow Skincare", "Velvet Vanity"}));
    // The letter works within the chosen category: of Beauty's three stores only the one starting
    // with G is left.
    runTask(c->tapLetter("G"));
    QCOMPARE(c->selectedLetter(), QString("G"));
    QCOMPARE(merchants(c->filteredDeals()), QStringList({"Glimmer Beauty"}));
    QVERIFY(!Loader::isShowing());
    // The chosen letter again: every category's deals, whatever category is selected.
    runTask(c->tapLetter("G"));
    QCOMPARE(c->selectedLetter(), QString());
    QCOMPARE(merchants(c->filteredDeals()), every);
    QCOMPARE(c->selectedCategory(), QString("Beauty"));
    // Choosing a category clears the letter.
    runTask(c->tapLetter("S"));
    c->selectCategory("All Categories");
    QCOMPARE(c->selectedLetter(), QString());
    QCOMPARE(merchants(c->filteredDeals()), every);
  }

  void typedSearchStartsAtTheThirdCharacter() {
    QVERIFY(app.signInDemo());
    DealsController* c = loadedController();
    // Drops the first load from the log, so the counts below belong to typing alone: none for two
    // characters, one for the third.
    server->clearRequests();
    runTask(c->searchTextChanged("li"));
    QCOMPARE(sentTo("/app/dealsData").size(), std::size_t(0));
    answer("/app/dealsData",
           dealsReply({"Books", "Toys"}, {{"Toys", {deal("T1"), deal("T2")}}, {"Books", {deal("B1"), deal("B2")}}}));
    // Chosen after the load and before the third character, to see that a typed search takes the
    // selected category along in its form.
    c->selectCategory("Travel");
    runTask(c->searchTextChanged("lin"));
    const auto sent = sentTo("/app/dealsData");
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(sent.back().form.at("search")), QString("lin"));
    QCOMPARE(QString::fromStdString(sent.back().form.at("category")), QString("Travel"));
    // The categories' order of the list, not of the map.
    QCOMPARE(merchants(c->searchResults()), QStringList({"B1", "B2", "T1", "T2"}));
    QVERIFY(!c->isSearching());
  }

  void anOlderSearchsReplyIsNotShown() {
    QVERIFY(app.signInDemo());
    DealsController* c = loadedController();
    server->clearRequests();
    // The late reply is set for one request. The first search takes it and waits 600 ms, the
    // second gets the backend's own answer at once.
    answer("/app/dealsData", dealsReply({"Old"}, {{"Old", {deal("Stale")}}}), 1, 600);
    // The older search reaches the server first and is answered late.
    QCoro::Task<> older = c->searchTextChanged("old");
    // The second search must not start before the first is at the server, or it could take the
    // delayed reply itself and the two would change places.
    QTRY_COMPARE(sentTo("/app/dealsData").size(), std::size_t(1));
    runTask(c->searchTextChanged("silver"));
    // Waits for the late reply to be handled as well. Comparing before that would prove nothing,
    // as the older result would not yet have had its chance to replace the newer one.
    runTask(std::move(older));
    QCOMPARE(merchants(c->searchResults()), QStringList({"Silverline Watches"}));
    QVERIFY(!c->isSearching());
  }

  // ---- the page ------------------------------------------------------------------------------

  void theGridHasFiveColumnsFrom600Pixels_data() {
    // 599 and 600 lie on the two sides of the limit, so moving it by one pixel fails a row.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("599") << 599 << 2;
    QTest::newRow("600") << 600 << 5;
    QTest::newRow("1280") << 1280 << 5;
  }
  void theGridHasFiveColumnsFrom600Pixels() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QVERIFY(app.signInDemo());
    // Set before the page opens, so its first layout already uses this width.
    setAppWindowWidthOverride(width);
    DealsView* view = openPage();
    QVERIFY(view);
    QCOMPARE(view->columns(), columns);
    QCOMPARE(DealsView::columnsForWidth(width), columns);
  }

  void cardsShowTheOfferAndABrokenLogo() {
    QVERIFY(app.signInDemo());
    // The cards come in the order of the reply, so index 0 is the store with an offer and index 1
    // the one without.
    answer("/app/dealsData", dealsReply({"A"}, {{"A", {deal("With offer", "7%"), deal("No offer", "")}}}));
    DealsView* view = openPage();
    QVERIFY(view);
    const QList<DealCard*> cards = view->dealCards();
    QCOMPARE(cards.size(), 2);
    QVERIFY(cards[0]->badge());
    QCOMPARE(cards[0]->badge()->toolTip(), QString("Up to 7% Cashback"));
    QVERIFY(!cards[1]->badge());
    // An empty logo address cannot load: the broken-picture icon shows.
    QTRY_VERIFY(cards[1]->logo()->showsBrokenIcon());
    // A category the reply lacks: the grey line.
    view->controller()->selectCategory("Nothing");
    QVERIFY(testing::visibleIn(view->emptyLabel()));
    QCOMPARE(view->emptyLabel()->text(), QString("No deals available"));
  }

  // A long list of stores: the grid is as high as all its rows, but only the cards in view and
  // near it are built; scrolling to the end builds the last ones in their cells (or takes over the
  // cards of the first for them) and lets go of the first.
  void aLongListBuildsOnlyTheCardsInView() {
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(1280);
    QList<QJsonObject> many;
    // Even numbers have an offer, odd ones none, so the last two stores, 1998 and 1999, differ in
    // their badge. The number in the link's path tells later which store was opened.
    for (int i = 0; i < 2000; ++i)
      many << deal(QString("Store %1").arg(i), i % 2 ? "" : "5%",
                   QString("https://shop.example/%1?sid={varnel-shopperid}").arg(i));
    answer("/app/dealsData", dealsReply({"All"}, {{"All", many}}));
    DealsView* view = openPage();
    QVERIFY(view);
    QTRY_COMPARE(view->gridDeals().size(), 2000);
    // Gives the event loop a moment to build the cards for the part in view.
    QTest::qWait(20);
    const QList<DealCard*> first = view->dealCards();
    QVERIFY(!first.isEmpty());
    QVERIFY2(first.size() < 200, qPrintable(QString::number(first.size())));
    QCOMPARE(first[0]->deal().merchant, QString("Store 0"));
    QWidget* grid = first[0]->parentWidget();
    // Exact only because 2000 divides by the columns: at 1280 pixels there are 5, so 400 rows.
    // With a remainder, one more row would have to be counted.
    const int rows = 2000 / view->columns();
    const int cellH = first[0]->height();
    // 400 rows have 399 gaps of 12 pixels between them, 4788 in all, on top of 400 card heights.
    // The scroll range is thus the full one although few cards exist.
    QCOMPARE(grid->height(), rows * cellH + (rows - 1) * 12);
    QScrollBar* bar = view->gridScroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    const QList<DealCard*> last = view->dealCards();
    QVERIFY2(last.size() < 200, qPrintable(QString::number(last.size())));
    QCOMPARE(last.last()->deal().merchant, QString("Store 1999"));
    QVERIFY(last.last()->isVisible());
    // QRect::bottom() is the last row of pixels inside the rectangle, one less than top plus
    // height, hence the - 1.
    QCOMPARE(last.last()->geometry().bottom(), grid->height() - 1);
    // Looks for the cards among the grid's children, hidden ones included: a card let go of but
    // still kept there would make this number larger than the page's list.
    QCOMPARE(grid->findChildren<DealCard*>().size(), last.size());
    for (DealCard* card : last) QVERIFY(card->deal().merchant != QString("Store 0"));
    // Each card shows its own store only: its name, its offer or none.
    for (DealCard* card : last) {
      const Deal& d = card->deal();
      QCOMPARE(card->nameLabel()->fullText(), d.merchant);
      QCOMPARE(card->accessibleName(), d.merchant);
      QCOMPARE(card->badge() != nullptr, !d.cashback.isEmpty());
      if (card->badge()) {
        QVERIFY(card->badge()->isVisible());
        QCOMPARE(card->badge()->toolTip(), "Up to " + d.cashback + " Cashback");
      }
    }
    // Store 1999 is odd and has no offer, 1998 before it has one. A card taken over from another
    // store must drop or gain its badge accordingly.
    QVERIFY(!last.last()->badge());
    QVERIFY(last[last.size() - 2]->badge());
    // A tap on a card built late opens its store as any other.
    opened.clear();
    last.last()->tap();
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first().path(), QString("/1999"));
    opened.clear();
    last[last.size() - 2]->tap();
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first().path(), QString("/1998"));
  }

  // On a phone's narrow card a store's name is drawn smaller rather than cut in a word.
  void aNarrowCardKeepsTheStoreNameWhole() {
    // A card on its own, without page or backend; this variable hides the deal() helper above for
    // the rest of the test.
    Deal deal;
    deal.merchant = QStringLiteral("Ember Electronics");
    DealCard card(deal, {});
    card.resize(176, 88);
    card.show();
    QTest::qWait(0);
    const QString shown = card.nameLabel()->text();
    // 0x2026 is the ellipsis, which would mean that the name was cut short.
    QVERIFY2(!shown.contains(QChar(0x2026)), qPrintable(shown));
    // A break between the two words is allowed and counts as the space it replaces,
    // "Ember\nElectronics" for instance; a break inside a word would leave a space too many and
    // fail.
    QCOMPARE(QString(shown).replace('\n', ' '), deal.merchant);
    QVERIFY(card.nameLabel()->font().pixelSize() >= 10);
    card.resize(600, 120);
    // The smaller size is not kept: once the card is wide enough the name returns to the size of
    // its text style.
    QTRY_COMPARE(card.nameLabel()->font().pixelSize(), AppTextStyles::style13500Sans().size);
  }

  void theAppBarShowsTheAvailableCashbackWithoutASign() {
    QVERIFY(app.signInDemo());
    // The 300 ms delay leaves time to see the label while the balance is still on its way.
    answer("/app/withdrawMoney",
           text(QJsonObject{{"status", true}, {"response", QJsonObject{{"available_cashback_value", 42}}}}), -1, 300);
    // Pushed directly, because openPage() waits until the loader is gone and the empty label could
    // no longer be seen.
    reactive::PageHandle* page = root->push(AppRoutes::settingsDeals);
    auto* view = qobject_cast<DealsView*>(page->widget.data());
    QVERIFY(view);
    // Nothing before the balance has loaded.
    QCOMPARE(view->cashbackLabel()->text(), QString());
    QVERIFY(view->showsLoading());
    QTRY_COMPARE(view->cashbackLabel()->text(), QString("42"));
    QTRY_VERIFY(!view->showsLoading());
  }

  void theLetterRowStaysWithinItsEnds() {
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(400);
    // The override sets the width the layout goes by, the resize makes the window really narrow,
    // so that the letters do not fit and there is something to scroll.
    window->resize(400, 800);
    DealsView* view = openPage();
    QVERIFY(view);
    QScrollBar* bar = view->letterRow()->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QTest::mouseClick(view->backArrow(), Qt::LeftButton);
    QTest::qWait(400);
    // Already at the left end, the back arrow must leave the row there. The wait before it lets a
    // wrong move show itself.
    QCOMPARE(bar->value(), 0);
    QTest::mouseClick(view->forwardArrow(), Qt::LeftButton);
    // One tap moves by 100 pixels, or by what is left if that is less: with a range of 60 the row
    // would stop at 60.
    QTRY_COMPARE(bar->value(), qMin(100, bar->maximum()));
    // The limit of 30 steps ends the loop even if the row stops moving; the check after it then
    // fails. The pause lets one step finish before the next begins.
    for (int i = 0; i < 30 && bar->value() < bar->maximum(); ++i) {
      view->_scrollRight();
      QTest::qWait(350);
    }
    QCOMPARE(bar->value(), bar->maximum());
    view->_scrollRight();
    QTest::qWait(400);
    QCOMPARE(bar->value(), bar->maximum());
    // The tests share one window, so its size is put back for those that follow.
    window->resize(1280, 800);
  }

  void chipsAreDrawnInvertedWhenChosen() {
    QVERIFY(app.signInDemo());
    DealsView* view = openPage();
    QVERIFY(view);
    // The chips start at A, so index 2 is C, and index 3 is a neighbour that stays unchosen for
    // comparison.
    QPushButton* chip = view->letterChips().at(2);
    QCOMPARE(chip->text(), QString("C"));
    QTest::mouseClick(chip, Qt::LeftButton);
    QTRY_COMPARE(view->controller()->selectedLetter(), QString("C"));
    for (const bool dark : {false, true}) {
      const AppTheme& t = testing::applyTheme(dark);
      // Three pixels below the top edge, at half the width: a point in the chip's background and
      // above its letter.
      QCOMPARE(testing::pixelOf(chip, {chip->width() / 2, 3}), t.badgeBackground.rgb());
      QPushButton* plain = view->letterChips().at(3);
      QCOMPARE(testing::pixelOf(plain, {plain->width() / 2, 3}), t.menuCardBackground.rgb());
    }
  }

  // Escape closes the results as a tap on them does.
  void escapeClosesTheSearchOverlay() {
    QVERIFY(app.signInDemo());
    DealsView* view = openPage();
    QVERIFY(view);
    QTest::keyClicks(view->searchField(), "lin");
    // The QPointer turns null when the widget is destroyed. The page forgets its overlay at once,
    // while the widget itself may go a little later, hence the plain check on the page and the
    // waiting one on the pointer.
    QPointer<QWidget> overlay = view->overlay();
    QVERIFY(overlay);
    QTest::keyClick(view->searchField(), Qt::Key_Escape);
    QVERIFY(!view->overlay());
    QVERIFY(view->searchField()->text().isEmpty());
    QTRY_VERIFY(!overlay);
  }

  void theSearchOverlayOpensClosesAndBlocksGridTaps() {
    QVERIFY(app.signInDemo());
    DealsView* view = openPage();
    QVERIFY(view);
    // Two characters are below the limit and open nothing; the third, typed next, opens the
    // overlay at once, before its results have come.
    QTest::keyClicks(view->searchField(), "li");
    QVERIFY(!view->overlay());
    QTest::keyClicks(view->searchField(), "n");
    QVERIFY(view->overlay());
    QTRY_VERIFY(!view->controller()->isSearching());
    QTRY_COMPARE(view->searchCards().size(), 2);
    // Overlay size and place: 70 % of the window, 300 high, 50 below the field's top.
    QCOMPARE(view->overlay()->height(), 300);
    QCOMPARE(view->overlay()->mapTo(window, QPoint(0, 0)), view->searchField()->mapTo(window, QPoint(0, 50)));
    // The product is cut to whole pixels: a window 1280 wide gives 896.
    QCOMPARE(view->overlay()->width(), int(window->width() * 0.7));
    // A grid card tapped meanwhile only closes the overlay.
    QPointer<QWidget> overlay = view->overlay();
    view->dealCards().first()->tap();
    QVERIFY(!view->overlay());
    QTRY_VERIFY(!overlay);
    // The tap on the grid card was used up by closing the overlay, so no store was opened.
    QVERIFY(opened.isEmpty());
    // A search card opens its store and the overlay stays.
    QTest::keyClicks(view->searchField(), "e");
    // That tap left the typed text in the field: one more character makes it "line", which is over
    // the limit and brings the overlay back.
    QVERIFY(view->overlay());
    QTRY_VERIFY(!view->controller()->isSearching());
    QTRY_COMPARE(view->searchCards().size(), 2);
    view->searchCards().first()->tap();
    QCOMPARE(opened.size(), 1);
    QVERIFY(view->overlay());
    // A tap in the overlay outside a card empties the search and closes it.
    overlay = view->overlay();
    // Ten pixels above the lower edge lies below the two cards. The click goes to the child widget
    // found at that point, with the position converted to its own coordinates, as a real pointer
    // would deliver it.
    const QPoint below(overlay->width() / 2, overlay->height() - 10);
    QWidget* underPointer = overlay->childAt(below);
    QVERIFY(underPointer);
    QTest::mouseClick(underPointer, Qt::LeftButton, {}, underPointer->mapFrom(overlay, below));
    QVERIFY(view->searchField()->text().isEmpty());
    QVERIFY(view->controller()->searchResults().isEmpty());
    QTRY_VERIFY(!overlay);
    // Two characters close it too, and so does the clear icon.
    QTest::keyClicks(view->searchField(), "zzz");
    QVERIFY(view->overlay());
    QTRY_VERIFY(!view->controller()->isSearching());
    // A search that finds nothing keeps the overlay open and shows the line for no results in it.
    QVERIFY(testing::visibleIn(view->overlay()->findChild<QLabel*>("dealsNoResults")));
    // "zzz" becomes "zz", below the limit, and the overlay closes; the next z brings it back for
    // the clear icon to close.
    QTest::keyClick(view->searchField(), Qt::Key_Backspace);
    QVERIFY(!view->overlay());
    QTest::keyClicks(view->searchField(), "z");
    QVERIFY(view->overlay());
    view->clearAction()->trigger();
    QVERIFY(!view->overlay());
    QVERIFY(view->searchField()->text().isEmpty());
  }

  void leavingThePageRemovesTheOverlay() {
    QVERIFY(app.signInDemo());
    DealsView* view = openPage();
    // The overlay must be open when the page is left; the pointer then shows that the widget is
    // really destroyed with the page and not left lying over the chat.
    QTest::keyClicks(view->searchField(), "ora");
    QPointer<QWidget> overlay = view->overlay();
    QVERIFY(overlay);
    QVERIFY(view->appBar()->showsBack());
    QTest::mouseClick(view->appBar()->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!overlay);
    QTRY_COMPARE(root->currentRoute(), AppRoutes::chat);
  }

  void thePageFollowsTheTheme() {
    QVERIFY(app.signInDemo());
    DealsView* view = openPage();
    QVERIFY(view);
    // Both looks are applied to the same open page, so the colours must change in place, without
    // building the page anew.
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      QCOMPARE(testing::pixelOf(view, {4, -4}), t.pageBackground.rgb());
      QCOMPARE(view->cashbackLabel()->palette().color(QPalette::WindowText), t.textColor);
      QVERIFY(testing::styleSheetsUnder(view).contains(AppTheme::css(t.menuCardBackground)));
    }
  }

  // ---- the redirect and the report -----------------------------------------------------------

  void theShopperIdFillsEveryPlaceholder_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("expected");
    // The link holds the placeholder twice, so replacing just the first one would fail.
    QTest::newRow("the user's id") << "1001"
                                   << "https://s.example/a?x=1001&y=1001";
    QTest::newRow("the coupon id stays out") << "coupon-42"
                                             << "https://s.example/a?x=&y=";
  }
  void theShopperIdFillsEveryPlaceholder() {
    QFETCH(QString, userId);
    QFETCH(QString, expected);
    // Signs in by hand instead of with the demo account, because the id has to come from the row.
    // An id of the coupon kind counts as none and leaves the places empty.
    UserEntity user;
    user.userId = userId;
    user.email = "someone@example.com";
    UserProvider::onLogin(user, AuthToken("t"), RefreshToken("r"));
    QCOMPARE(DealsView::fillShopperId("https://s.example/a?x={varnel-shopperid}&y={varnel-shopperid}"), expected);
    // After the logout there is no id: the placeholder is still removed, so its raw text does not
    // reach the shop.
    UserProvider::onLogout();
    QCOMPARE(DealsView::fillShopperId("https://s.example/a?x={varnel-shopperid}"), QString("https://s.example/a?x="));
    QCOMPARE(DealsView::fillShopperId("https://s.example/plain"), QString("https://s.example/plain"));
  }

  void aVisitIsReportedWithTheUnfilledLink() {
    QVERIFY(app.signInDemo());
    auto* coins = Deps::put(new CoinsRepository);
    Deps::put(new CoinsHistoryController);
    // The coins controller loads on its own once registered. That first request has to be in
    // before the log is cleared, or it would pass for the reload checked at the end.
    QTRY_VERIFY(!sentTo("/app/get_coins_data").empty());
    runTask(coins->getCoins());
    // The balance to measure from; the visit must add exactly 25 to it.
    const qint64 before = coins->coins();
    QTest::qWait(100);
    server->clearRequests();
    LocalStore::ipAddress()(QStringLiteral("198.51.100.4"));
    // The shop's page is on the test server itself, so the visit can be credited there without
    // leaving the machine.
    const QString raw =
        QString::fromStdString(server->baseUrl()) + "shop/visit?store=quill-and-ink&shopper={varnel-shopperid}";
    // The link is passed twice, once to be filled and opened, once for the report. The checks
    // below see the id in the opened address and the placeholder still in the reported one.
    runTask(DealsView::redirectToMerchantPage(raw, "Quill & Ink", raw));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QUrlQuery(opened.first()).queryItemValue("shopper"), QString("1001"));
    QTRY_COMPARE(sentTo("/app/store-exit-clicks").size(), std::size_t(1));
    const auto report = sentTo("/app/store-exit-clicks").back();
    QCOMPARE(QString::fromStdString(report.form.at("redirect_url")), raw);
    QCOMPARE(QString::fromStdString(report.form.at("merchant")), QString("Quill & Ink"));
    QCOMPARE(QString::fromStdString(report.form.at("email")), QString("demo@varnel.test"));
    QCOMPARE(QString::fromStdString(report.form.at("ip")), QString("198.51.100.4"));
    // The shell's balance takes the coins the visit earned, and the dashboard reloads.
    QTRY_COMPARE(coins->coins(), before + 25);
    QTRY_VERIFY(!sentTo("/app/get_coins_data").empty());
  }

  void aGuestsReportSaysNullAndNoAddress() {
    // Nobody is signed in here. With the stored address erased too, the report goes out with the
    // word "null" as email and an empty text as ip, not with the fields left out.
    LocalStore::ipAddress().erase();
    runTask(CoinProvider::storeExitClicks("Pixel Press", "https://s.example/"));
    const auto report = sentTo("/app/store-exit-clicks").back();
    QCOMPARE(QString::fromStdString(report.form.at("email")), QString("null"));
    QCOMPARE(QString::fromStdString(report.form.at("ip")), QString());
    QCOMPARE(QString::fromStdString(report.header("x-refresh-token")), QString());
  }

  void linksThatCannotOpenSayItAndReportNothing_data() {
    // Four ways to fail: an address that does not parse, two with a scheme other than the web's,
    // and one that has the right scheme but no host.
    QTest::addColumn<QString>("link");
    QTest::newRow("does not parse") << "http://[broken";
    QTest::newRow("another scheme") << "javascript:alert(1)";
    QTest::newRow("a file") << "file:///etc/passwd";
    QTest::newRow("no host") << "https://";
  }
  void linksThatCannotOpenSayItAndReportNothing() {
    QFETCH(QString, link);
    QVERIFY(app.signInDemo());
    runTask(DealsView::redirectToMerchantPage(link, "Pixel Press", link));
    QCOMPARE(toastCount("Unable to open url at the moment"), 1);
    QCOMPARE(app.toasts().first().second, 2);
    QVERIFY(opened.isEmpty());
    // A report sent by mistake would reach the server a little later; without this pause the check
    // for none could pass too early.
    QTest::qWait(100);
    QVERIFY(sentTo("/app/store-exit-clicks").empty());
  }

  void aFailedReportIsOnlyLogged() {
    QVERIFY(app.signInDemo());
    // No coins repository registered: the refresh fails after the report, quietly.
    runTask(CoinProvider::storeExitClicks("Pixel Press", "https://s.example/"));
    // The report itself still arrives, once; the failure of the coins refresh after it must not
    // surface as a toast.
    QCOMPARE(sentTo("/app/store-exit-clicks").size(), std::size_t(1));
    QVERIFY(app.toasts().isEmpty());
  }

  // ---- the two ways in -----------------------------------------------------------------------

  void thePhoneTabRegistersWhatThePageNeedsAndDropsItAfter() {
    QVERIFY(app.signInDemo());
    // The narrow width is set before the shell opens, so that the shell builds its phone form.
    setAppWindowWidthOverride(400);
    root->offAllNamed(AppRoutes::responsiveNavBar);
    QTRY_VERIFY(Deps::isRegistered<ResponsiveNavBarController>());
    auto* shell = Deps::find<ResponsiveNavBarController>();
    shell->changePage(3);
    // The tab's pages live in a navigator of their own inside the shell, found by its id; the root
    // navigator still shows the shell.
    auto* content = Navigator::byId(ResponsiveNavBarController::kNavigatorId);
    QVERIFY(content);
    QTRY_VERIFY(qobject_cast<DealsView*>(content->currentWidget()));
    QVERIFY(Deps::isRegistered<DealsController>());
    QVERIFY(Deps::isRegistered<WithdrawController>());
    auto* view = qobject_cast<DealsView*>(content->currentWidget());
    QTRY_VERIFY(!view->showsLoading());
    QVERIFY(!view->dealCards().isEmpty());
    // The first page of the tab has no way back.
    QVERIFY(!view->appBar()->showsBack());
    // Leaving the tab must remove both controllers again, so a later visit starts with new ones
    // and a fresh load.
    shell->changePage(0);
    QTRY_VERIFY(!Deps::isRegistered<DealsController>());
    QVERIFY(!Deps::isRegistered<WithdrawController>());
  }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots in the order
// they are declared. The include after it is needed because the Q_OBJECT class stands in a source
// file.
QTEST_MAIN(TestDeals)
#include "tst_deals.moc"
