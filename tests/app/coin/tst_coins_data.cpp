// The coins data against the local backend: the dashboard record and its rows, the balance with
// its one token renewal, the controller's loads, labels and guards, and the toasts of redeeming,
// inviting and checking a referred friend's code.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/data/local/store/local_store.h"
#include "app/data/models/coin_data_model.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/network/coin_provider.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "tests/support/app_window.h"
#include "tests/support/http_client.h"
#include "tests/support/test_support.h"
#include "tests/support/time_scale.h"

using testing::runTask;
using testing::runTaskValue;

namespace {
// A literal that does not parse yields an empty object here instead of an error, so a typo in a
// test's JSON shows up later as missing keys.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Awaits `task` and says so, for a load the test lets run on its own.
QCoro::Task<> finish(QCoro::Task<> task, bool* done) {
  // If the task throws, the flag stays false. The flag is written through a bare pointer, so the
  // caller's bool has to live until the coroutine has finished.
  co_await task;
  *done = true;
}
}  // namespace

// Tests that redeem, invite or check a code sign in a fresh account, because the backend remembers
// what they change. The demo account is only read, which is why 1,500 coins can be expected of it
// in whatever order the tests run.
class TestCoinsData : public testing::AppTest {
  Q_OBJECT

  void override(const char* path, const QByteArray& body, int times = -1, long long delayMs = 0) {
    // A failed QVERIFY leaves only this helper: the test is marked as failed, but its next lines
    // still run against the real backend's answer. The default of -1 keeps the reply in place for
    // repeated requests, while 1 lets the second request through to the backend.
    QVERIFY(app.backend().answer(path, body, 200, times, delayMs));
  }
  // A controller of the test's own, without the loads that registering it starts.
  std::unique_ptr<CoinsHistoryController> controller_;
  // The pointer stays owned by the fixture and is good until the next call or cleanup(). A second
  // call in one test destroys the first controller.
  CoinsHistoryController* controller() {
    controller_ = std::make_unique<CoinsHistoryController>();
    return controller_.get();
  }

 private slots:
  void initTestCase() { QVERIFY(app.start()); }
  void init() { app.reset(); }
  void cleanup() {
    // QTest runs this after every data row, also when a failed check returned early, so no
    // controller reaches the next row. It is destroyed before the app state is cleared.
    controller_.reset();
    app.clear();
  }

  // ---- the records ------------------------------------------------------------------------------

  void coinRowsDecode_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("coins");  // "none" when the row has no count
    QTest::addColumn<QString>("date");   // "none" when the row has no date

    // Of two links only the first counts, for the name as well as the address, and an href without
    // quotes is read too. The count arrives as text.
    QTest::newRow("first link")
        << QByteArray(
               R"({"store": "<p><a href=/m/12>Shop</a> <a href=/x>Other</a></p>", "coins": "40", "date": "2026-01-02T10:00:00Z"})")
        << "Shop"
        << "/m/12"
        << "40"
        << "2026-01-02";
    QTest::newRow("link without href") << QByteArray(R"({"store": "<a>Shop</a>"})") << "Shop"
                                       << ""
                                       << "0"
                                       << "none";
    QTest::newRow("plain text") << QByteArray(R"({"store": "Signup Bonus", "coins": "5000"})") << "Signup Bonus"
                                << ""
                                << "5000"
                                << "none";
    QTest::newRow("no store key") << QByteArray(R"({"coins": "7"})") << ""
                                  << ""
                                  << "7"
                                  << "none";
    QTest::newRow("no coins key counts 0") << QByteArray(R"({"store": "x"})") << "x"
                                           << ""
                                           << "0"
                                           << "none";
    // A text that is no number leaves the count empty, while a missing key gives 0. Neither makes
    // the row fail.
    QTest::newRow("coins not a number") << QByteArray(R"({"store": "x", "coins": "ten"})") << "x"
                                        << ""
                                        << "none"
                                        << "none";
    QTest::newRow("date only") << QByteArray(R"({"date": "2026-03-04"})") << ""
                               << ""
                               << "0"
                               << "2026-03-04";
  }
  void coinRowsDecode() {
    QFETCH(QByteArray, json);
    QFETCH(QString, store);
    QFETCH(QString, url);
    QFETCH(QString, coins);
    QFETCH(QString, date);
    const CoinsHistory row = CoinsHistory::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(row.store, store);
    QCOMPARE(row.url, url);
    // Spelling an empty optional as "none" keeps it apart from a real 0, which a value_or(0) would
    // hide.
    QCOMPARE(row.coins ? QString::number(*row.coins) : QString("none"), coins);
    QCOMPARE(row.date ? row.date->date().toString("yyyy-MM-dd") : QString("none"), date);
  }

  // Any row that does not decode fails the whole record.
  void aBadValueFailsTheRecord_data() {
    QTest::addColumn<QByteArray>("json");
    // The two kinds of numbers are strict in opposite ways: a row's coins have to be text, so 40
    // fails, while the record's own counters have to be JSON integers, so "10" fails further down.
    QTest::newRow("coins as a number") << QByteArray(R"({"coins_history": [{"store": "x", "coins": 40}]})");
    QTest::newRow("store not a text") << QByteArray(R"({"coins_history": [{"store": 3}]})");
    QTest::newRow("date that does not parse") << QByteArray(R"({"coins_history": [{"date": "yesterday"}]})");
    QTest::newRow("referral coins as a number") << QByteArray(R"({"referral_history": [{"coins": 100}]})");
    QTest::newRow("email not a text") << QByteArray(R"({"referral_history": [{"email": false}]})");
    QTest::newRow("counter not an integer") << QByteArray(R"({"approved": 1.5})");
    QTest::newRow("counter as a text") << QByteArray(R"({"redeemable": "10"})");
    QTest::newRow("a list that is not one") << QByteArray(R"({"coins_history": "none"})");
    // Numbers no 64-bit counter holds are refused, not cast.
    QTest::newRow("counter 1e300") << QByteArray(R"({"approved": 1e300})");
    QTest::newRow("counter -1e300") << QByteArray(R"({"approved": -1e300})");
    // This is one more than the largest qint64, 9223372036854775807. As a double that maximum
    // rounds up to the very same 2^63, so a range check has to exclude the bound itself, or this
    // value would slip through to an overflowing cast.
    QTest::newRow("counter 2^63") << QByteArray(R"({"redeemable": 9223372036854775808})");
    // JSON has no literal for NaN or infinity, so such values can only arrive as text.
    QTest::newRow("counter NaN as a text") << QByteArray(R"({"approved": "NaN"})");
    QTest::newRow("counter Infinity as a text") << QByteArray(R"({"approved": "-Infinity"})");
  }
  void aBadValueFailsTheRecord() {
    QFETCH(QByteArray, json);
    // QJsonDocument::fromJson reports errors without throwing, so the exception has to come from
    // the model. Another exception type fails the row as well.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CoinDataModel::fromJson(QJsonDocument::fromJson(json).object()));
  }

  void recordDecodesAndWritesBack() {
    const CoinDataModel m = CoinDataModel::fromJson(
        object(R"({"approved": 3, "available_coins": 1500, "redeemed": 0, "joining_bonus": 100,)"
               R"("coins_history": [{"store": "<a href=https://s.example/>S</a>", "coins": "10", "status": "1",)"
               R"("date": "2026-01-02T10:00:00Z"}], "referral_history": [{"email": "f@example.com",)"
               R"("referred_user_id": "r1", "coins": "100", "status": "0", "date": "2026-01-03T09:00:00Z"},)"
               R"({"status": "1"}]})"));
    QCOMPARE(m.availableCoins, std::optional<qint64>(1500));
    // A counter the reply leaves out stays empty and is not turned into 0, unlike the coins of a
    // row.
    QCOMPARE(m.redeemable, std::nullopt);
    QCOMPARE(m.referralHistory.size(), 2);
    // The second referral row holds nothing but a status: missing texts decode to empty strings
    // and do not fail the record.
    QCOMPARE(m.referralHistory[1].email, QString());
    QCOMPARE(m.referralHistory[1].referredUserId, QString());
    QCOMPARE(m.referralHistory[0].status, std::optional<QString>("0"));

    const QJsonObject out = m.toJson();
    // Writing back is not symmetric: the record leaves its referral rows out, so reading its own
    // output again would lose them. A single referral row can still be written, as the check on
    // "r1" below shows.
    QVERIFY(!out.contains("referral_history"));
    const QJsonObject row = out.value("coins_history").toArray().first().toObject();
    // The address was never a key of the input. It was taken from the link inside "store" and is
    // written as a field of its own, and the date is cut from a full timestamp to its day.
    QCOMPARE(row.value("url").toString(), QString("https://s.example/"));
    QCOMPARE(row.value("date").toString(), QString("2026-01-02"));
    QCOMPARE(m.referralHistory[0].toJson().value("referred_user_id").toString(), QString("r1"));
    // A row without a date writes none instead of failing.
    QVERIFY(CoinsHistory().toJson().value("date").isNull());
  }

  // ---- the balance --------------------------------------------------------------------------------

  void balanceRenewsItsTokenOnce_data() {
    QTest::addColumn<QString>("first");  // the first reply; RENEWED stands for a valid fresh token
    QTest::addColumn<int>("renewals");   // how many of the replies carry the renewal
    QTest::addColumn<qint64>("coins");
    QTest::addColumn<int>("requests");
    QTest::newRow("an integer") << R"({"success": true, "data": 1500})" << 1 << qint64(1500) << 1;
    // The override answers once, so the repeated request reaches the real backend, which reports
    // the demo account's 1,500 coins.
    QTest::newRow("renewed, then the balance")
        << R"({"success": true, "message": "Access token refreshed.", "access_token": "RENEWED"})" << 1 << qint64(1500)
        << 2;
    // Both requests are told to renew. The method gives up after the second and the balance stays
    // 0, which rules out an endless loop of renewals.
    QTest::newRow("renewed twice: no third request")
        << R"({"success": true, "message": "Access token refreshed.", "access_token": "RENEWED"})" << 2 << qint64(0)
        << 2;
    // The message alone is enough for a second request, which then goes out with the token already
    // stored.
    QTest::newRow("renewed without a token: the stored one stays")
        << R"({"success": true, "message": "Access token refreshed."})" << 1 << qint64(1500) << 2;
    QTest::newRow("not a success: no renewal")
        << R"({"success": false, "message": "Access token refreshed.", "access_token": "RENEWED"})" << 1 << qint64(0)
        << 1;
  }
  void balanceRenewsItsTokenOnce() {
    QFETCH(QString, first);
    QFETCH(int, renewals);
    QFETCH(qint64, coins);
    QFETCH(int, requests);
    QVERIFY(app.signInDemo());
    // A second session of the same account: the token the renewal hands over.
    testing::HttpClient http(QString::fromStdString(server->baseUrl()));
    const QString renewed =
        http.postMultipart("app/signin",
                           {{"email", "demo@varnel.test"}, {"password", "varnel-demo"}, {"platform", "windows"}})
            .json.value("data")
            .toObject()
            .value("access_token")
            .toString();
    // An empty token would make the later first.contains(renewed) true for any reply, and the test
    // would then expect an empty token in the store.
    QVERIFY(!renewed.isEmpty());
    // Read before the balance is asked for, since a renewal overwrites the stored token.
    const QString before = LocalStore::authToken()().value_or(QString());
    // replace() changes `first` itself, and the check below relies on that: it looks for the real
    // token in the text to tell whether this row handed one over.
    override("/app/get-available-coins", first.replace("RENEWED", renewed).toUtf8(), renewals);

    CoinsRepository repo;
    QSignalSpy loading(repo.isLoading.notifier(), &reactive::RxNotifier::changed);
    runTask(repo.getCoins());
    QCOMPARE(repo.coins(), coins);
    QCOMPARE(int(sent("/app/get-available-coins")), requests);
    QCOMPARE(repo.isLoading(), false);
    // One change to loading and one back, even when the renewal makes a second request: the flag
    // must not flicker between the two.
    QCOMPARE(loading.count(), 2);
    // Only the three renewing rows get in here. The plain integer lacks the word "refreshed", and
    // the refused reply lacks "true".
    if (first.contains("true") && first.contains("refreshed")) {
      const QString expected = first.contains(renewed) ? renewed : before;
      QCOMPARE(LocalStore::authToken()().value_or(QString()), expected);
      // The last request shows that the new token was really used for the repeat and not merely
      // stored.
      QCOMPARE(server->requestsTo("/app/get-available-coins").back().header("authorization"),
               ("Bearer " + expected).toStdString());
    }
  }

  // A request that fails passes its error on once the loading flag is cleared.
  void balanceFailurePassesOn() {
    QVERIFY(app.signInDemo());
    devserver::ReplyOverride r;
    r.contentType = "application/json";
    r.body = "{not json";
    QVERIFY(server->overrideReply("/app/get-available-coins", r));
    CoinsRepository repo;
    QVERIFY_THROWS_EXCEPTION(std::exception, runTask(repo.getCoins()));
    QCOMPARE(repo.isLoading(), false);
    CoinsHistoryController* c = controller();
    // The controller has its own loading flag, which must also be cleared on the way out of a
    // throwing load.
    QVERIFY_THROWS_EXCEPTION(std::exception, runTask(c->getCoins()));
    QCOMPARE(c->isLoading(), false);
  }

  // ---- the controller -------------------------------------------------------------------------------

  // The dashboard: a reply without data gives the empty record, observers hear of every load, and a
  // record that does not decode leaves the previous one.
  void dashboardLoads() {
    QVERIFY(app.signInDemo());
    CoinsHistoryController* c = controller();
    QSignalSpy changes(c->coinData.notifier(), &reactive::RxNotifier::changed);
    runTask(c->fetchCoinData());
    QCOMPARE(c->coinData().availableCoins, std::optional<qint64>(1500));
    QVERIFY(!c->coinData().coinsHistory.isEmpty());

    // Coins given as a number do not decode. The load still returns normally, so the error ends
    // inside the controller, and the record from the first load stays.
    override("/app/get_coins_data", R"({"success": true, "data": {"coins_history": [{"coins": 10}]}})", 1);
    runTask(c->fetchCoinData());
    QCOMPARE(c->coinData().availableCoins, std::optional<qint64>(1500));
    QCOMPARE(c->isLoading(), false);

    override("/app/get_coins_data", R"({"success": true, "data": [1, 2]})", 1);
    runTask(c->fetchCoinData());
    QCOMPARE(c->coinData().availableCoins, std::optional<qint64>(1500));

    // Without a limit this reply serves both of the following loads.
    override("/app/get_coins_data", R"({"success": true, "message": "nothing"})");
    runTask(c->fetchCoinData());
    runTask(c->fetchCoinData());
    QCOMPARE(c->coinData().availableCoins, std::nullopt);
    QVERIFY(c->coinData().coinsHistory.isEmpty());
    QVERIFY(c->coinData().referralHistory.isEmpty());
    // The two loads that did not decode notify nobody. The second empty record does notify,
    // although it equals the one before it, so observers cannot take a signal as proof of a
    // changed value: 1 + 2 = 3.
    QCOMPARE(changes.count(), 3);  // the first load and both empty ones
    QCOMPARE(c->isLoading(), false);
  }

  // Two loads at once: the later one's record stands even when the earlier one answers last, and
  // the page loads until the later one has answered.
  void anEarlierLoadAnsweringLastChangesNothing() {
    QVERIFY(app.signInDemo());
    CoinsHistoryController* c = controller();
    // Only the first request gets the slow answer with 7 coins. The second one goes to the backend
    // and overtakes it.
    override("/app/get_coins_data", "{\"success\": true, \"data\": {\"available_coins\": 7}}", 1, 500);
    bool earlierDone = false;
    QCoro::Task<> earlier = finish(c->fetchCoinData(), &earlierDone);
    QTRY_COMPARE(sent("/app/get_coins_data"), std::size_t(1));  // the slow answer is the earlier one's
    runTask(c->fetchCoinData());
    QCOMPARE(c->coinData().availableCoins, std::optional<qint64>(1500));
    QCOMPARE(c->isLoading(), false);
    // Proves the intended order: the later load is finished while the earlier one is still
    // waiting. Without this check the test could pass with the answers in the usual order.
    QVERIFY(!earlierDone);
    // The wait also keeps earlierDone alive until the coroutine has written to it.
    QTRY_VERIFY(earlierDone);
    QCOMPARE(c->coinData().availableCoins, std::optional<qint64>(1500));
    QCOMPARE(c->isLoading(), false);
  }
  void referralLink() {
    QVERIFY(app.signInDemo());
    CoinsHistoryController* c = controller();
    runTask(c->fetchReferralLink());
    QVERIFY(c->referralLink().startsWith("https://varnel.test/ref/"));
    QCOMPARE(c->referralLinkController(), c->referralLink());
    const QString link = c->referralLink();
    // The refused reply carries a link all the same, so the status decides and not the presence of
    // an address.
    override("/app/generate_referral_link", "{\"status\": false, \"response\": \"https://other.example/\"}");
    runTask(c->fetchReferralLink());
    QCOMPARE(c->referralLink(), link);
    QCOMPARE(c->referralLinkController(), link);
    override("/app/generate_referral_link", R"({"status": true, "response": 12})");
    runTask(c->fetchReferralLink());
    QCOMPARE(c->referralLink(), link);
    QCOMPARE(c->isLoading(), false);
  }

  // Each outcome of the four calls that tell the user: the server's message, else the fixed text.
  void outcomesAreToasted_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("reply");  // empty: the real backend
    QTest::addColumn<QString>("toast");
    // "down" is no reply body but a marker, which the test turns into a 503 whose body is not
    // JSON.
    const QByteArray ok = R"({"status": true})", no = R"({"status": false})",
                     oddMessage = R"({"status": true, "message": 5})", down = "down";
    QTest::newRow("redeem: done, no message") << "redeem"
                                              << "/app/redeem_coins" << ok << "Coins redeemed successfully";
    QTest::newRow("redeem: refused") << "redeem"
                                     << "/app/redeem_coins" << no << "Unable to redeem coins";
    // A missing message still counts as success and gets the fixed text, but one of the wrong type
    // turns the whole reply into a failure, even though its status is true.
    QTest::newRow("redeem: message not a text") << "redeem"
                                                << "/app/redeem_coins" << oddMessage << "Unable to redeem coins";
    QTest::newRow("redeem: server's message")
        << "redeem"
        << "/app/redeem_coins" << QByteArray() << "You need at least 1,000 coins to redeem";
    QTest::newRow("redeem: no reply") << "redeem"
                                      << "/app/redeem_coins" << down << "Unable to redeem coins";
    QTest::newRow("invite: done") << "invite"
                                  << "/app/send_invite_email" << ok << "Invitation Email Sent Successfully";
    QTest::newRow("invite: refused") << "invite"
                                     << "/app/send_invite_email" << no << "Unable to sent email";
    QTest::newRow("invite: server's message")
        << "invite"
        << "/app/send_invite_email" << QByteArray() << "Please enter a valid email address";
    QTest::newRow("invite: message not a text") << "invite"
                                                << "/app/send_invite_email" << oddMessage << "Unable to sent email";
    QTest::newRow("code mail: done") << "mail"
                                     << "/app/verify_referral_email" << ok << "OTP Sent Successfully";
    QTest::newRow("code mail: refused") << "mail"
                                        << "/app/verify_referral_email" << no << "Unable to sent OTP";
    QTest::newRow("code mail: server's message")
        << "mail"
        << "/app/verify_referral_email" << QByteArray() << "Referral not found";
    QTest::newRow("code: done") << "otp"
                                << "/app/verify_referral_otp" << ok << "OTP verified Successfully";
    QTest::newRow("code: refused") << "otp"
                                   << "/app/verify_referral_otp" << no << "Unable to verify OTP";
    QTest::newRow("code: message not a text") << "otp"
                                              << "/app/verify_referral_otp" << oddMessage << "Unable to verify OTP";
  }
  void outcomesAreToasted() {
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QByteArray, reply);
    QFETCH(QString, toast);
    QVERIFY(app.signInFresh("coins"));  // the backend keeps coins per account for the whole run
    if (reply == "down") {
      devserver::ReplyOverride r;
      r.status = 503;
      r.contentType = "application/json";
      r.body = "<html>down</html>";
      QVERIFY(server->overrideReply(path.toStdString(), r));
    } else if (!reply.isEmpty()) {
      override(path.toUtf8().constData(), reply);
    }
    CoinsHistoryController* c = controller();
    if (operation == "redeem") {
      // A fresh account's 1,500 coins: the first redeem takes 1,000, the second is refused.
      if (reply.isEmpty()) QVERIFY(runTaskValue(CoinProvider::redeemCoins()).granted);
      // Drops whatever the preparing redeem may have shown, because the final check compares the
      // whole list.
      toasts.clear();
      runTask(c->redeemNow());
      QCOMPARE(c->isRedeeming(), false);
    } else if (operation == "invite") {
      runTask(c->sendMail(reply.isEmpty() ? "not an address" : "pal@example.com"));
      QCOMPARE(c->sendLabel(), QString("Send Email"));
    } else if (operation == "mail") {
      // The expected result is read from the toast: only the row that ends in the success text may
      // return true.
      QCOMPARE(runTaskValue(c->sendVerificationMail("no-such-friend")), toast == "OTP Sent Successfully");
    } else {
      const CoinProvider::Outcome outcome = runTaskValue(c->sendOtp("no-such-friend", "123456"));
      QCOMPARE(outcome.granted, toast == "OTP verified Successfully");
      QCOMPARE(outcome.message, toast);
    }
    // Comparing the complete list also catches a second toast for the same outcome.
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{toast, 3}}));
  }

  // The label reads "Sending..." while the invitation is on its way, whatever the answer.
  void sendLabelDuringAnInvitation() {
    QVERIFY(app.signInFresh("coins"));
    CoinsHistoryController* c = controller();
    override("/app/send_invite_email", R"({"status": false, "message": "Mailbox full"})", -1, 300);
    reactive::spawn(c->sendMail("pal@example.com"));
    // Checked before the event loop runs again, so the label has to change before the request
    // first suspends. The delay of 300 ms keeps the answer from getting there first.
    QCOMPARE(c->sendLabel(), QString("Sending..."));
    QTRY_COMPARE(c->sendLabel(), QString("Send Email"));
    // Read without waiting, so the toast has to be there by the time the label falls back.
    QCOMPARE(toasts.last().first, QString("Mailbox full"));
  }

  // A redeem is guarded while it runs. One that went through reloads the dashboard, the
  // controller's balance and the shell's badge, so the tiles and a second press see the new
  // figures; a refused one reloads nothing.
  void aRedeemReloadsWhatItChanged() {
    QVERIFY(app.signInFresh("coins"));
    CoinsHistoryController* c = controller();
    // The controller is never handed this pointer. It can reach the badge's repository only
    // through Deps, so it has to be registered before the redeem.
    auto* badge = reactive::Deps::put(new CoinsRepository);
    runTask(c->fetchCoinData());
    QCOMPARE(c->coinData().availableCoins, std::optional<qint64>(1500));
    override("/app/redeem_coins", R"({"status": false, "message": "Not now"})", 1, 0);
    // The load above has already asked for the dashboard, and its request would spoil the count of
    // zero.
    server->clearRequests();
    runTask(c->redeemNow());
    // A reload may start only after redeemNow() has returned, so a stray one gets time to arrive
    // before the requests are counted.
    QTest::qWait(50);
    QCOMPARE(sent("/app/get_coins_data"), std::size_t(0));
    QCOMPARE(sent("/app/get-available-coins"), std::size_t(0));

    server->clearReplyOverride("/app/redeem_coins");
    reactive::spawn(c->redeemNow());
    QCOMPARE(c->isRedeeming(), true);
    QTRY_COMPARE(c->isRedeeming(), false);
    // 1,500 less the 1,000 redeemed leaves 500, which is below the 1,000 a redeem needs, hence
    // nothing redeemable. The reloads may still be running when the guard falls, so the figures
    // are waited for.
    QTRY_COMPARE(c->coinData().availableCoins, std::optional<qint64>(500));
    QCOMPARE(c->coinData().redeemable, std::optional<qint64>(0));
    QTRY_COMPARE(c->availableCoins(), qint64(500));
    QTRY_COMPARE(badge->coins(), qint64(500));
  }

  // One invitation at a time: a second send while one is on its way goes nowhere. An invitation
  // that went out reloads the dashboard, where the friend now is.
  void anInvitationIsSentOnceAndTheFriendShows() {
    QVERIFY(app.signInFresh("coins"));
    CoinsHistoryController* c = controller();
    override("/app/send_invite_email", R"({"status": true, "message": "Invitation Email Sent Successfully"})", 1, 300);
    reactive::spawn(c->sendMail("pal@example.com"));
    reactive::spawn(c->sendMail("pal@example.com"));
    QTRY_COMPARE(c->sendLabel(), QString("Send Email"));
    QCOMPARE(sent("/app/send_invite_email"), std::size_t(1));
    QCOMPARE(toasts.size(), 1);
    server->clearReplyOverride("/app/send_invite_email");
    runTask(c->sendMail("friend2@example.com"));
    QTRY_COMPARE(c->coinData().referralHistory.size(), 1);
    QCOMPARE(c->coinData().referralHistory[0].email, QString("friend2@example.com"));
  }

  // A checked code reloads the dashboard, so that the friend shows as approved.
  void aCheckedCodeReloadsTheDashboard() {
    QVERIFY(app.signInFresh("coins"));
    CoinsHistoryController* c = controller();
    runTask(c->sendMail("pal@example.com"));
    // Loaded explicitly because the reload after an invitation is not part of what sendMail()
    // waits for, and the row's id is needed next.
    runTask(c->fetchCoinData());
    QCOMPARE(c->coinData().referralHistory.size(), 1);
    const QString id = c->coinData().referralHistory[0].referredUserId;
    QVERIFY(runTaskValue(c->sendVerificationMail(id)));
    // From here on the log holds only what checking the code causes, so the single dashboard
    // request counted below is its reload.
    server->clearRequests();
    QVERIFY(runTaskValue(c->sendOtp(id, "123456")).granted);
    QTRY_COMPARE(c->coinData().referralHistory[0].status, std::optional<QString>("1"));
    QCOMPARE(sent("/app/get_coins_data"), std::size_t(1));
    const auto form = server->requestsTo("/app/verify_referral_otp").front().form;
    QCOMPARE(form.at("referral_user_id"), id.toStdString());
    QCOMPARE(form.at("otp"), std::string("123456"));
    // The fresh account's 1,500 coins plus the 100 for the approved friend.
    QCOMPARE(c->coinData().availableCoins, std::optional<qint64>(1600));
  }

  // "Copied!" for two seconds; a second copy meanwhile does not extend it.
  void copyLabelFallsBackAfterTwoSeconds() {
    CoinsHistoryController* c = controller();
    // Started before the copy, so the measured time can only be longer than the label's own, never
    // shorter.
    QElapsedTimer clock;
    clock.start();
    c->copyToClipboard();
    QCOMPARE(c->copyLabel(), QString("Copied!"));
    QTest::qWait(1000);
    c->copyToClipboard();
    const qint64 secondCopy = clock.elapsed();
    // With the second copy at about 1,000 ms, a restarted timer would bring the label back near
    // 3,000 ms, while the first copy's timer does so near 2,000 ms. The check that follows tells
    // the two apart.
    QTRY_COMPARE_WITH_TIMEOUT(c->copyLabel(), QString("Copy"), testing::scaledMs(3000));
    // Before the two seconds a second copy would have started: the first copy's timer ended it.
    QVERIFY2(clock.elapsed() < secondCopy + 2000,
             qPrintable(QString("copied again at %1 ms, back at %2 ms").arg(secondCopy).arg(clock.elapsed())));
    // The slack of 100 ms allows for Qt's coarse timers, which may fire up to 5% early: 5% of
    // 2,000 ms.
    QVERIFY(clock.elapsed() >= 1900);
  }
};

// The moc include has to follow here because the Q_OBJECT class lives in a .cpp file, so its
// generated code needs the class definition above it.
QTEST_MAIN(TestCoinsData)
#include "tst_coins_data.moc"
