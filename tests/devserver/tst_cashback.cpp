// devserver's cashback: the balances follow the purchases and payouts, a payout needs the code of
// the user's own latest request, and the history is the signed-in user's only.
#include "devserver/src/server.h"
#include "tests/support/http_client.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

// Starts one devserver for the whole class and checks its cashback routes over HTTP, reading
// pending payout codes straight from the server object. Slots run in declaration order against
// that one server, so accounts, balances and codes left by one slot remain for the next. A sign-in
// yields the token that the helpers send along, and a payout is two calls to the same route: one
// without a code, which creates it, and one repeating the details with the code.
class TestCashbackArea : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;
  // Declared after the server, so it is destroyed first and the client never outlives the server
  // it talks to.
  std::unique_ptr<testing::HttpClient> http;

  // A reply without a response object gives an empty object, whose values then read as 0.
  QJsonObject balances(const QByteArray& token) {
    return http->get(http->url("app/withdrawMoney"), {{"Authorization", "Bearer " + token}})
        .json.value("response")
        .toObject();
  }
  testing::HttpReply payout(const QByteArray& token, const QString& receiver, const QString& amount,
                            const QString& code = {}) {
    testing::Fields form{{"receiver", receiver}, {"amount", amount}};
    // A null code, the default, marks the first step; an empty but non-null string would still
    // send both fields.
    if (!code.isNull()) form << QPair<QString, QString>{"otp_code", code} << QPair<QString, QString>{"reset_otp", "0"};
    return http->postForm("app/request-payout", form, token);
  }

 private slots:
  void initTestCase() {
    QVERIFY(testing::startDevserver(server, http));
    server->addUser("saver@example.com", "password-1", "saver-uid", "3001");
    server->addUser("other@example.com", "password-2", "other-uid", "3002");
  }

  void theDemoAccountHasASeededHistory() {
    const QByteArray token = http->signIn("demo@varnel.test", "varnel-demo");
    const QJsonObject b = balances(token);
    QCOMPARE(b.value("pending_cashback_value").toInteger(), 47);
    QCOMPARE(b.value("available_cashback_value").toInteger(), 99);
    QCOMPARE(b.value("all_time_cashback_value").toInteger(), 304);
    const auto h = http->postForm("app/historyPayout", {{"user_id", "1001"}}, token);
    const QJsonObject response = h.json.value("response").toObject();
    QCOMPARE(response.value("all_cashback").toArray().size(), 23);
    QCOMPARE(response.value("app_cashback_withdrawal").toArray().size(), 12);
    // The withdrawal history is an object with string keys; an array here would convert to an
    // empty object and fail.
    QVERIFY(response.value("user_withdrawal_history").toObject().contains("1"));
    QVERIFY(response.value("user_cashback_details").isObject());
  }

  void aPayoutNeedsTheUsersOwnCode() {
    const QByteArray saver = http->signIn("saver@example.com", "password-1");
    const QByteArray other = http->signIn("other@example.com", "password-2");
    QCOMPARE(balances(saver).value("available_cashback_value").toInteger(), 10);  // the sign-up bonus

    QCOMPARE(payout(saver, "pay@me.com", "11").json.value("status").toBool(), false);  // more than available
    // 9 is within the balance of 10, so only the minimum can refuse it; 10 is the one whole amount
    // that passes both limits.
    QCOMPARE(payout(saver, "pay@me.com", "9").json.value("message").toString(),
             QString("The minimum withdrawal amount is $10"));
    const auto granted = payout(saver, "pay@me.com", "10");
    QCOMPARE(granted.json.value("status").toBool(), true);
    QCOMPARE(granted.json.value("message").toString(), QString("Please Enter OTP received on"));
    const QString code = QString::fromStdString(server->payoutCode("saver@example.com"));
    QCOMPARE(code.size(), 6);
    QVERIFY(server->payoutCode("other@example.com").empty());

    // Another user cannot spend it, nor can other details.
    QCOMPARE(payout(other, "pay@me.com", "10", code).json.value("status").toBool(), false);
    // These refusals must leave the code usable, since the same code has to succeed below.
    QCOMPARE(payout(saver, "else@me.com", "10", code).json.value("status").toBool(), false);
    QCOMPARE(payout(saver, "pay@me.com", "10", "000000").json.value("message").toString(), QString("Invalid OTP"));
    const auto paid = payout(saver, "pay@me.com", "10", code);
    // A completed payout answers with the string "success", not a boolean, and toBool() on a
    // string gives false.
    QCOMPARE(paid.json.value("status").toString(), QString("success"));
    QVERIFY(server->payoutCode("saver@example.com").empty());
    QCOMPARE(payout(saver, "pay@me.com", "10", code).json.value("status").toBool(), false);  // used

    QCOMPARE(balances(saver).value("available_cashback_value").toInteger(), 0);
    const auto h = http->postForm("app/historyPayout", {{"user_id", "3001"}}, saver);
    const QJsonArray payouts = h.json.value("response").toObject().value("app_cashback_withdrawal").toArray();
    // One entry only: refused attempts and the request for a code leave no trace in the history.
    QCOMPARE(payouts.size(), 1);
    QCOMPARE(payouts.first().toObject().value("receiver_id").toString(), QString("pay@me.com"));
    QCOMPARE(payouts.first().toObject().value("amount").toString(), QString("10"));
  }

  void wrongCodesUseTheCodeUp() {
    // A separate account keeps the wrong guesses away from the balances and codes of the others.
    server->addUser("guess@example.com", "password-3", "guess-uid", "3003");
    const QByteArray token = http->signIn("guess@example.com", "password-3");
    QCOMPARE(payout(token, "pay@me.com", "10").json.value("status").toBool(), true);
    const QString code = QString::fromStdString(server->payoutCode("guess@example.com"));
    // The guess must differ from the real code, so a code of 999999 is met with 999998.
    for (int i = 0; i < 5; ++i) payout(token, "pay@me.com", "10", "999999" == code ? "999998" : "999999");
    QVERIFY(server->payoutCode("guess@example.com").empty());
    QCOMPARE(payout(token, "pay@me.com", "10", code).json.value("status").toBool(), false);
  }

  void theHistoryIsTheSignedInUsersOnly() {
    const QByteArray token = http->signIn("other@example.com", "password-2");
    QCOMPARE(http->postForm("app/historyPayout", {{"user_id", "1001"}}, token).status, 403);
    // The id is the user's own this time, so the 401 shows that an id cannot replace the token.
    QCOMPARE(http->postForm("app/historyPayout", {{"user_id", "3002"}}).status, 401);
    QCOMPARE(http->get(http->url("app/withdrawMoney")).status, 401);
  }
};

QTEST_MAIN(TestCashbackArea)
#include "tst_cashback.moc"
