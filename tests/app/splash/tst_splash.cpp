// The splash decides the first page after three seconds, and cannot be gone back to.
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include "app/data/local/user_provider.h"
#include "app/modules/splash/bindings/splash_binding.h"
#include "app/modules/splash/controllers/splash_controller.h"
#include "app/modules/splash/views/splash_view.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/test_support.h"

using namespace reactive;

class TestSplash : public QObject {
  Q_OBJECT
 private slots:
  void guestOpensTheChatAfterThreeSeconds_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("guest") << false;
    QTest::newRow("signed in, no shell yet") << true;
  }
  void guestOpensTheChatAfterThreeSeconds() {
    QFETCH(bool, signedIn);
    testing::IsolatedStore store;
    if (signedIn) {
      UserEntity u;
      u.uid = "u";
      UserProvider::onLogin(u, AuthToken("t"), RefreshToken("r"));
    }
    Deps::reset();
    RouteTable::set({
        {"/splash", [](const RouteSettings&) -> QWidget* { return new SplashView; }, SplashBinding, {}},
        {"/chat", [](const RouteSettings&) -> QWidget* { return new QLabel("chat"); }, {}, {}},
    });
    Navigator nav;
    QElapsedTimer clock;
    clock.start();
    nav.push("/splash");
    QVERIFY(Deps::isRegistered<SplashController>());
    QTRY_COMPARE_WITH_TIMEOUT(nav.currentRoute(), QString("/chat"), 6000);
    QVERIFY(clock.elapsed() >= SplashController::kDelayMs);
    QCOMPARE(nav.stack(), QStringList{"/chat"});
    QVERIFY(!nav.back());
    QVERIFY(!Deps::isRegistered<SplashController>());
  }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
