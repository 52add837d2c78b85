// The operating system's light or dark preference: the settings portal's reading and its live
// changes, on a private session bus with a stand-in portal.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "platform/plugins/brightness/platform_brightness.h"
#include "platform/plugins/brightness/portal_color_scheme.h"
#include "tests/support/test_support.h"
#include "tests/support/time_scale.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Puts the value inside the given number of D-Bus variants: 0 returns it unchanged, and 2 gives a
// variant within a variant.
QVariant wrapped(const QVariant& v, int times) {
  QVariant out = v;
  for (int i = 0; i < times; ++i) out = QVariant::fromValue(QDBusVariant(out));
  return out;
}

// Answers Read like the desktop portal: the reading wrapped once more, or an error when the
// setting is unknown.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  // An empty, unconnected handle until publishPortal sets it. Read needs it to send its error
  // reply by hand.
  QDBusConnection bus{QString()};
  QVariant reading;  // invalid: the portal does not know the setting
  // Lets a test tell whether the portal was asked at all, not just what came out of it.
  int reads = 0;

 public slots:
  QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
    ++reads;
    if (!reading.isValid() || group != "org.freedesktop.appearance" || key != "color-scheme") {
      // Marking the reply as delayed makes Qt ignore the value returned below, so the error is the
      // one answer the caller gets.
      message.setDelayedReply(true);
      bus.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
      return {};
    }
    // Adds the outer layer: a reading that is already wrapped once reaches the caller wrapped
    // twice.
    return QDBusVariant(reading);
  }
};
}  // namespace

class TestSystemColorScheme : public QObject {
  Q_OBJECT
  FakePortal* portal_ = nullptr;
  QDBusConnection portalBus_{QString()};

  bool haveBus() const { return QDBusConnection::sessionBus().isConnected(); }

  void publishPortal(const QVariant& reading) {
    // A named connection of its own, apart from the one the scheme uses, so the two sides do not
    // share a handle.
    portalBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    QVERIFY(portalBus_.isConnected());
    // It has no parent, so cleanup has to delete it.
    portal_ = new FakePortal;
    portal_->bus = portalBus_;
    portal_->reading = reading;
    // The object goes up before the service name, so whoever sees the name finds something to
    // call.
    QVERIFY(portalBus_.registerObject(kPath, portal_, QDBusConnection::ExportAllSlots));
    QVERIFY(portalBus_.registerService(kService));
  }

  void sendChange(const QString& group, const QString& key, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "SettingChanged");
    // The signal carries group, key and a variant, so the value is wrapped; sent bare, it would
    // have another signature.
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    QVERIFY(portalBus_.send(signal));
  }

 private slots:
  void followsThePortalsChangesLive() {
    if (!haveBus()) QSKIP("no session bus (run under dbus-run-session)");
    // First in this program, and listening before the portal is there: nothing else has made a
    // D-Bus variant yet, which the signal's connection must not rely on.
    plugins::PortalColorScheme scheme(QDBusConnection::sessionBus());
    testing::runTask(scheme.start());
    publishPortal(wrapped(uint(2), 1));
    QSignalSpy changed(&scheme, &plugins::SystemColorScheme::changed);
    QVERIFY(!scheme.prefersDark());

    sendChange("org.freedesktop.appearance", "color-scheme", uint(1));
    QTRY_VERIFY(scheme.prefersDark());
    QCOMPARE(changed.size(), 1);
    // Other settings, unreadable values and a repeat of the same reading change nothing.
    sendChange("org.freedesktop.appearance", "accent-color", uint(2));
    sendChange("org.gnome.desktop.interface", "color-scheme", uint(2));
    sendChange("org.freedesktop.appearance", "color-scheme", QString("light"));
    sendChange("org.freedesktop.appearance", "color-scheme", uint(1));
    // Messages from one connection arrive in order. Once this change to light is seen, the four
    // before it have been handled, so a count of 2 proves that they raised nothing.
    sendChange("org.freedesktop.appearance", "color-scheme", uint(0));
    QTRY_VERIFY(!scheme.prefersDark());
    QCOMPARE(changed.size(), 2);
  }

  void readingMeansDarkOnlyForPreferDark_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");  // 1 dark, 0 light, -1 not a reading
    QTest::newRow("prefer dark") << QVariant(uint(1)) << 1;
    QTest::newRow("prefer light") << QVariant(uint(2)) << 0;
    QTest::newRow("no preference") << QVariant(uint(0)) << 0;
    QTest::newRow("dark, wrapped once") << wrapped(uint(1), 1) << 1;
    QTest::newRow("dark, wrapped twice (Read)") << wrapped(uint(1), 2) << 1;
    QTest::newRow("signed integer") << QVariant(int(1)) << 1;
    // The readings known here are 0, 1 and 2. Another number is no reading at all, which is
    // different from light.
    QTest::newRow("unknown scheme") << QVariant(uint(3)) << -1;
    QTest::newRow("negative") << QVariant(int(-1)) << -1;
    // Text "1" and the boolean true would both convert to the number 1, so the type has to be
    // checked and not just the converted value.
    QTest::newRow("text") << QVariant(QString("1")) << -1;
    QTest::newRow("boolean") << QVariant(true) << -1;
    QTest::newRow("nothing") << QVariant() << -1;
    QTest::newRow("empty wrapper") << wrapped(QVariant(), 1) << -1;
  }
  void readingMeansDarkOnlyForPreferDark() {
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    const auto dark = plugins::portalPrefersDark(value);
    // Folds the optional into one number for the table: dark is 1, light is 0 and no reading is
    // -1.
    QCOMPARE(dark.has_value() ? int(*dark) : -1, expected);
  }

  // Runs after every test and data row, including those that never published a portal, hence the
  // null check. The name goes first, then the object, and the portal is deleted once the bus can
  // no longer reach it. Closing the named connection lets the next publishPortal open a fresh one.
  void cleanup() {
    if (portal_) {
      portalBus_.unregisterService(kService);
      portalBus_.unregisterObject(kPath);
      delete portal_;
      portal_ = nullptr;
      QDBusConnection::disconnectFromBus("fake-portal");
      portalBus_ = QDBusConnection(QString());
    }
  }

  void firstReadingComesFromThePortal_data() {
    QTest::addColumn<QVariant>("reading");
    QTest::addColumn<bool>("dark");
    QTest::newRow("prefer dark") << wrapped(uint(1), 1) << true;
    QTest::newRow("prefer light") << wrapped(uint(2), 1) << false;
    QTest::newRow("no preference") << wrapped(uint(0), 1) << false;
    // The invalid variant makes the portal answer with an error, which must count as light and not
    // fail the start.
    QTest::newRow("setting unknown to the portal") << QVariant() << false;
    QTest::newRow("a reading of the wrong type") << wrapped(QString("dark"), 1) << false;
  }
  void firstReadingComesFromThePortal() {
    if (!haveBus()) QSKIP("no session bus (run under dbus-run-session)");
    QFETCH(QVariant, reading);
    QFETCH(bool, dark);
    publishPortal(reading);
    plugins::PortalColorScheme scheme(QDBusConnection::sessionBus());
    testing::runTask(scheme.start());
    // Starting asks the portal exactly once.
    QCOMPARE(portal_->reads, 1);
    QCOMPARE(scheme.prefersDark(), dark);
  }

  void noPortalOnTheBusIsLight() {
    if (!haveBus()) QSKIP("no session bus (run under dbus-run-session)");
    plugins::PortalColorScheme scheme(QDBusConnection::sessionBus());
    QElapsedTimer timer;
    timer.start();
    testing::runTask(scheme.start());
    QVERIFY(!scheme.prefersDark());
    // Not D-Bus's own 25 s for a reply that does not come.
    QVERIFY(timer.elapsed() < testing::scaledMs(plugins::PortalColorScheme::kReadTimeoutMs * 3, 20000));
  }

  void settingNamesTheSystemsPreference_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << "dark" << true;
    // The capital letter shows that case does not matter in the setting.
    QTest::newRow("light, over a dark portal") << "Light" << false;
  }
  void settingNamesTheSystemsPreference() {
    QFETCH(QString, setting);
    QFETCH(bool, dark);
    // The portal says dark, so a light result can only come from the setting. Without a bus the
    // test still runs, just without that contrast.
    if (haveBus()) publishPortal(wrapped(uint(1), 1));
    qputenv("VARNEL_SYSTEM_THEME", setting.toUtf8());
    auto scheme = plugins::createSystemColorScheme();
    // The variable is removed before start, so it has to be read when the scheme is created. Doing
    // it before any check keeps it from leaking into later tests.
    qunsetenv("VARNEL_SYSTEM_THEME");
    testing::runTask(scheme->start());
    QCOMPARE(scheme->prefersDark(), dark);
    if (portal_) QCOMPARE(portal_->reads, 0);
  }

  void brightnessFollowsItsSourceAndASwap() {
    auto& brightness = plugins::PlatformBrightness::instance();
    // The raw pointer is kept to change the scheme after its ownership has moved to brightness; it
    // must not be used once another source is set.
    auto* first = new plugins::FixedColorScheme(false);
    brightness.setSource(std::unique_ptr<plugins::SystemColorScheme>(first));
    testing::runTask(brightness.startObserving());
    // Watching begins after the first reading, so only later changes are counted.
    QSignalSpy changed(&brightness, &plugins::PlatformBrightness::changed);
    first->setPrefersDark(true);
    QVERIFY(brightness.isDark());
    QCOMPARE(changed.size(), 1);
    // A new source that reads the same says nothing; one that differs says so once.
    brightness.setSource(std::make_unique<plugins::FixedColorScheme>(true));
    QCOMPARE(changed.size(), 1);
    brightness.setSource(std::make_unique<plugins::FixedColorScheme>(false));
    QCOMPARE(changed.size(), 2);
    QVERIFY(!brightness.isDark());
    // The instance lives as long as the program, so the test's source is taken out again.
    brightness.setSource(nullptr);
  }
};

QTEST_GUILESS_MAIN(TestSystemColorScheme)
#include "tst_system_color_scheme.moc"
