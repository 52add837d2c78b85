// Continue with Google and Continue with Microsoft against devserver's provider stand-ins, with a
// stand-in browser and sign-in window: the requests each flow sends, the registration's fields,
// the branch without an ID token, every failure row (the user stays on the page with the message
// and no session), nothing secret in either log, and the pages' own success sequences.
#include <QLabel>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/login/views/login_view.h"
#include "app/modules/sign_up/views/sign_up_view.h"
#include "app/routes/app_pages.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/social_view.h"
#include "app/utils/busy_overlay.h"
#include "devserver/src/server.h"
#include "platform/engine/widget_host.h"
#include "platform/oauth/id_token_verifier.h"
#include "platform/plugins/firebase_core/firebase_core.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/app_window.h"
#include "tests/support/backend.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/time_scale.h"

using Toast = QPair<QString, int>;
using Reply = std::optional<QJsonObject>;
// Needed for the QList<Toast> columns of the data tables below.
Q_DECLARE_METATYPE(Toast)

namespace {
constexpr int kError = 2, kInfo = 3;
// The text expected when a flow fails without a more specific message to show.
const QString kSomethingWrong = QStringLiteral("Something went wrong. Please try again.");

// A Qt message handler is a plain function and cannot capture a test object, so the lines it
// gathers live in a function-local static.
QStringList& debugLines() {
  static QStringList lines;
  return lines;
}
// While installed, it takes the place of the previous handler, so messages are gathered here
// instead of being printed.
void collect(QtMsgType, const QMessageLogContext&, const QString& message) { debugLines().append(message); }

// Keeps the order and any repeats of the query, so comparing with a list checks the sequence of
// the parameters as well as their names.
QStringList keysOf(const QUrlQuery& q) {
  QStringList keys;
  for (const auto& [k, v] : q.queryItems()) keys << k;
  return keys;
}
// A url-encoded form body has the syntax of a query string, so the same parser serves for both.
QStringList formKeys(const std::string& body) { return keysOf(QUrlQuery(QString::fromStdString(body))); }
}  // namespace

class TestSocialSignIn : public testing::BackendTest {
  Q_OBJECT
  std::shared_ptr<testing::StandInWebAuthenticator> window;
  // Made anew for every row, so visit() cannot report an earlier row's page.
  std::unique_ptr<testing::StandInBrowser> browser;
  QList<Toast>& toasts = backend.toasts();
  // Set by the overlay callbacks, so a test can tell whether a flow left the overlay up.
  bool overlayUp = false;
  bool browserOpens = true;
  QByteArray strangersRequest;  // sent to the listener in place of the browser's when set
  // A member because connecting and writing go on after the opener has returned; a local socket
  // would be destroyed before its request was sent.
  std::unique_ptr<QTcpSocket> stranger;
  // Owns the navigator as its child widget, and is itself deleted in cleanupTestCase.
  QWidget* frame = nullptr;
  std::unique_ptr<engine::WidgetHost> host;
  reactive::Navigator* nav = nullptr;
  // Filled through the pointer given to usePagesWithStandIns; it stays invalid when the shell page
  // is opened without arguments.
  QVariant shellArguments;

  std::size_t registrations() const { return server->requestsTo("/app/social_register_user").size(); }
  // Needs at least one registration on record, since back() on an empty list is undefined.
  devserver::Request registration() const { return server->requestsTo("/app/social_register_user").back(); }
  void override(const std::string& path, int status, const std::string& body) {
    backend.answer(path, QByteArray::fromStdString(body), status);
  }
  // A failing QVERIFY marks the test as failed but returns only from this helper, so the calling
  // test carries on with its next line.
  void expectNoSession() {
    QVERIFY(!UserProvider::isLoggedIn());
    QVERIFY(!LocalStore::user()());
    QVERIFY(!LocalStore::authToken()());
  }

 private slots:
  void initTestCase() {
    QVERIFY(backend.start());
    // The paths below are appended without a separator, so this address has to end with a slash.
    const QByteArray providers = QByteArray::fromStdString(server->providersUrl());
    qputenv("VARNEL_MS_LOGIN_HOST", providers + "ms");
    // The braces stay in the value: it is a template with a place for the tenant, the form
    // Microsoft uses for its multi-tenant issuer.
    qputenv("VARNEL_MS_ISSUER", providers + "ms/{tenantid}/v2.0");
    qputenv("VARNEL_GOOGLE_AUTH_URL", providers + "google/auth");
    qputenv("VARNEL_GOOGLE_TOKEN_URL", providers + "google/token");
    qputenv("VARNEL_GOOGLE_KEYS_URL", providers + "google/certs");
    qputenv("VARNEL_GOOGLE_ISSUER", providers + "google");
    qputenv("VARNEL_FIREBASE_AUTH_URL", providers + "identitytoolkit/");
    qputenv("VARNEL_GOOGLE_SIGN_IN_TIMEOUT_MS", "10000");
    // The settings take in the environment here, so it has to follow every qputenv above.
    AppSettings::reload();
    // The apiKey comes back as the "key" query value of the signInWithIdp request, which one of
    // the tests checks.
    plugins::FirebaseOptions options{.apiKey = "test-key",
                                     .appId = "1:42:web:ab12",
                                     .messagingSenderId = "42",
                                     .projectId = "varnel-test",
                                     .authDomain = {},
                                     .storageBucket = {},
                                     .measurementId = {}};
    testing::runTask(plugins::FirebaseCore::initializeApp(std::move(options)));
    // The overlay of the core is the loader, as start-up wires it.
    BusyOverlay::install({[this] {
                            overlayUp = true;
                            Loader::show();
                          },
                          [this] {
                            overlayUp = false;
                            Loader::dismiss();
                          }});
    // The same object is installed and kept, so a test can read the URL that the flow opened in
    // it.
    window = std::make_shared<testing::StandInWebAuthenticator>();
    oauth::WebAuthentication::install(window);
    // The return value tells the launcher whether a browser could be opened. The lambda reads the
    // members when it is called, so one installation serves all rows although init replaces the
    // browser each time.
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& url) {
      if (!browserOpens) return false;
      if (!strangersRequest.isEmpty()) {
        // Another local process reaches the listener first.
        const QUrl listener(QUrlQuery(url).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        // The listener's port is known only from the redirect_uri in the consent URL, so it is
        // taken from there, decoded because it is percent-encoded inside the query.
        stranger = std::make_unique<QTcpSocket>();
        stranger->connectToHost(QHostAddress::LocalHost, quint16(listener.port()));
        // The socket is still connecting; Qt buffers the bytes and sends them once the connection
        // is up.
        stranger->write(strangersRequest);
        return true;
      }
      browser->open(url);
      return true;
    });

    frame = new QWidget;
    frame->resize(1000, 700);
    nav = new reactive::Navigator(0, frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(nav);
    frame->show();
    // setCurrentHost gets a bare pointer while ownership stays with this class, so the pointer
    // must be cleared before the frame goes.
    host = std::make_unique<engine::WidgetHost>(frame, QStringList());
    engine::setCurrentHost(host.get());
  }
  // Puts back every flag the opener reads and the provider mode, since a row before may have
  // changed them. The pages are registered before the navigator opens one.
  void init() {
    backend.reset(testing::Backend::Client::startUp);
    overlayUp = false;
    browserOpens = true;
    strangersRequest.clear();
    browser = std::make_unique<testing::StandInBrowser>();
    server->setProviderMode("ok");
    // Signing keys cached by an earlier row would otherwise be used again, and the rows would
    // depend on their order.
    oauth::IdTokenVerifier::clearKeyCache();
    testing::usePagesWithStandIns(&shellArguments);
    nav->offAllNamed(AppRoutes::chat);
  }
  // Runs after failed rows too, which is why the normal time limit is restored here and not at the
  // end of the test that shortens it. The pages are left before the backend is cleared.
  void cleanup() {
    nav->offAllNamed(AppRoutes::chat);
    backend.clear();
    qputenv("VARNEL_GOOGLE_SIGN_IN_TIMEOUT_MS", "10000");
    AppSettings::reload();
  }
  // The current host is unset first because the frame it was built on is deleted next, and the
  // navigator with it.
  void cleanupTestCase() {
    engine::setCurrentHost(nullptr);
    delete frame;
    server->stop();
  }

  void microsoftSendsStatePkceAndTheVerifiedUser() {
    const Reply reply = testing::runTaskValue(AuthRepository::continueWithMS());
    QVERIFY(reply);
    QVERIFY(toasts.isEmpty());
    QCOMPARE(reply->value("data").toObject().value("email").toString(), QStringLiteral("demo@varnel.test"));

    const QUrl authorize = window->lastUrl;
    QCOMPARE(authorize.path(), QStringLiteral("/ms/common/oauth2/v2.0/authorize"));
    const QUrlQuery q(authorize);
    // The exact list is compared, so an added, missing or moved parameter fails the test.
    QCOMPARE(keysOf(q), (QStringList{"client_id", "response_type", "redirect_uri", "response_mode", "scope", "state",
                                     "code_challenge", "code_challenge_method"}));
    QCOMPARE(q.queryItemValue("client_id"), AppSettings::msClientId());
    // Microsoft's flow returns through a custom scheme caught by the window, where Google's
    // returns to a local listener.
    QCOMPARE(q.queryItemValue("redirect_uri", QUrl::FullyDecoded), QStringLiteral("myapp://auth"));
    QCOMPARE(q.queryItemValue("scope", QUrl::FullyDecoded), QStringLiteral("openid profile email"));

    const auto token = server->requestsTo("/ms/common/oauth2/v2.0/token").back();
    // No client_secret is in this list and the next check rules out an authorization header, so
    // the code_verifier is what ties the exchange to the request that started it.
    QCOMPARE(formKeys(token.body),
             (QStringList{"client_id", "scope", "code", "redirect_uri", "grant_type", "code_verifier"}));
    QVERIFY(token.header("authorization").empty());
    QCOMPARE(token.header("accept"), std::string("application/json"));

    const auto r = registration();
    // All seven fields are sent whichever provider was used; the identifiers that do not apply
    // stay empty, as google_id does below.
    QCOMPARE(formKeys(r.body), (QStringList{"app_id", "google_id", "fb_id", "ms_id", "email", "platform", "id_token"}));
    QCOMPARE(r.form.at("ms_id"), std::string("ms-demo-0001"));
    QCOMPARE(r.form.at("google_id"), std::string());
    QCOMPARE(r.form.at("email"), std::string("demo@varnel.test"));
    QCOMPARE(r.form.at("platform"), std::string("windows"));
    QVERIFY(!r.form.at("id_token").empty());
    QVERIFY(QString::fromStdString(r.header("content-type")).startsWith("application/x-www-form-urlencoded"));
  }

  void googleSendsTheVerifiedUserAndLeavesTheOverlayForTheSequence() {
    const Reply reply = testing::runTaskValue(AuthRepository::continueWithGoogle());
    QVERIFY(reply);
    QVERIFY(toasts.isEmpty());
    QVERIFY(overlayUp);  // the page's success sequence takes it down
    const auto r = registration();
    QCOMPARE(r.form.at("google_id"), std::string("google-demo-0001"));
    QCOMPARE(r.form.at("ms_id"), std::string());
    QCOMPARE(r.form.at("fb_id"), std::string());
    QCOMPARE(r.form.at("app_id"), std::string());
    // The flow can finish before the browser has read its whole answer page, so the visit is
    // polled.
    QTRY_VERIFY(browser->visit().done);
    QCOMPARE(browser->visit().status, 200);
    QVERIFY(browser->visit().page.contains("Authorization successful."));
  }

  // When the token reply has no ID token, the flow makes one extra call to the authentication back
  // end and registers the identifier from there: "fb-google-demo-0001" instead of the
  // "google-demo-0001" of the usual path.
  void googleWithoutAnIdTokenSignsInToTheAuthenticationBackEnd() {
    server->setProviderMode("no_id_token");
    const Reply reply = testing::runTaskValue(AuthRepository::continueWithGoogle());
    QVERIFY(reply);
    const auto signIn = server->requestsTo("/identitytoolkit/v1/accounts:signInWithIdp");
    QCOMPARE(signIn.size(), std::size_t(1));
    QCOMPARE(signIn.back().queryValue("key"), std::string("test-key"));
    QCOMPARE(registration().form.at("google_id"), std::string("fb-google-demo-0001"));
    QCOMPARE(registration().form.at("email"), std::string("demo@varnel.test"));
  }

  void failuresLeaveNoSession_data() {
    QTest::addColumn<bool>("google");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("overridePath");  // answered with `overrideBody` (status 200) when set
    QTest::addColumn<QByteArray>("overrideBody");
    QTest::addColumn<QList<Toast>>("expected");
    QTest::addColumn<bool>("registered");  // whether the registration was sent
    // Google has two error texts. A refused consent or a wrong state, where the redirect brings no
    // usable code, says the sign-in was not completed; a failure after that gives the general
    // text. The Microsoft rows that fail before registration use the general text throughout.
    const QList<Toast> wrong{{kSomethingWrong, kError}};
    const QList<Toast> notCompleted{{"Sign-in was not completed", kError}};
    QTest::newRow("ms: consent refused, no code") << false << "refuse"
                                                  << "" << QByteArray() << wrong << false;
    QTest::newRow("ms: window closed") << false << "timeout"
                                       << "" << QByteArray() << wrong << false;
    QTest::newRow("ms: state mismatch") << false << "wrong_state"
                                        << "" << QByteArray() << wrong << false;
    QTest::newRow("ms: no id token") << false << "no_id_token"
                                     << "" << QByteArray() << wrong << false;
    // Having an ID token is not enough: without an access token the reply is a failure.
    QTest::newRow("ms: no access token") << false << "ok"
                                         << "/ms/common/oauth2/v2.0/token" << QByteArray(R"({"id_token":"x.y.z"})")
                                         << wrong << false;
    QTest::newRow("ms: bad signature") << false << "bad_signature"
                                       << "" << QByteArray() << wrong << false;
    QTest::newRow("ms: wrong audience") << false << "wrong_audience"
                                        << "" << QByteArray() << wrong << false;
    QTest::newRow("ms: wrong issuer") << false << "wrong_issuer"
                                      << "" << QByteArray() << wrong << false;
    QTest::newRow("ms: expired") << false << "expired"
                                 << "" << QByteArray() << wrong << false;
    // The request did go out, so "registered" is true although no session follows. Without a
    // message from the backend the text is "Login failed".
    QTest::newRow("ms: registration refused without message")
        << false << "ok"
        << "/app/social_register_user" << QByteArray(R"({"success":false})") << QList<Toast>{{"Login failed", kError}}
        << true;
    QTest::newRow("google: consent refused") << true << "refuse"
                                             << "" << QByteArray() << notCompleted << false;
    QTest::newRow("google: state mismatch") << true << "wrong_state"
                                            << "" << QByteArray() << notCompleted << false;
    QTest::newRow("google: bad signature") << true << "bad_signature"
                                           << "" << QByteArray() << wrong << false;
    QTest::newRow("google: wrong audience") << true << "wrong_audience"
                                            << "" << QByteArray() << wrong << false;
    QTest::newRow("google: expired") << true << "expired"
                                     << "" << QByteArray() << wrong << false;
    // The override is answered with status 200, so the refusal has to be recognised from the error
    // object in the body.
    QTest::newRow("google: back-end sign-in refused")
        << true << "no_id_token"
        << "/identitytoolkit/v1/accounts:signInWithIdp" << QByteArray(R"({"error":{"message":"USER_DISABLED"}})")
        << wrong << false;
    QTest::newRow("google: registration refused")
        << true << "ok"
        << "/app/social_register_user" << QByteArray(R"({"success":false,"message":"This account is blocked"})")
        << QList<Toast>{{"This account is blocked", kError}} << true;
    // A body that cannot be parsed gives the general text, not the "Login failed" of a readable
    // refusal.
    QTest::newRow("google: registration not JSON")
        << true << "ok"
        << "/app/social_register_user" << QByteArray("{oops") << wrong << true;
  }
  void failuresLeaveNoSession() {
    QFETCH(bool, google);
    QFETCH(QString, mode);
    QFETCH(QString, overridePath);
    QFETCH(QByteArray, overrideBody);
    QFETCH(QList<Toast>, expected);
    QFETCH(bool, registered);
    // Checked so that a mode the server does not accept stops the row instead of letting it run
    // under another mode.
    QVERIFY(server->setProviderMode(mode.toStdString()));
    if (!overridePath.isEmpty()) override(overridePath.toStdString(), 200, overrideBody.toStdString());
    const Reply reply =
        testing::runTaskValue(google ? AuthRepository::continueWithGoogle() : AuthRepository::continueWithMS());
    QVERIFY(!reply);
    QCOMPARE(toasts, expected);
    // A failure must take the overlay down itself, since no success sequence follows to do it.
    QVERIFY(!overlayUp);
    QCOMPARE(registrations(), std::size_t(registered ? 1 : 0));
    expectNoSession();
    // Leaves only the "refuse" and "wrong_state" rows. There the redirect itself is turned down,
    // so the browser is shown a 500 page; in the excluded modes the flow fails at a later step.
    if (google && !registered && mode != "bad_signature" && mode != "wrong_audience" && mode != "expired" &&
        mode != "no_id_token") {
      QTRY_VERIFY(browser->visit().done);
      QCOMPARE(browser->visit().status, 500);
    }
  }

  // The first request at the listener ends the sign-in, whoever sent it; the user is told.
  void googleEndedByAnotherProcesssRequestSaysSo_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("garbage") << QByteArray("\x01\x02 not http at all\r\n\r\n");
    // A well-formed request with a code, but with a state this sign-in did not issue, so the code
    // must not be used.
    QTest::newRow("wrong state") << QByteArray("GET /?state=forged&code=abc HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  void googleEndedByAnotherProcesssRequestSaysSo() {
    QFETCH(QByteArray, request);
    // A non-empty value makes the opener connect the socket in place of the browser.
    strangersRequest = request;
    const Reply reply = testing::runTaskValue(AuthRepository::continueWithGoogle());
    QVERIFY(!reply);
    QCOMPARE(toasts, (QList<Toast>{{"Sign-in was not completed", kError}}));
    QVERIFY(!overlayUp);
    QCOMPARE(registrations(), std::size_t(0));
    expectNoSession();
  }

  void googleEndsAtTheTimeLimit_data() {
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QList<Toast>>("expected");
    const Toast notCompleted{"Sign-in was not completed", kError};
    QTest::newRow("the browser tab is left open") << true << QList<Toast>{notCompleted};
    // The failed opening is told at once as info, and the error follows when the limit is reached,
    // so the order of the two toasts is part of the check.
    QTest::newRow("no browser can be opened")
        << false << QList<Toast>{{"Error while authenticating", kInfo}, notCompleted};
  }
  void googleEndsAtTheTimeLimit() {
    QFETCH(bool, opens);
    QFETCH(QList<Toast>, expected);
    // The limit is cut from 10000 to 400 ms to keep the test short, and the settings must be
    // reloaded before the sign-in starts.
    qputenv("VARNEL_GOOGLE_SIGN_IN_TIMEOUT_MS", "400");
    AppSettings::reload();
    server->setProviderMode("timeout");
    browserOpens = opens;
    QElapsedTimer clock;
    clock.start();
    const Reply reply = testing::runTaskValue(AuthRepository::continueWithGoogle());
    QVERIFY(!reply);
    // Shows that the flow waited instead of giving up at once: 410 ms passes and 20 ms fails. The
    // bound is 50 ms below the limit to allow for timer inaccuracy.
    QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(toasts, expected);
    QVERIFY(!overlayUp);
    expectNoSession();
  }

  // Runs both flows while gathering the debug output, then collects the sensitive values from the
  // requests the server received and looks for each of them in both logs. Using the values really
  // sent means that no list of expected secrets has to be kept here.
  void noCodeTokenOrSecretReachesEitherLog() {
    debugLines().clear();
    AppLog::instance().clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const Reply ms = testing::runTaskValue(AuthRepository::continueWithMS());
    const Reply google = testing::runTaskValue(AuthRepository::continueWithGoogle());
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // the collecting handler in place.
    qInstallMessageHandler(previous);
    QVERIFY(ms && google);
    QStringList secrets{AppSettings::googleClientSecret()};
    for (const auto& r : server->requests()) {
      for (const char* key : {"code", "code_verifier", "id_token", "access_token", "client_secret"}) {
        const auto it = r.form.find(key);
        // Values of six characters or fewer are skipped, since such short text could turn up in a
        // log by chance.
        if (it != r.form.end() && it->second.size() > 6) secrets << QString::fromStdString(it->second);
      }
    }
    // Guards against an empty pass: if the forms yielded no values, the search below would prove
    // nothing.
    QVERIFY(secrets.size() >= 6);
    QString everything = debugLines().join('\n');
    for (const LogRecord& record : AppLog::instance().records()) everything += record.title + record.message;
    // These two lines show that the logs really recorded the flows, so the absence of secrets
    // means something.
    QVERIFY(everything.contains("Consent URL:"));
    QVERIFY(everything.contains("Callback URL:"));
    // Only the first 12 characters are printed on failure, which is enough to tell which value was
    // found.
    for (const QString& secret : secrets) QVERIFY2(!everything.contains(secret), qPrintable(secret.left(12)));
  }

  // ---- the pages -------------------------------------------------------------------------------

  void theBlockOffersBothProvidersAboveTheForm() {
    nav->push(AppRoutes::login);
    auto* view = qobject_cast<LoginView*>(nav->currentWidget());
    QVERIFY(view && view->socialView());
    QCOMPARE(view->socialView()->googleButton()->label(), QStringLiteral("Continue with Google"));
    QCOMPARE(view->socialView()->microsoftButton()->label(), QStringLiteral("Continue with Microsoft"));
    QCOMPARE(view->socialView()->separatorLabel()->text(), QStringLiteral("or"));
    // Strictly above: the block's last pixel row must lie before the first row of the e-mail
    // field.
    QVERIFY(view->socialView()->geometry().bottom() < view->emailField()->geometry().top());
  }

  void aSocialSignInRunsThePagesOwnSequence_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("google");
    QTest::newRow("login page, Google") << AppRoutes::login << true;
    QTest::newRow("sign-up page, Microsoft") << AppRoutes::signUp << false;
  }
  // Goes through a real click on the page, so it covers what the repository tests leave out: the
  // new stack, the stored user and the overlay's end.
  void aSocialSignInRunsThePagesOwnSequence() {
    QFETCH(QString, route);
    QFETCH(bool, google);
    nav->push(route);
    // Searched by type, so the same lines work for the login page and the sign-up page.
    SocialView* social = nav->currentWidget()->findChild<SocialView*>();
    QVERIFY(social);
    QTest::mouseClick(google ? social->googleButton() : social->microsoftButton(), Qt::LeftButton);
    // The click only starts the flow, which then runs in the event loop; the wait is generous and
    // scaled for slow machines. The stack must hold the shell alone, with the sign-in page gone.
    QTRY_COMPARE_WITH_TIMEOUT(nav->stack(), QStringList{"/responsive-nav-bar"}, testing::scaledMs(15000));
    QVERIFY(UserProvider::isLoggedIn());
    QCOMPARE(UserProvider::user()->email.value_or(""), QStringLiteral("demo@varnel.test"));
    QVERIFY(!shellArguments.isValid());
    QVERIFY(toasts.isEmpty());
    // The loader may be dismissed a little after the navigation, so this is polled too.
    QTRY_VERIFY(!Loader::isShowing());
  }
};

QTEST_MAIN(TestSocialSignIn)
#include "tst_social_sign_in.moc"
