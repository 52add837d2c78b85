// The splash: its logo, and the first page it decides after three seconds, which cannot be gone
// back to.
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "app/data/config/env_config.h"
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

// Drives the splash page through a real Navigator and real widgets. One test signs a user in or
// leaves a guest, pushes the splash and waits for the route that replaces it. The others compare
// the rendered logo with the full-size resource, check where and how the page draws it, and read
// page pixels after a theme switch. Stored state, routes and dependencies are process-wide, so a
// test sets up those it relies on before it creates the page.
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
    // Data rows share one process, so the client an earlier row set up is dropped first.
    ApiClient::resetForTests();
    ApiClient::initialize({}, {});
    if (signedIn) {
      // The sign-in has to come before the push, since the session decides the first page.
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
    // Started before the push, so the measured time covers the whole delay and cannot come out
    // short.
    QElapsedTimer clock;
    clock.start();
    nav.push("/splash");
    QVERIFY(Deps::isRegistered<SplashController>());
    QTRY_COMPARE_WITH_TIMEOUT(nav.currentRoute(), route, testing::scaledMs(6000));
    QVERIFY(clock.elapsed() >= SplashController::kDelayMs);
    // The new route is the only entry: the splash was replaced, not covered, which is why back()
    // has nowhere to go.
    QCOMPARE(nav.stack(), QStringList{route});
    QVERIFY(!nav.back());
    QVERIFY(!Deps::isRegistered<SplashController>());
  }

  // The copies of the logo stored at the heights the window opens with are the full-size logo
  // scaled to them (within 2/255 a channel); at any other height it is scaled when drawn.
  void theLogoAtAHeightIsTheFullSizeLogoScaledToIt_data() {
    QTest::addColumn<int>("height");
    for (int h : SplashLogo::storedHeights()) QTest::addRow("stored at %d", h) << h;
    QTest::newRow("scaled at 417") << 417;
  }
  void theLogoAtAHeightIsTheFullSizeLogoScaledToIt() {
    QFETCH(int, height);
    QImageReader reader(":/" + EnvConfig::splashLogo(), "png");
    const QImage full = reader.read();
    QVERIFY(!full.isNull());
    // Both images get the same premultiplied format, so the hidden colour of clear pixels cannot
    // count as a difference.
    const QImage expected =
        full.scaledToHeight(height, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawn = SplashLogo::render(height).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Checked before the loops, which index both images by the size of one.
    QCOMPARE(drawn.size(), expected.size());
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
        // Keeps the largest gap of any channel so far: 200 against 203 gives 3 and fails the limit
        // of 2.
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      }
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
  }

  // The logo stands in the middle, half as high as the page, drawn as it is stored.
  void theLogoIsHalfThePagesHeightInTheMiddle() {
    testing::IsolatedStore store;
    SplashView view;
    view.resize(1000, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Half of the 600 high page is 300.
    QTRY_COMPARE(view.logo()->size(), QSize(300, 300));
    const QRect at = view.logo()->geometry();
    QVERIFY(std::abs(at.center().x() - view.rect().center().x()) <= 1);
    QVERIFY(std::abs(at.center().y() - view.rect().center().y()) < 60);  // the spinner below it
    const qreal dpr = view.devicePixelRatioF();
    const QImage shot = view.grab().toImage();
    // The grab is in device pixels, so logo and origin are scaled too: at a ratio of 2 the logo is
    // rendered 600 high.
    const QImage logo = SplashLogo::render(int(300 * dpr));
    const QPoint origin = at.topLeft() * dpr;
    int opaque = 0;
    for (int y = 0; y < logo.height(); ++y)
      for (int x = 0; x < logo.width(); ++x) {
        const QRgb p = logo.pixel(x, y);
        if (qAlpha(p) != 255) continue;  // over the page's colour
        ++opaque;
        // Exact equality: a second scaling or an offset of one pixel would show here.
        QCOMPARE(shot.pixel(origin + QPoint(x, y)), p);
      }
    // Guards against a loop that skipped nearly everything: at 300 by 300, more than 45000 pixels
    // must have been compared.
    QVERIFY(opaque > logo.width() * logo.height() / 2);
  }

  void aThemeSwitchRepaintsThePageInTheThemesColour_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light to dark") << true;
    QTest::newRow("dark to light") << false;
  }
  void aThemeSwitchRepaintsThePageInTheThemesColour() {
    QFETCH(bool, dark);
    testing::IsolatedStore store;
    // Starts from the opposite theme, so the later call is a real change on a page already shown.
    themeService()->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    SplashView view;
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const AppTheme& theme = dark ? AppThemes::darkTheme() : AppThemes::lightTheme();
    // Compares addresses: the current theme must be that very object.
    QCOMPARE(&appTheme(), &theme);
    const QImage shot = view.grab().toImage();
    // Two opposite corners, clear of the centred logo, show that the whole page was repainted.
    QCOMPARE(shot.pixelColor(4, 4).rgb(), theme.pageBackground.rgb());
    QCOMPARE(shot.pixelColor(shot.width() - 5, shot.height() - 5).rgb(), theme.pageBackground.rgb());
  }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
