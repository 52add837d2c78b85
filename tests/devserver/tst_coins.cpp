// The local backend's coins area: the balance and the dashboard of a user, redeeming, the referral
// link, invitations and the one-time code that approves a referred friend.
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTest>
#include <memory>

#include "devserver/src/server.h"
#include "tests/support/http_client.h"

using testing::HttpReply;

// Checks the coins routes of the devserver over HTTP, from the seeded dashboard through redeeming
// and invitations to approving a friend by code. A new server and client are made before each test
// function and each data row, so every run begins from the seeded balance of 1500 and nothing
// carries over. The tests sign in, act through a route and then read the dashboard again, since
// that is where a change in balance, history or referrals shows. Referral ids are looked up by
// email in the dashboard before they are sent to the verification routes.
class TstCoins : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server_;
  // Depends on the server above, which must be running for as long as the client is used.
  std::unique_ptr<testing::HttpClient> http_;

  QByteArray demo() { return http_->signIn("demo@varnel.test", "varnel-demo"); }
  QJsonObject dashboard(const QByteArray& token) {
    return http_->postForm("app/get_coins_data", {}, token).json.value("data").toObject();
  }
  // Although a GET, this call changes the balance, so repeating it is not harmless: a second one
  // works on what the first left.
  HttpReply redeem(const QByteArray& token) {
    return http_->get(http_->url("app/redeem_coins"), {{"Authorization", "Bearer " + token}});
  }
  // The match is exact, including case. When no row fits, the empty object makes every later
  // lookup give an empty string, which the "nobody" row of verificationRefusals relies on.
  QJsonObject referral(const QJsonObject& data, const QString& email) {
    for (const auto& v : data.value("referral_history").toArray())
      if (v.toObject().value("email").toString() == email) return v.toObject();
    return {};
  }

 private slots:
  // Requests must go straight to the server started here, whatever proxy the machine has
  // configured; set once, before the first client exists.
  void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
  // Qt Test calls this before every data row too, and a failure here skips the test function it
  // was meant to prepare.
  void init() { QVERIFY(testing::startDevserver(server_, http_)); }
  // The client goes first, while its server still exists; the next init() fills both pointers
  // again.
  void cleanup() {
    http_.reset();
    server_.reset();
  }

  void everyRouteNeedsASession_data() {
    QTest::addColumn<QString>("path");
    // The path serves as the row name as well, so a failure names its route. redeem_coins is not
    // listed because it is a GET, and the test body checks it separately.
    for (const char* p : {"app/get-available-coins", "app/get_coins_data", "app/generate_referral_link",
                          "app/send_invite_email", "app/verify_referral_email", "app/verify_referral_otp"})
      QTest::newRow(p) << QString(p);
  }
  void everyRouteNeedsASession() {
    QFETCH(QString, path);
    QCOMPARE(http_->postForm(path, {}).status, 401);
    QCOMPARE(http_->get(http_->url("app/redeem_coins")).status, 401);
  }

  // The demo account's seeded dashboard adds up: the balance is what was approved less what was
  // redeemed; the link is the same on every call.
  void theDemoDashboardIsSeeded() {
    const QByteArray token = demo();
    QCOMPARE(http_->postForm("app/get-available-coins", {}, token).json.value("data").toInt(), 1500);
    const QJsonObject d = dashboard(token);
    QCOMPARE(d.value("available_coins").toInt(), 1500);
    // With the seed this is 21500 - 20000 = 1500; the 20000 follows from the redeem test, where
    // taking 1000 more brings the total to 21000.
    QCOMPARE(d.value("approved").toInt() - d.value("redeemed").toInt(), 1500);
    // Only whole thousands can be redeemed, so 1500 gives 1000.
    QCOMPARE(d.value("redeemable").toInt(), 1000);
    const QJsonArray history = d.value("coins_history").toArray();
    QVERIFY(history.size() >= 5);
    // Coins in the history are strings, unlike the numeric totals beside them, and a change of
    // type would break readers.
    for (const auto& v : history) QVERIFY(v.toObject().value("coins").isString());
    // These three friends carry the later tests: the first can be approved by code, the second has
    // not signed up and the third is already verified.
    QCOMPARE(referral(d, "sam.okafor@example.com").value("status").toString(), QString("0"));
    QCOMPARE(referral(d, "lee.chen@example.com").value("status").toString(), QString("2"));
    QCOMPARE(referral(d, "maya.lopez@example.com").value("status").toString(), QString("1"));

    const HttpReply link = http_->postForm("app/generate_referral_link", {}, token);
    QCOMPARE(link.json.value("status").toBool(), true);
    QVERIFY(link.json.value("response").toString().startsWith("https://"));
    QCOMPARE(http_->postForm("app/generate_referral_link", {}, token).json.value("response"),
             link.json.value("response"));
  }

  // A redeem takes the whole thousands of the balance and records it; below 1,000 it is refused.
  void redeemTakesWholeThousands() {
    const QByteArray token = demo();
    const HttpReply first = redeem(token);
    QCOMPARE(first.json.value("status").toBool(), true);
    QCOMPARE(first.json.value("message").toString(), QString("1,000 coins redeemed to your Varnel Wallet"));
    QJsonObject d = dashboard(token);
    // 1500 holds one whole thousand, so 1000 is taken and 500 stays.
    QCOMPARE(d.value("available_coins").toInt(), 500);
    QCOMPARE(d.value("redeemable").toInt(), 0);
    QCOMPARE(d.value("redeemed").toInt(), 21000);
    // The history runs newest first, so the redeem just made is the first entry. Its coins are
    // plain digits, while the message groups them as 1,000.
    const QJsonObject newest = d.value("coins_history").toArray().first().toObject();
    QCOMPARE(newest.value("store").toString(), QString("Varnel Wallet"));
    QCOMPARE(newest.value("coins").toString(), QString("1000"));
    QCOMPARE(newest.value("status").toString(), QString("2"));

    // The remaining 500 is below the minimum, and a refusal must leave it untouched.
    const HttpReply second = redeem(token);
    QCOMPARE(second.json.value("status").toBool(), false);
    QCOMPARE(dashboard(token).value("available_coins").toInt(), 500);
  }

  void invitations_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a new friend") << "new.friend@example.com" << true;
    // Accepted although it is the same address as the row above, because each row has its own
    // server.
    QTest::newRow("trimmed, any case") << "  New.Friend@Example.com " << true;
    QTest::newRow("not an address") << "not an address" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("oneself") << "demo@varnel.test" << false;
    QTest::newRow("invited before") << "sam.okafor@example.com" << false;
  }
  void invitations() {
    QFETCH(QString, email);
    QFETCH(bool, accepted);
    const QByteArray token = demo();
    // Counted before the call so that the check does not depend on how many referrals are seeded.
    const int before = dashboard(token).value("referral_history").toArray().size();
    const HttpReply r = http_->postForm("app/send_invite_email", {{"email_id", email}}, token);
    QCOMPARE(r.json.value("status").toBool(), accepted);
    QVERIFY(!r.json.value("message").toString().isEmpty());
    const QJsonArray after = dashboard(token).value("referral_history").toArray();
    QCOMPARE(after.size(), before + (accepted ? 1 : 0));
    if (accepted) {
      const QJsonObject row = after.first().toObject();
      // Both accepted rows end up as this one address, which proves the trimming and lowercasing.
      // A new accepted row with another address would need its own expected value.
      QCOMPARE(row.value("email").toString(), QString("new.friend@example.com"));
      QCOMPARE(row.value("status").toString(), QString("0"));
      // The verification routes identify a friend by this id, so a new row must have one at once.
      QVERIFY(!row.value("referred_user_id").toString().isEmpty());
    }
  }

  // The code must be asked for, wrong ones are refused and five of them use it up; the right one
  // approves the friend once and adds the bonus to the balance and the history.
  void theOneTimeCodeApprovesAFriend() {
    const QByteArray token = demo();
    const QString id = referral(dashboard(token), "sam.okafor@example.com").value("referred_user_id").toString();
    auto check = [&](const QString& otp) {
      return http_->postForm("app/verify_referral_otp", {{"referral_user_id", id}, {"otp", otp}}, token).json;
    };
    // 123456 is the code accepted further down, so this refusal is due to the missing request and
    // not to a wrong code.
    QCOMPARE(check("123456").value("message").toString(), QString("Please request an OTP first"));
    const QJsonObject sent = http_->postForm("app/verify_referral_email", {{"referral_user_id", id}}, token).json;
    QCOMPARE(sent.value("status").toBool(), true);
    QCOMPARE(sent.value("message").toString(), QString("OTP sent to sam.okafor@example.com"));
    // Four wrong codes get the plain refusal and the fifth gets the final one, after which even
    // the right code is answered as if none had been requested.
    for (int i = 0; i < 4; ++i) QCOMPARE(check("000000").value("message").toString(), QString("Invalid OTP"));
    QCOMPARE(check("000000").value("message").toString(), QString("Too many wrong codes: please request a new OTP"));
    QCOMPARE(check("123456").value("message").toString(), QString("Please request an OTP first"));

    // A new request is needed, as the five wrong tries ended the earlier one.
    http_->postForm("app/verify_referral_email", {{"referral_user_id", id}}, token);
    const QJsonObject ok = check("123456");
    QCOMPARE(ok.value("status").toBool(), true);
    QCOMPARE(ok.value("message").toString(), QString("OTP verified Successfully"));
    const QJsonObject d = dashboard(token);
    QCOMPARE(referral(d, "sam.okafor@example.com").value("status").toString(), QString("1"));
    // 1500 plus a bonus of 100.
    QCOMPARE(d.value("available_coins").toInt(), 1600);
    QCOMPARE(d.value("coins_history").toArray().first().toObject().value("store").toString(),
             QString("Referral Bonus: sam.okafor@example.com"));
    // A second use is refused and the balance stays at 1600, so the bonus is paid once.
    QCOMPARE(check("123456").value("status").toBool(), false);
    QCOMPARE(dashboard(token).value("available_coins").toInt(), 1600);
  }

  void verificationRefusals_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::newRow("not joined yet") << "lee.chen@example.com"
                                    << "Your friend has not signed up yet";
    QTest::newRow("approved already") << "maya.lopez@example.com"
                                      << "This referral is already verified";
    // The empty email matches no row, so an empty id is sent to the route.
    QTest::newRow("nobody") << ""
                            << "Referral not found";
  }
  void verificationRefusals() {
    QFETCH(QString, email);
    QFETCH(QString, message);
    const QByteArray token = demo();
    const QString id = referral(dashboard(token), email).value("referred_user_id").toString();
    const QJsonObject r = http_->postForm("app/verify_referral_email", {{"referral_user_id", id}}, token).json;
    QCOMPARE(r.value("status").toBool(), false);
    QCOMPARE(r.value("message").toString(), message);
  }

  // Each account has its own coins: another account's friend is unknown to the demo account, and a
  // new account starts with its sign-up bonus alone.
  void stateIsPerUser() {
    server_->addUser("other@varnel.test", "other-password", "other-uid", "2001");
    const QByteArray other = http_->signIn("other@varnel.test", "other-password");
    QVERIFY(!other.isEmpty());
    const QJsonObject mine = dashboard(other);
    QCOMPARE(mine.value("referral_history").toArray().size(), 0);
    // The single entry is the sign-up bonus of 1500, which is also enough to redeem below.
    QCOMPARE(mine.value("coins_history").toArray().size(), 1);
    QCOMPARE(mine.value("approved").toInt(), 1500);
    http_->postForm("app/send_invite_email", {{"email_id", "pal@example.com"}}, other);
    // The id has to come from the owner's dashboard, since the demo account cannot see this
    // friend.
    const QString palId =
        dashboard(other).value("referral_history").toArray().first().toObject().value("referred_user_id").toString();

    const QByteArray token = demo();
    QVERIFY(referral(dashboard(token), "pal@example.com").isEmpty());
    const QJsonObject foreign = http_->postForm("app/verify_referral_email", {{"referral_user_id", palId}}, token).json;
    // The answer is the same as for an id that matches nobody.
    QCOMPARE(foreign.value("message").toString(), QString("Referral not found"));
    // Both accounts start at 1500, so taking 1000 from this one would show in the demo balance if
    // they shared it.
    QCOMPARE(redeem(other).json.value("status").toBool(), true);
    QCOMPARE(dashboard(token).value("available_coins").toInt(), 1500);
  }
};

QTEST_GUILESS_MAIN(TstCoins)
#include "tst_coins.moc"
