// The design module's start-up against the shared store: its copy of the session, the theme it
// restores, its snackbar routine and its forced sign-out.
#include <QTest>

#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/ui/components/app_loader.h"
#include "app/utils/common_toast.h"
#include "fenmark/app/data/local/local_store.h"
#include "fenmark/app/fenmark_module.h"
#include "fenmark/app/utils/app_snackbar.h"
#include "platform/reactive/deps.h"
#include "tests/support/test_support.h"

namespace {
// The uid tells the users apart, since the userId is 42 for each of them.
UserEntity user(const QString& uid) {
  UserEntity u;
  u.uid = uid;
  u.email = uid + "@example.com";
  u.userId = "42";
  return u;
}
}  // namespace

// Works without a backend. The host signs in and writes the shared store, initializeModule()
// copies the session from there into fenmark::UserProvider, and the tests compare the two sides.
// The copy is static and outlives an IsolatedStore, so init() has to empty it.
class TestDesignModule : public QObject {
  Q_OBJECT
  QList<QPair<QString, int>> toasts;

 private slots:
  void initTestCase() {
    // The IP look-up goes nowhere: its failure is logged and ignored.
    qputenv("VARNEL_IP_ECHO_URL", "http://127.0.0.1:9/");
    // Catches the toasts as text and kind instead of showing them.
    MyToast::setSink([this](const QString& m, int k) { toasts.append({m, k}); });
  }
  void init() {
    toasts.clear();
    // A user left from the test before would make withoutAStoredUserTheSessionStaysEmpty fail,
    // even with an empty store.
    fenmark::UserProvider::user().reset();
    fenmark::UserProvider::authToken().reset();
  }
  void cleanup() { reactive::Deps::reset(); }

  void theFlagIsSetBeforeTheFirstWait() {
    testing::IsolatedStore store;
    // A QCoro task starts at once and runs to its first suspension before the call returns. The
    // checks below therefore see what was set before the first wait, while the rest may still be
    // pending.
    auto task = fenmark::initializeModule();
    QVERIFY(fenmark::isFromVarnel().value());
    QCOMPARE(fenmark::packageName().value_or(""), QString("fenmark"));
    QCOMPARE(fenmark::packageAsset("assets/images/modern.png"), QString("packages/fenmark/assets/images/modern.png"));
    // Runs the task to its end while the isolated store still exists.
    testing::runTask(std::move(task));
  }

  void withoutAStoredUserTheSessionStaysEmpty() {
    testing::IsolatedStore store;
    testing::runTask(fenmark::initializeModule());
    QVERIFY(!fenmark::UserProvider::user());
    QVERIFY(!fenmark::UserProvider::authToken());
  }

  void aSignInAfterSignOutLoadsTheNewToken() {
    testing::IsolatedStore store;
    UserProvider::onLogin(user("first"), AuthToken("token-1"), RefreshToken("r1"));
    testing::runTask(fenmark::initializeModule());
    QCOMPARE(fenmark::UserProvider::user()->uid.value_or(""), QString("first"));
    QCOMPARE(fenmark::UserProvider::authToken().value_or(""), QString("token-1"));
    // The host's sign-out leaves the module's copy as it was.
    UserProvider::onLogout();
    QCOMPARE(fenmark::UserProvider::authToken().value_or(""), QString("token-1"));
    // A sign-in on the log-in screen runs the start-up again, which reads what the store holds now.
    UserProvider::onLogin(user("second"), AuthToken("token-2"), RefreshToken("r2"));
    testing::runTask(fenmark::initializeModule());
    QCOMPARE(fenmark::UserProvider::user()->uid.value_or(""), QString("second"));
    QCOMPARE(fenmark::UserProvider::authToken().value_or(""), QString("token-2"));
  }

  // The start-up reads the module's own refresh token and the stored locale, and leaves the
  // loading overlay in the host's look, also when it runs again after a sign-in.
  void theStartUpReadsItsCellsAndKeepsTheHostsLoader() {
    testing::IsolatedStore store;
    // Starts from the default style, so the mask colour noted next is the host's and not one left
    // by another test.
    Loader::configure(LoaderStyle{});
    const QColor hostMask = Loader::style().maskColor;
    UserProvider::onLogin(user("cells"), AuthToken("tok"), RefreshToken("r"));
    // Differs from the "r" given at sign-in, so the check below shows that the module reads this
    // cell.
    _Store::write("refresh_token", "module-refresh");
    _Store::write("current_locale", "de_DE");
    testing::runTask(fenmark::initializeModule());
    // Run twice, as after a sign-in: a second start-up must give the same values and leave the
    // loader's mask alone.
    testing::runTask(fenmark::initializeModule());
    QCOMPARE(fenmark::UserProvider::refreshToken().value_or(""), QString("module-refresh"));
    QCOMPARE(fenmark::currentLocale(), QString("de_DE"));
    QCOMPARE(Loader::style().maskColor, hostMask);
    // Half of 255 is 127.5, which is kept as 128.
    QCOMPARE(hostMask.alpha(), 128);  // black at 50 %
    // Without the cell the locale falls back to en_US and does not keep the de_DE of the run
    // before.
    _Store::remove("current_locale");
    testing::runTask(fenmark::initializeModule());
    QCOMPARE(fenmark::currentLocale(), QString("en_US"));
    // The forced sign-out forgets the module's refresh token too.
    fenmark::UserProvider::onLogout();
    QVERIFY(!fenmark::UserProvider::refreshToken());
    QVERIFY(!_Store::read("refresh_token").isString());
  }

  void aStoredDarkThemeIsAppliedAndWrittenBack() {
    testing::IsolatedStore store;
    ThemeService* service = themeService();
    // 2 is the stored number for the dark theme. The host's service and the module's ThemeProvider
    // must both turn dark from it.
    LocalStore::themeMode()(2);
    testing::runTask(fenmark::initializeModule());
    QCOMPARE(service->themeMode.value(), AppThemeMode::dark);
    QCOMPARE(fenmark::ThemeProvider::current(), fenmark::ThemeMode::dark);
    store.restart();
    // Read after the restart, so it is the stored value that counts. The default of -1 sets a
    // missing cell apart from a real mode.
    QCOMPARE(_Store::read("theme_mode").toInt(-1), 2);
    // Brings the light theme back, because the service is shared with the tests that follow.
    service->setThemeMode(AppThemeMode::light);
  }

  // -1 is not a state but marks the row that calls appSnackbar() without one, and that gives kind
  // 3. Success gives 1 and danger 2.
  void theSnackbarShowsTheToastOfItsState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("kind");
    QTest::newRow("default") << -1 << 3;
    QTest::newRow("success") << int(fenmark::SnackbarState::success) << 1;
    QTest::newRow("danger") << int(fenmark::SnackbarState::danger) << 2;
  }
  void theSnackbarShowsTheToastOfItsState() {
    QFETCH(int, state);
    QFETCH(int, kind);
    if (state < 0)
      fenmark::appSnackbar("Invalid number.");
    else
      fenmark::appSnackbar("Invalid number.", fenmark::SnackbarState(state));
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{"Invalid number.", kind}}));
  }

  void theForcedSignOutErasesTheSharedCells() {
    testing::IsolatedStore store;
    UserProvider::onLogin(user("gone"), AuthToken("tok"), RefreshToken("r"));
    testing::runTask(fenmark::initializeModule());
    // Makes sure that there is a session to lose; otherwise the checks for empty values would pass
    // without a sign-out.
    QVERIFY(fenmark::UserProvider::user());
    fenmark::UserProvider::onLogout();
    QVERIFY(!fenmark::UserProvider::user());
    QVERIFY(!fenmark::UserProvider::authToken());
    // The restart makes the checks below look at the store itself and not at values the providers
    // hold.
    store.restart();
    QVERIFY(!_Store::read("user_data").isString());
    QVERIFY(!LocalStore::authToken()().has_value());
    // Both sides load once more: neither the host nor the module may find the old user again.
    UserProvider::loadUser();
    QVERIFY(!UserProvider::isLoggedIn());
    fenmark::UserProvider::loadUser();
    QVERIFY(!fenmark::UserProvider::user());
  }
};

QTEST_MAIN(TestDesignModule)
#include "tst_design_module.moc"
