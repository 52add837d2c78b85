// devserver's deals: the seeded stores by category in the backend's order, the letter and typed
// searches, the store-visit report that each user's next report (and coin balance) remembers, and
// the local page the affiliate links open.
#include "devserver/src/server.h"
#include "tests/support/http_client.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// Runs one devserver for the whole class and talks to it over HTTP, apart from adding one user
// directly. The deals tests flatten the reply's categories and stores into one list of merchants,
// so that order and content are compared at once. The store-visit tests sign in for a bearer
// token, post reports with it and read the coin balance back through its own endpoint. Server
// state lasts from one test to the next, so the visit counts rely on no other test having a Harbor
// Hotels report accepted for the same users.
class TestDealsArea : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;
  // Declared after the server, so it is destroyed first and does not outlive the server it talks
  // to.
  std::unique_ptr<testing::HttpClient> http;

  // Walks the categories array and not the keys of the deals object, because QJsonObject iterates
  // its keys sorted and would lose the backend's order. A reply without categories gives an empty
  // list.
  static QStringList merchantsOf(const QJsonObject& reply) {
    QStringList out;
    const QJsonObject deals = reply.value("response").toObject().value("deals").toObject();
    for (const QJsonValue& category : reply.value("response").toObject().value("categories").toArray())
      for (const QJsonValue& d : deals.value(category.toString()).toArray())
        out << d.toObject().value("merchant").toString();
    return out;
  }
  // Asks the server anew on each call, so a test can compare the balance before and after a
  // report. A missing or non-numeric value reads as 0.
  long long coinsOf(const QByteArray& token) {
    return http->postForm("app/get-available-coins", {}, token).json.value("data").toInteger();
  }

 private slots:
  void initTestCase() {
    // If this check fails, QtTest skips the test functions, so none of them runs without a started
    // server.
    QVERIFY(testing::startDevserver(server, http));
    // A second account beside the demo one, so that two users' visits and balances can be told
    // apart.
    server->addUser("shopper@example.com", "password-1", "shopper-uid", "2001");
  }

  void everyCategoryComesInTheBackendsOrder() {
    const auto r = http->postForm("app/dealsData", {{"user_id", ""}});
    QCOMPARE(r.json.value("status").toBool(), true);
    const QJsonArray categories = r.json.value("response").toObject().value("categories").toArray();
    QCOMPARE(categories.size(), 8);
    QCOMPARE(categories.first().toString(), QString("Fashion"));
    // The deals object is written in the same (unsorted) order.
    QVERIFY(r.body.indexOf("\"Fashion\":[") < r.body.indexOf("\"Electronics\":["));
    // Both pairs run against the alphabet, so a body with sorted keys would fail. The raw bytes
    // are searched because the parsed object no longer shows the order.
    QVERIFY(r.body.indexOf("\"Travel\":[") < r.body.indexOf("\"Beauty\":["));
    const QStringList merchants = merchantsOf(r.json);
    QSet<QChar> initials;
    // front() needs a non-empty string, so this line relies on each deal naming its merchant.
    for (const QString& m : merchants) initials.insert(m.front().toUpper());
    // Distinct first characters are counted: Silverline Watches and Saffron Kitchen together add
    // just one S.
    QVERIFY2(initials.size() >= 26, "stores across the alphabet and a digit");
    // Every deal names its store, offer, link with the placeholder and logo.
    const QJsonObject first =
        r.json.value("response").toObject().value("deals").toObject().value("Fashion").toArray().first().toObject();
    // isString is false for a missing key and for a number alike, so cashback_value has to be sent
    // as text.
    for (const char* key :
         {"brand_id", "store", "merchant", "cashback_value", "redirect_link", "image_url", "txt_img", "cashback"})
      QVERIFY2(first.value(key).isString(), key);
    QVERIFY(first.value("redirect_link").toString().contains("{varnel-shopperid}"));
    // The link carries the running server's own address, so following it stays on the local
    // server.
    QVERIFY(first.value("redirect_link").toString().startsWith(QString::fromStdString(server->baseUrl())));
  }

  void searchesByLetterTextAndCategory_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("merchants");
    // The letter goes out twice, as the last part of the path and as the search value.
    QTest::newRow("letter") << "app/dealsData/S"
                            << "S"
                            << "" << QStringList{"Silverline Watches", "Saffron Kitchen"};
    QTest::newRow("letter in lower case") << "app/dealsData/q"
                                          << "q"
                                          << "" << QStringList{"Quill & Ink"};
    // All digits share one path segment and the search value is empty. 9Lives comes before 365, so
    // the expected order is not a sorted one.
    QTest::newRow("digits") << "app/dealsData/0-9"
                            << ""
                            << "" << QStringList{"9Lives Pet Supply", "365 Pantry"};
    QTest::newRow("letter in a category") << "app/dealsData/S"
                                          << "S"
                                          << "Food & Drink" << QStringList{"Saffron Kitchen"};
    // The text is found inside a name and in either case: LIN matches SilverLINe and LINen.
    QTest::newRow("typed, any letter case") << "app/dealsData"
                                            << "LIN"
                                            << "" << QStringList{"Silverline Watches", "Ivory Linen"};
    QTest::newRow("typed in a category") << "app/dealsData"
                                         << "lin"
                                         << "Home & Living" << QStringList{"Ivory Linen"};
    // Finding nothing is still a success: status stays true and the categories list is empty.
    QTest::newRow("nothing found") << "app/dealsData"
                                   << "zzz"
                                   << "" << QStringList{};
  }
  void searchesByLetterTextAndCategory() {
    QFETCH(QString, path);
    QFETCH(QString, search);
    QFETCH(QString, category);
    QFETCH(QStringList, merchants);
    const auto r = http->postForm(path, {{"user_id", "1001"}, {"search", search}, {"category", category}});
    QCOMPARE(r.json.value("status").toBool(), true);
    // Comparing the lists also catches a wrong order and a store that is returned twice.
    QCOMPARE(merchantsOf(r.json), merchants);
    // Only the categories with results are listed.
    QCOMPARE(r.json.value("response").toObject().value("categories").toArray().isEmpty(), merchants.isEmpty());
  }

  void anUnknownLetterIsRefused() {
    // AB is neither a single letter nor 0-9.
    const auto r = http->postForm("app/dealsData/AB", {{"user_id", ""}});
    QCOMPARE(r.json.value("status").toBool(), false);
    QCOMPARE(r.json.value("message").toString(), QString("Unknown letter"));
  }

  void aReportIsRememberedPerUser() {
    const QByteArray mine = http->signIn("shopper@example.com", "password-1");
    const QByteArray demo = http->signIn("demo@varnel.test", "varnel-demo");
    // The starting balances are not known here, so the test works with differences.
    const long long before = coinsOf(mine), demoBefore = coinsOf(demo);
    // The form's e-mail belongs to neither signed-in user; the bearer token has to decide whose
    // visit it is.
    const testing::Fields report = {
        {"email", "someone-else@example.com"},
        {"merchant", "Harbor Hotels"},
        {"redirect_url", "http://x/shop/visit?store=harbor-hotels&shopper={varnel-shopperid}"},
        {"ip", "198.51.100.4"}};
    auto r = http->postForm("app/store-exit-clicks", report, mine);
    QCOMPARE(r.json.value("status").toBool(), true);
    QCOMPARE(r.json.value("data").toObject().value("visits").toInt(), 1);
    QCOMPARE(r.json.value("data").toObject().value("coins_credited").toInt(), 25);
    // The next call sees the first: a second visit, no second credit.
    r = http->postForm("app/store-exit-clicks", report, mine);
    QCOMPARE(r.json.value("data").toObject().value("visits").toInt(), 2);
    QCOMPARE(r.json.value("data").toObject().value("coins_credited").toInt(), 0);
    // Two reports add 25 + 0 coins, not 50.
    QCOMPARE(coinsOf(mine), before + 25);
    // Another user's state, whatever the form's e-mail says, is untouched.
    QCOMPARE(coinsOf(demo), demoBefore);
    // Demo's first visit counts as 1 although the other user already has 2 for the same store.
    r = http->postForm("app/store-exit-clicks", report, demo);
    QCOMPARE(r.json.value("data").toObject().value("visits").toInt(), 1);
  }

  void badReportsAreRefused_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("merchant");
    QTest::addColumn<QString>("message");
    QTest::newRow("a guest") << false << "Harbor Hotels"
                             << "Sign in to earn coins for store visits";
    QTest::newRow("no merchant") << true << ""
                                 << "merchant and redirect_url are required";
    QTest::newRow("an unknown store") << true << "Nowhere Inc"
                                      << "Unknown store";
  }
  void badReportsAreRefused() {
    QFETCH(bool, signedIn);
    QFETCH(QString, merchant);
    QFETCH(QString, message);
    // The guest row names a known store, so the missing sign-in is what is left to refuse.
    const QByteArray token = signedIn ? http->signIn("demo@varnel.test", "varnel-demo") : QByteArray();
    const auto r =
        http->postForm("app/store-exit-clicks",
                       {{"email", "null"}, {"merchant", merchant}, {"redirect_url", "http://x/"}, {"ip", ""}}, token);
    QCOMPARE(r.json.value("status").toBool(), false);
    QCOMPARE(r.json.value("message").toString(), message);
  }

  void theStorePageNamesTheStoreAndEscapesTheShopper() {
    QUrlQuery q;
    q.addQueryItem("store", "pixel-press");
    // The markup is percent-encoded for the URL; the server has to decode it and then write it
    // into the page as entities.
    q.addQueryItem("shopper", "<b>1001</b>");
    auto r = http->get(http->url("shop/visit?" + q.toString(QUrl::FullyEncoded)));
    QCOMPARE(r.status, 200);
    QVERIFY(r.contentType.startsWith("text/html"));
    QVERIFY(r.body.contains("<h1>Pixel Press</h1>"));
    QVERIFY(r.body.contains("&lt;b&gt;1001&lt;/b&gt;"));
    // The raw form must be absent too, since a page holding both forms would pass the check
    // before.
    QVERIFY(!r.body.contains("<b>1001"));
    r = http->get(http->url("shop/visit?store=nowhere"));
    QCOMPARE(r.status, 404);
  }
};

QTEST_MAIN(TestDealsArea)
#include "tst_deals_area.moc"
