// The splash decides the first page after three seconds, and cannot be gone back to.
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/splash/bindings/splash_binding.h"
#include "app/modules/splash/controllers/splash_controller.h"
#include "app/modules/splash/views/splash_view.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/test_support.h"
#include "tests/support/time_scale.h"

using namespace reactive;

class TestSplash : public QObject {
  Q_OBJECT
 private slots:
  void firstPageAfterThreeSeconds_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("route");
    QTest::newRow("guest: the chat") << false << "/chat";
    QTest::newRow("signed in: the shell, backend unreachable") << true << "/responsive-nav-bar";
  }
  void firstPageAfterThreeSeconds() {
    QFETCH(bool, signedIn);
    QFETCH(QString, route);
    // Nothing listens there: the user record refresh fails, silently.
    qputenv("VARNEL_API_BASE_URL", "http://127.0.0.1:9/");
    testing::IsolatedStore store;
    ApiClient::resetForTests();
    ApiClient::initialize({}, {});
    if (signedIn) {
      UserEntity u;
      u.uid = "u";
      UserProvider::onLogin(u, AuthToken("t"), RefreshToken("r"));
    }
    Deps::reset();
    RouteTable::set({
        {"/splash", [](const RouteSettings&) -> QWidget* { return new SplashView; }, SplashBinding, {}},
        {"/chat", [](const RouteSettings&) -> QWidget* { return new QLabel("chat"); }, {}, {}},
        {"/responsive-nav-bar", [](const RouteSettings&) -> QWidget* { return new QLabel("shell"); }, {}, {}},
    });
    Navigator nav;
    QElapsedTimer clock;
    clock.start();
    nav.push("/splash");
    QVERIFY(Deps::isRegistered<SplashController>());
    QTRY_COMPARE_WITH_TIMEOUT(nav.currentRoute(), route, testing::scaledMs(6000));
    QVERIFY(clock.elapsed() >= SplashController::kDelayMs);
    QCOMPARE(nav.stack(), QStringList{route});
    QVERIFY(!nav.back());
    QVERIFY(!Deps::isRegistered<SplashController>());
  }

  void aThemeSwitchRepaintsThePageInTheThemesColour_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light to dark") << true;
    QTest::newRow("dark to light") << false;
  }
  void aThemeSwitchRepaintsThePageInTheThemesColour() {
    QFETCH(bool, dark);
    testing::IsolatedStore store;
    themeService()->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    SplashView view;
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const AppTheme& theme = dark ? AppThemes::darkTheme() : AppThemes::lightTheme();
    QCOMPARE(&appTheme(), &theme);
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(4, 4).rgb(), theme.pageBackground.rgb());
    QCOMPARE(shot.pixelColor(shot.width() - 5, shot.height() - 5).rgb(), theme.pageBackground.rgb());
  }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
