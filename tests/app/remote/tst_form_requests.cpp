// Every url-encoded form the client sends reaches the backend as typed: the coins invitation and
// its code, the payout request and its code, the history-and-payout call. Values with the
// characters a form gives meaning to ("+", "&", "=", "%", "#", a space) and non-ASCII text go
// through each call, and what devserver decoded by the standard rules is compared.
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/modules/coin/network/coin_provider.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/utils/common_toast.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "tests/support/test_support.h"

// Runs one devserver for the whole class and signs in afresh before each data row, then sends the
// row's value through the coin, withdraw and history calls. After each call decoded() reads back
// the form that the server recorded. It looks only at the latest request to a path, so a check
// must come before the next call to that path. The store, the login and the ApiClient setup are
// shared state, which init() builds and cleanup() takes down around each row.
class TestFormRequests : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;
  std::unique_ptr<testing::IsolatedStore> store;

  // The decoded value of `field` in the last request to `path`.
  QString decoded(const std::string& path, const std::string& field) {
    const auto requests = server->requestsTo(path);
    // The two placeholders make a failed comparison tell a call that never arrived from a form
    // that lacks the field.
    if (requests.empty()) return QStringLiteral("<no request>");
    const auto& form = requests.back().form;
    const auto it = form.find(field);
    return it == form.end() ? QStringLiteral("<no field>") : QString::fromStdString(it->second);
  }

 private slots:
  void initTestCase() {
    initLogger();
    server = std::make_unique<devserver::Server>();
    QVERIFY(server->start());
    // The address is taken from the started server and is in place before the first init() sets up
    // ApiClient.
    qputenv("VARNEL_API_BASE_URL", server->baseUrl().c_str());
    MyToast::setSink([](const QString&, int) {});
  }
  void init() {
    store = std::make_unique<testing::IsolatedStore>();
    UserProvider::loadUser();
    AppLog::instance().clear();
    // Requests of the previous row must go, or decoded() could answer with an old form when a call
    // sends nothing.
    server->clearRequests();
    ApiClient::resetForTests();
    ApiClient::initialize({{"Accept", "application/json"}}, {std::make_shared<AuthInterceptor>()});
    // Signing in comes last because it needs the fresh store and the client set up above.
    QVERIFY(testing::signIn("demo@varnel.test", "varnel-demo"));
  }
  void cleanup() {
    reactive::Deps::reset();
    // Logging out comes before the store is released, so it still works on this row's isolated
    // store.
    UserProvider::onLogout();
    store.reset();
  }
  void cleanupTestCase() { server->stop(); }

  void valuesArriveAsTyped_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plus") << "ana+1@example.com";
    // Unescaped, the value would end at "a" and the rest would become a second field named b.
    QTest::newRow("ampersand and equals") << "a&b=c@example.com";
    // Each "%" has to travel as %25; sent bare, %41 would be decoded to "A" and %2B to "+".
    QTest::newRow("percent, also before hex digits") << "100% %41 %2B";
    QTest::newRow("hash") << "#tag";
    QTest::newRow("space") << "pay me";
    QTest::newRow("accented") << QString::fromUtf8("é@exämple.com");
    QTest::newRow("emoji") << QString::fromUtf8("😀+😀");
  }
  void valuesArriveAsTyped() {
    QFETCH(QString, value);
    testing::runTaskValue(CoinProvider::sendMail(value));
    QCOMPARE(decoded("/app/send_invite_email", "email_id"), value);
    testing::runTaskValue(CoinProvider::sendVerificationMail(value));
    QCOMPARE(decoded("/app/verify_referral_email", "referral_user_id"), value);
    testing::runTaskValue(CoinProvider::sendOtp(value, value));
    QCOMPARE(decoded("/app/verify_referral_otp", "referral_user_id"), value);
    QCOMPARE(decoded("/app/verify_referral_otp", "otp"), value);

    WithdrawController withdraw;
    withdraw.receiverController.set(value);
    withdraw.amountController.set(value);
    testing::runTask(withdraw.withdrawRequest());
    // Receiver and amount are expected without outer blanks, while the code further down is
    // compared exactly as given.
    QCOMPARE(decoded("/app/request-payout", "receiver"), value.trimmed());
    QCOMPARE(decoded("/app/request-payout", "amount"), value.trimmed());
    // This goes to the same path as the request above, so decoded() now sees the later form. The
    // receiver set on the controller earlier must be sent again along with the code.
    testing::runTask(withdraw.withdrawOtpSubmit(value));
    QCOMPARE(decoded("/app/request-payout", "receiver"), value.trimmed());
    QCOMPARE(decoded("/app/request-payout", "otp_code"), value);

    // The history call sends the id of the logged-in user, so the value is put into a copy of that
    // user and logged in with the current tokens.
    UserProvider::onLogin(UserProvider::user()->copyWith(value), AuthToken(LocalStore::authToken()().value_or("")),
                          RefreshToken(UserProvider::refreshToken().value_or("")));
    HistoryAndPayoutController history;
    testing::runTask(history.callUserHistoryApi());
    QCOMPARE(decoded("/app/historyPayout", "user_id"), value);
  }
};

QTEST_MAIN(TestFormRequests)
#include "tst_form_requests.moc"
