// The cashback history: the reply records and what fails them, the load with its failure paths,
// and the History & Payout page: balances, the purchases table and its pager, the empty state.
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_themes.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/models/json_read.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/history_and_payout/models/history_payout_res.h"
#include "app/modules/history_and_payout/views/history_and_payout_view.h"
#include "app/modules/history_and_payout/widgets/cashback_widgets.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/load_failed_view.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/theme_check.h"

namespace {
// The tests use this path both to queue override replies and to look up the requests the server
// recorded, so the two uses have to name the same endpoint.
const QString kHistoryPath = QStringLiteral("/app/historyPayout");

// Text that is not a JSON object comes out as an empty object. A mistyped literal therefore
// reaches the decoder as a reply without keys and raises no parse error here.
QJsonObject parse(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// The level has to match exactly, the text only in part. The search covers what was logged since
// init() cleared the records.
bool logged(LogLevel level, const QString& text) {
  for (const LogRecord& r : AppLog::instance().records())
    if (r.level == level && r.message.contains(text)) return true;
  return false;
}

// Purchases are numbered from 1: purchases(3) gives Store 1 to Store 3 with the amounts 1 to 3.
// Zero gives an empty list, which the empty state test relies on.
QList<AllCashback> purchases(int n) {
  QList<AllCashback> out;
  for (int i = 0; i < n; ++i) {
    AllCashback c;
    c.purchaseDate = QStringLiteral("2025-01-05 10:00:00");
    c.advertiserName = QStringLiteral("Store %1").arg(i + 1);
    c.amount = QString::number(i + 1);
    c.status = QStringLiteral("2");
    out << c;
  }
  return out;
}

// The texts of the cells of a table row, left to right.
QStringList cellTexts(QWidget* row) {
  // findChildren walks the children in the order they were added, so the texts run left to right
  // only as long as the row builder adds its cells in that order.
  QStringList out;
  for (auto* cell : row->findChildren<ElidedText*>()) out << cell->text();
  return out;
}
}  // namespace

// The base class supplies the backend and its server. The server starts once, while init() and
// cleanup() run around every data row, so each row begins signed in to the demo account.
class TestHistoryAndPayout : public testing::BackendTest {
  Q_OBJECT

 private slots:
  // If this check fails, QtTest runs none of the test functions, so they may take a running server
  // for granted.
  void initTestCase() { QVERIFY(backend.start()); }
  void init() {
    backend.reset();
    AppLog::instance().clear();
    QVERIFY(backend.signInDemo());
  }
  // QtTest calls this after a failed test too. The width override, the registered dependencies and
  // the signed-in user outlive a single test, and a leftover 500 pixel width would change the
  // labels a later test expects.
  void cleanup() {
    setAppWindowWidthOverride(std::nullopt);
    reactive::Deps::reset();
    UserProvider::onLogout();
    backend.clear();
  }

  // --- the records ---

  void theReplyDecodes() {
    // The reply mixes sound values with odd ones that must not fail it: an array for the
    // withdrawal history, an unreadable date, a record without id and a null list.
    const auto res = HistoryPayoutRes::fromJson(parse(R"({"status": true, "response": {
        "user_withdrawal_history": [], "total_withdrawal": 7,
        "all_cashback": [{"id": "1", "updated_on": "yesterday"}, {"updated_on": "2025-01-05 10:00:00"}],
        "user_cashback_details": {"approved": ["1"], "pending": null},
        "app_cashback_withdrawal": [{"amount": "7", "status_name": "Completed"}]}})"));
    QVERIFY(res.status);
    QVERIFY(res.response);
    QVERIFY(!res.response->userWithdrawalHistory);  // an array is no history
    QCOMPARE(res.response->totalWithdrawal, 7);
    QCOMPARE(res.response->allCashback.size(), 2);
    // "yesterday" is no date, so updatedOn stays unset, but the record itself is kept and the list
    // still counts two.
    QVERIFY(!res.response->allCashback[0].updatedOn);
    QCOMPARE(res.response->allCashback[1].updatedOn->date(), QDate(2025, 1, 5));
    QCOMPARE(res.response->allCashback[1].advertiserName, QString());
    QCOMPARE(res.response->userCashbackDetails.value("pending"), QStringList());
    QCOMPARE(res.response->appCashbackWithdrawal[0].statusName, QString("Completed"));
    // Written back under the same keys.
    const auto again = HistoryPayoutRes::fromJson(res.toJson());
    // The round trip compares decoded values and not JSON text, so toJson() may choose its
    // notation as long as fromJson() reads the same values back.
    QCOMPARE(again.response->allCashback[1].updatedOn, res.response->allCashback[1].updatedOn);
    QCOMPARE(again.response->userCashbackDetails, res.response->userCashbackDetails);
  }

  // Each row breaks one rule. Unlike the unreadable date above, a wrong type in a single record or
  // a missing user_cashback_details throws away the entire reply.
  void repliesThatFailAsAWhole_data() {
    QTest::addColumn<QString>("response");
    QTest::newRow("no user_cashback_details") << R"({"all_cashback": []})";
    QTest::newRow("a number where a text belongs")
        << R"({"all_cashback": [{"amount": 5}], "user_cashback_details": {}})";
    // A total with a fraction is neither rounded nor cut to 1; it fails the decoding.
    QTest::newRow("a fraction of a total")
        << R"({"all_cashback": [], "total_withdrawal": 1.5, "user_cashback_details": {}})";
    QTest::newRow("details that are no lists") << R"({"all_cashback": [], "user_cashback_details": {"a": "b"}})";
  }
  void repliesThatFailAsAWhole() {
    QFETCH(QString, response);
    // The text holds only the inner object, without the status around it, so the exception has to
    // come from Response::fromJson itself.
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, history_payout::Response::fromJson(parse(response)));
  }

  // --- the load ---

  void theDemoHistoryLoads() {
    // The three figures come from the demo account of the devserver. The retry test below also
    // counts on the 23 purchases, so a change to the demo data touches both.
    HistoryAndPayoutController c;
    testing::runTask(c.callUserHistoryApi());
    QVERIFY(c.isLoaded());
    QCOMPARE(c.allCashback().size(), 23);
    QCOMPARE(c.withdrawals().size(), 12);
    QCOMPARE(c.totalWithdrawal(), 158);
    // The request names the signed-in user.
    const auto sent = server->requestsTo(kHistoryPath.toStdString());
    QCOMPARE(QString::fromStdString(sent.back().form.at("user_id")), QString("1001"));
  }

  // The level travels as an int and is cast back in the test. Replies that merely lack the
  // purchases, an empty body included, are logged at debug; those that cannot be decoded are
  // logged at error.
  void failedLoads_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("failure");  // what the pages are told: the server's message or ""
    // A true status does not save a reply without all_cashback. This is the one row whose reply
    // carries a message, and so the one with a failure text that is not empty.
    QTest::newRow("no all_cashback") << R"({"status": true, "message": "Nothing yet", "response": {}})"
                                     << int(LogLevel::debug) << "Nothing yet"
                                     << "Nothing yet";
    QTest::newRow("no response, no message")
        << R"({"status": false})" << int(LogLevel::debug) << "Something went wrong!!"
        << "";
    QTest::newRow("an empty body") << "" << int(LogLevel::debug) << "Something went wrong"
                                   << "";
    // The purchase list is present here, but the missing user_cashback_details makes the decoder
    // throw, which turns the case into an error.
    QTest::newRow("no details") << R"({"response": {"all_cashback": [{"id": "1"}]}})" << int(LogLevel::error)
                                << "error caught "
                                << "";
    QTest::newRow("not JSON") << "<html>" << int(LogLevel::error) << "error caught "
                              << "";
  }
  void failedLoads() {
    QFETCH(QString, body);
    QFETCH(int, level);
    QFETCH(QString, log);
    QFETCH(QString, failure);
    HistoryAndPayoutController c;
    testing::runTask(c.callUserHistoryApi());  // the lists hold the demo rows now
    devserver::ReplyOverride reply;
    reply.body = body.toStdString();
    // The override answers one request only, so the third load of this test gets the devserver's
    // own reply again.
    reply.times = 1;
    QVERIFY(server->overrideReply(kHistoryPath.toStdString(), reply));
    testing::runTask(c.callUserHistoryApi());
    QVERIFY(c.isLoaded());
    QVERIFY(c.allCashback().isEmpty());
    QVERIFY(c.withdrawals().isEmpty());
    QVERIFY(logged(LogLevel(level), log));
    // An empty text and no value mean different things: "" is a failure without a message from the
    // server, nullopt is no failure at all.
    QCOMPARE(c.loadFailure(), std::optional<QString>(failure));
    // The next load that is answered clears it.
    testing::runTask(c.callUserHistoryApi());
    QCOMPARE(c.loadFailure(), std::nullopt);
  }

  // With the backend gone the page says so and offers to load again; it never shows "No
  // Purchases" for a history it could not read. Retry loads it.
  void aFailedLoadIsToldWithARetry() {
    // The view is built and shown before the load starts, so what it displays afterwards comes
    // from following the controller, not from a state read once in its constructor.
    HistoryAndPayoutController c;
    WithdrawController w;
    HistoryAndPayoutView view(&c, &w);
    view.resize(1000, 900);
    view.show();
    devserver::ReplyOverride down;
    down.status = 503;
    down.contentType = "text/html";
    down.body = "<html>down</html>";
    down.times = 1;
    QVERIFY(server->overrideReply(kHistoryPath.toStdString(), down));
    testing::runTask(c.callUserHistoryApi());
    // Content here means that the loading state is over, not that the load succeeded; the failure
    // view counts as content.
    QVERIFY(view.isShowingContent());
    QVERIFY(!view.showsEmptyState());
    QVERIFY(testing::visibleIn(view.failedView()));
    QCOMPARE(view.failedView()->message(), QString("Something went wrong"));
    // The single 503 reply is used up by now, so the retry reaches the demo data. The click only
    // starts the load, which is why the next check polls. Of the 23 purchases the first page shows
    // 10.
    QTest::mouseClick(view.failedView()->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(c.allCashback().size(), 23);
    QVERIFY(!view.failedView()->isVisible());
    QCOMPARE(view.shownRowCount(), 10);
  }

  // The reply carries a new token and no history. The controller has to send the request again,
  // which makes two requests counted from clearRequests().
  void aRenewedTokenLoadsAgain() {
    HistoryAndPayoutController c;
    devserver::ReplyOverride reply;
    reply.body = R"({"access_token": "history-token"})";
    reply.times = 1;
    QVERIFY(server->overrideReply(kHistoryPath.toStdString(), reply));
    server->clearRequests();
    testing::runTask(c.callUserHistoryApi());
    QCOMPARE(server->requestsTo(kHistoryPath.toStdString()).size(), size_t(2));
    QVERIFY(logged(LogLevel::debug, "Token expired, retrying API with new token..."));
    QVERIFY(c.isLoaded());
  }

  // --- the page ---

  void purchasePages_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::newRow("25 purchases") << 25 << QList<int>{10, 10, 5};
    QTest::newRow("exactly 10") << 10 << QList<int>{10};
    // No purchases still make one page with 0 rows, so the loop below runs once and checks "Page
    // 1" with both pager buttons disabled.
    QTest::newRow("none") << 0 << QList<int>{0};
  }
  void purchasePages() {
    QFETCH(int, count);
    QFETCH(QList<int>, rowsPerPage);
    HistoryAndPayoutController c;
    WithdrawController w;
    HistoryAndPayoutView view(&c, &w);
    QVERIFY(!view.isShowingContent());  // loading
    // The values are set directly, without a request. The list goes in before the loaded flag, so
    // the rows are there when the page leaves its loading state.
    c.allCashback.set(purchases(count));
    c.isLoaded.set(true);
    QVERIFY(view.isShowingContent());
    QCOMPARE(view.showsEmptyState(), count == 0);
    CashbackPager* pager = view.pager();
    for (int p = 0; p < rowsPerPage.size(); ++p) {
      QCOMPARE(view.shownRowCount(), rowsPerPage[p]);
      QCOMPARE(pager->pageLabel()->text(), QString("Page %1").arg(p + 1));
      QCOMPARE(pager->backButton()->isEnabled(), p > 0);
      QCOMPARE(pager->forwardButton()->isEnabled(), p < rowsPerPage.size() - 1);
      // The click also happens on the last page, where the button is disabled and Qt ignores it.
      // With 25 purchases the third click changes nothing and currentPage stays at 2, as checked
      // after the loop.
      pager->forwardButton()->click();
    }
    QCOMPARE(c.currentPage(), int(rowsPerPage.size()) - 1);
  }

  void rowsShowDateBrandStateAndAmount_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QRgb>("statusColor");
    const AppTheme& t = AppThemes::lightTheme();
    QTest::newRow("approved") << "2025-01-05 10:00:00"
                              << "Bluebird"
                              << "2" << QStringList{"Jan 05 2025", "Bluebird", "Approved", "$4"}
                              << t.cashbackApproved.rgb();
    QTest::newRow("pending") << "2025-01-05"
                             << "Bluebird"
                             << "1" << QStringList{"Jan 05 2025", "Bluebird", "Pending", "$4"}
                             << t.cashbackPending.rgb();
    // A date with the day first is not converted and appears as it came. Code 0 has a colour of
    // its own but shares the plain text "Status" with unknown codes.
    QTest::newRow("declined") << "05/01/2025"
                              << "Bluebird"
                              << "0" << QStringList{"05/01/2025", "Bluebird", "Status", "$4"}
                              << t.cashbackDeclined.rgb();
    // An empty name is shown as "Signup Bonus", while an empty date stays empty.
    QTest::newRow("another code, no name")
        << ""
        << ""
        << "7" << QStringList{"", "Signup Bonus", "Status", "$4"} << t.cashbackOtherStatus.rgb();
  }
  void rowsShowDateBrandStateAndAmount() {
    QFETCH(QString, date);
    QFETCH(QString, name);
    QFETCH(QString, status);
    QFETCH(QStringList, cells);
    QFETCH(QRgb, statusColor);
    // statusColor() takes no theme and reads the active one, so the light theme has to be applied
    // before the comparison with the light colours of the data rows.
    testing::applyTheme(false);
    QCOMPARE(HistoryAndPayoutView::statusColor(status).rgb(), statusColor);
    // The row is built without a parent widget, so the test owns it and deletes it through the
    // unique_ptr.
    std::unique_ptr<QWidget> row(
        HistoryAndPayoutView::buildRow(date, name, status, "$4", TextStyle{}, Qt::transparent));
    QCOMPARE(cellTexts(row.get()), cells);
  }

  void theHeaderReadsThroughTheRowBuilder() {
    HistoryAndPayoutController c;
    WithdrawController w;
    HistoryAndPayoutView view(&c, &w);
    c.allCashback.set(purchases(1));
    c.isLoaded.set(true);
    QWidget* table = view.findChild<QWidget*>("purchasesTable");
    // Two rows are the header and the one purchase. The header comes first and is found under the
    // same object name as the data rows.
    const auto rows = table->findChildren<QWidget*>("cashbackRow", Qt::FindDirectChildrenOnly);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(cellTexts(rows[0]), QStringList({"DATE", "Brand/ID", "Status", "AMOUNT"}));
  }

  void balancesFollowTheWithdrawController() {
    HistoryAndPayoutController c;
    WithdrawController w;
    // The labels depend on the window width, so the override is set before the view is built. At
    // 1000 each label is one line; at 500 it breaks after the first word.
    setAppWindowWidthOverride(1000);
    HistoryAndPayoutView view(&c, &w);
    QCOMPARE(view.balanceTexts(), QStringList({"$", "$", "$"}));
    QCOMPARE(view.balanceLabels(), QStringList({"Current Balance", "Pending Balance", "All Balance"}));
    // The view follows these values at once, so a plain compare is enough. The narrow labels
    // further down come with a resize and need the polling check.
    w.availableCashback.set("99");
    w.pendingCashback.set("47");
    w.allTimeCashback.set("304");
    QCOMPARE(view.balanceTexts(), QStringList({"$99", "$47", "$304"}));
    setAppWindowWidthOverride(500);
    view.resize(500, 700);
    view.show();
    QTRY_COMPARE(view.balanceLabels(), QStringList({"Current\nBalance", "Pending\nBalance", "All\nBalance"}));
  }

  void aThemeSwitchRecoloursThePage() {
    HistoryAndPayoutController c;
    WithdrawController w;
    HistoryAndPayoutView view(&c, &w);
    c.allCashback.set(purchases(3));
    c.isLoaded.set(true);
    view.resize(1000, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QWidget* body = view.findChild<QWidget*>("historyBody");
    QWidget* card = view.findChild<QWidget*>("balanceCard");
    QVERIFY(body && card);
    // The same view goes through dark and back to light, so a colour that was set only once at
    // construction fails in one of the two rounds.
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      QCOMPARE(testing::pixelOf(&view, body->mapTo(&view, QPoint(4, 4))), t.pageBackground.rgb());
      QCOMPARE(testing::pixelOf(&view, card->mapTo(&view, QPoint(card->width() / 2, 4))), t.cashbackCard.rgb());
      // The header colour is looked up in the style sheets of the widgets below the view, so this
      // check needs no pixel position.
      QVERIFY(testing::styleSheetsUnder(&view).contains(AppTheme::css(t.cashbackTableHeader)));
    }
  }
};

// The class declares Q_OBJECT inside a .cpp file, so the generated .moc has to be included after
// it; without that the meta-object code is missing at link time.
QTEST_MAIN(TestHistoryAndPayout)
#include "tst_history_and_payout.moc"
