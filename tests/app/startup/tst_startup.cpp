// Start-up as a user meets it: the window options, one running instance, and bad stored content.
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_startup.h"
#include "app/start_the_app.h"
#include "platform/engine/widget_host.h"
#include "platform/plugins/firebase_core/firebase_core.h"
#include "platform/plugins/single_instance/single_instance.h"
#include "platform/plugins/window_manager/window_manager.h"
#include "tests/support/test_support.h"
#include "tests/support/time_scale.h"

namespace {
QString uniquePipe() { return "varnel_test_" + QUuid::createUuid().toString(QUuid::Id128).left(12); }

// A running varnelapp with its own data folder and pipe name, offscreen.
struct App {
  QProcess process;
  QTemporaryDir data;
  QString pipe = uniquePipe();
  // Descriptor limit of the started process (0: inherited).
  rlim_t descriptorLimit = 0;
  // The environment to start from (the test's own when empty).
  QProcessEnvironment environment;
  void start(const QStringList& args = {}) {
    if (descriptorLimit) {
      const rlim_t limit = descriptorLimit;
      process.setChildProcessModifier([limit] {
        rlimit r{limit, limit};
        setrlimit(RLIMIT_NOFILE, &r);
      });
    }
    QProcessEnvironment env = environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VARNEL_DATA_DIR", data.path());
    env.insert("VARNEL_INSTANCE_NAME", pipe);
    env.insert("VARNEL_API_BASE_URL", "http://127.0.0.1:9/");
    env.insert("VARNEL_IP_ECHO_URL", "http://127.0.0.1:9/ip");
    if (environment.isEmpty() || !env.contains("VARNEL_SECRET_STORE")) env.insert("VARNEL_SECRET_STORE", "file");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(testing::binPath("varnelapp"), args);
  }
  bool waitForPipe() {
    for (int i = 0; i < 100; ++i) {
      QLocalSocket s;
      s.connectToServer(pipe);
      if (s.waitForConnected(50)) return true;
      QTest::qWait(50);
    }
    return false;
  }
  ~App() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(3000);
    }
  }
};
}  // namespace

class TestStartup : public QObject {
  Q_OBJECT
 private slots:
  void windowOptionsAreAppliedOnceTheWindowIsReady() {
    QWidget window;
    window.setWindowTitle("varnelapp");
    window.setGeometry(10, 10, 1280, 720);
    window.showMaximized();
    engine::WidgetHost host(&window, {});
    engine::setCurrentHost(&host);
    bool done = false;
    auto run = [](bool* d) -> QCoro::Task<> {
      co_await _setupDesktop();
      *d = true;
    };
    auto task = run(&done);
    QVERIFY(!done);  // waits for the window to be ready
    host.setRootView(new QWidget);
    QTRY_VERIFY(done);
    QVERIFY(!window.isMaximized());
    QCOMPARE(window.size(), QSize(1000, 600));
    QCOMPARE(window.minimumSize(), QSize(400, 600));
    QCOMPARE(window.windowTitle(), QString("Varnel"));
    QVERIFY(window.isVisible());
    engine::setCurrentHost(nullptr);
  }

  void localeDefaultsToEnUs() {
    testing::IsolatedStore store;
    LocaleProvider::loadCurrentLocale();
    QCOMPARE(LocaleProvider::currentLocale(), QString("en_US"));
  }

  void firebaseOptionsAreValidated() {
    plugins::FirebaseCore::reset();
    // Named values: g++ 12 destroys a braced temporary handed straight to a coroutine twice.
    plugins::FirebaseOptions empty;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testing::runTask(plugins::FirebaseCore::initializeApp(empty)));
    plugins::FirebaseOptions valid{"AIzaSyA", "1:12:web:ab", "12", "p", "", "", ""};
    testing::runTask(plugins::FirebaseCore::initializeApp(valid));
    QVERIFY(plugins::FirebaseCore::app().has_value());
  }

  void handOverDeliversOnlyJsonArrays() {
    const QString pipe = uniquePipe();
    plugins::SingleInstance first(pipe);
    QVERIFY(first.claim());
    QSignalSpy received(&first, &plugins::SingleInstance::argumentsReceived);
    plugins::SingleInstance second(pipe);
    QVERIFY(!second.claim());
    QVERIFY(second.sendToRunning({"--open", QString::fromUtf8("Grüße")}));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().toStringList(), (QStringList{"--open", QString::fromUtf8("Grüße")}));

    auto sendRaw = [&](const QByteArray& bytes) {
      QLocalSocket s;
      s.connectToServer(pipe);
      QVERIFY(s.waitForConnected(testing::scaledMs(1000)));
      s.write(bytes);
      s.waitForBytesWritten(1000);
      s.disconnectFromServer();
    };
    sendRaw(R"({"not":"an array"})");
    sendRaw("\xff\xfe garbled");
    sendRaw(QByteArray(plugins::SingleInstance::kMaxMessageBytes + 10, '['));
    QTest::qWait(200);
    QCOMPARE(received.count(), 1);
    sendRaw("[]");
    QTRY_COMPARE(received.count(), 2);
  }

  void idleAndSurplusConnectionsAreDropped() {
    const QString pipe = uniquePipe();
    plugins::SingleInstance first(pipe);
    QVERIFY(first.claim());
    first.setIdleTimeout(std::chrono::milliseconds(300));
    QSignalSpy received(&first, &plugins::SingleInstance::argumentsReceived);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < plugins::SingleInstance::kMaxLiveConnections * 3; ++i) {
      idle.push_back(std::make_unique<QLocalSocket>());
      idle.back()->connectToServer(pipe);
      QVERIFY(idle.back()->waitForConnected(testing::scaledMs(1000)));
    }
    QTRY_VERIFY(first.liveConnections() > 0);
    QVERIFY(first.liveConnections() <= plugins::SingleInstance::kMaxLiveConnections);
    // Still the one instance while they hang on.
    plugins::SingleInstance second(pipe);
    QVERIFY(!second.claim());
    // Every idle one is dropped after the idle time; then a hand-over goes through again.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(),
                                         [](const auto& s) { return s->state() == QLocalSocket::UnconnectedState; }),
                             testing::scaledMs(5000));
    QTRY_COMPARE(first.liveConnections(), 0);
    QVERIFY(second.sendToRunning({"again"}));
    QTRY_COMPARE(received.count(), 1);
  }

  void handOverArrivesPastIdleConnections() {
    const QString pipe = uniquePipe();
    plugins::SingleInstance first(pipe);
    QVERIFY(first.claim());
    first.setIdleTimeout(std::chrono::minutes(10));  // they would keep their places all along
    QSignalSpy received(&first, &plugins::SingleInstance::argumentsReceived);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < plugins::SingleInstance::kMaxLiveConnections; ++i) {
      idle.push_back(std::make_unique<QLocalSocket>());
      idle.back()->connectToServer(pipe);
      QVERIFY(idle.back()->waitForConnected(testing::scaledMs(1000)));
    }
    QTRY_COMPARE(first.liveConnections(), plugins::SingleInstance::kMaxLiveConnections);
    plugins::SingleInstance second(pipe);
    QVERIFY(!second.claim());
    QVERIFY(second.sendToRunning({"open", "this"}));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().toStringList(), (QStringList{"open", "this"}));
    QVERIFY(first.liveConnections() <= plugins::SingleInstance::kMaxLiveConnections);
  }

  void listenerThatWentDownIsRecreated() {
    const QString pipe = uniquePipe();
    plugins::SingleInstance first(pipe);
    QVERIFY(first.claim());
    first.server()->close();  // what accepting does when the process is out of descriptors
    QVERIFY(!first.isServing());
    QTRY_VERIFY_WITH_TIMEOUT(first.isServing(), testing::scaledMs(3000));
    plugins::SingleInstance second(pipe);
    QVERIFY(!second.claim());
  }

  void secondStartIsRefusedAfterManyIdleConnections() {
    App first;
    first.descriptorLimit = 256;
    first.start();
    QVERIFY(first.waitForPipe());
    // More idle connections than the running instance has descriptors.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 400; ++i) {
      idle.push_back(std::make_unique<QLocalSocket>());
      idle.back()->connectToServer(first.pipe);
      idle.back()->waitForConnected(200);
    }
    QTest::qWait(500);
    QCOMPARE(first.process.state(), QProcess::Running);
    App second;
    second.pipe = first.pipe;
    second.start({"hello"});
    QVERIFY(second.process.waitForFinished(testing::scaledMs(8000)));
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(first.process.state(), QProcess::Running);
  }

  void secondStartHandsOverAndExits() {
    App first;
    QElapsedTimer clock;
    clock.start();
    first.start();
    QVERIFY(first.waitForPipe());
    // The bound follows the machine: a loaded one starts the first instance slowly too, and a
    // second start (which hands over before the client's own start-up) takes no longer.
    const qint64 bound = std::max<qint64>(testing::scaledMs(3000), clock.elapsed() * 2);
    App second;
    second.pipe = first.pipe;
    clock.restart();
    second.start({"one", "two words"});
    QVERIFY(second.process.waitForFinished(int(bound) + 5000));
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    QVERIFY2(
        clock.elapsed() < bound,
        qPrintable(QString("the second start must end quickly: %1 ms, bound %2 ms").arg(clock.elapsed()).arg(bound)));
    QCOMPARE(first.process.state(), QProcess::Running);
  }

  // Without a session bus none is started for the client (the colour scheme and the secrets
  // then use their fallbacks), so nothing of it is left running after it quits.
  void withoutASessionBusNothingIsLeftRunning() {
    const QByteArray mark = "varnel-bus-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    // The bus libraries launch a bus only where there is an X display to announce it on.
    QProcess display;
    QString displayName;
    if (!QStandardPaths::findExecutable("Xvfb").isEmpty()) {
      display.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x200x24"});
      QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine() || display.state() == QProcess::NotRunning,
                               testing::scaledMs(10000));
      const QByteArray number = display.readLine().trimmed();
      if (!number.isEmpty()) displayName = ":" + QString::fromLatin1(number);
    }
    for (int run = 0; run < 2; ++run) {
      App app;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.remove("DBUS_SESSION_BUS_ADDRESS");
      env.remove("XDG_RUNTIME_DIR");
      env.insert("VARNEL_BUS_TEST_MARK", QString::fromLatin1(mark));
      env.insert("VARNEL_SECRET_STORE", "auto");
      if (!displayName.isEmpty()) env.insert("DISPLAY", displayName);
      app.environment = env;
      app.start();
      QVERIFY(app.waitForPipe());
      QTest::qWait(300);
      app.process.terminate();
      QVERIFY(app.process.waitForFinished(testing::scaledMs(5000)));
    }
    // Whatever the client started inherited its environment, and with it the mark.
    QStringList left;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
      QFile environ("/proc/" + pid + "/environ");
      if (pid.toInt() > 0 && environ.open(QIODevice::ReadOnly) && environ.readAll().contains(mark)) left << pid;
    }
    for (const QString& pid : left) ::kill(pid.toInt(), SIGTERM);  // no debris for the next run
    display.terminate();
    display.waitForFinished(3000);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
  }

  void badStoreContentNeverStopsTheClient() {
    App app;
    QFile f(QDir(app.data.path()).filePath("varnel_store.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{ this is not json");
    f.close();
    app.start();
    QVERIFY(app.waitForPipe());
    QTest::qWait(300);
    QCOMPARE(app.process.state(), QProcess::Running);
    QCOMPARE(QDir(app.data.path()).entryList({"varnel_store.json.corrupt-*"}).size(), 1);
  }

  // The idle client, its first frame painted, has mapped none of what only a later use needs: the
  // browser engine (the sign-in helper's), the speech, PDF and cipher modules and their libraries
  // (over https Qt's TLS would load libcrypto for itself), a GL driver.
  void theIdleClientMapsOnlyWhatItsFirstFrameNeeds() {
    App app;
    app.environment = QProcessEnvironment::systemEnvironment();
    app.environment.insert("VARNEL_REPORT_STARTUP", "1");
    app.start();
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += app.process.readAll()).contains("first frame after"), testing::scaledMs(15000));
    QVERIFY(app.waitForPipe());
    QTest::qWait(500);  // start-up's background steps
    QCOMPARE(app.process.state(), QProcess::Running);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.process.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libapp.so"));
    for (const char* lib : {"libQt6WebEngine", "libvarnel_speech", "libQt6TextToSpeech", "libQt6Multimedia",
                            "libpocketsphinx", "libsphinxbase", "libflite", "libvarnel_pdf", "libQt6Pdf",
                            "libvarnel_cipher", "libcrypto", "swrast_dri", "libgallium", "libLLVM"})
      QVERIFY2(!mapped.contains(lib), lib);
  }

  // The bundled fonts are set up after the splash's first frame, and the page after the splash
  // draws its text in them: the process maps a font file of the library's font folder.
  void thePageAfterTheSplashDrawsInTheBundledFonts() {
    App app;
    app.start();
    QVERIFY(app.waitForPipe());
    const QString fonts = QFileInfo(testing::binPath("varnelapp")).canonicalPath() + "/data/fonts/";
    auto mapsAFontFile = [&app, &fonts] {
      QFile maps(QStringLiteral("/proc/%1/maps").arg(app.process.processId()));
      return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(fonts.toLocal8Bit());
    };
    QTRY_VERIFY_WITH_TIMEOUT(mapsAFontFile(), testing::scaledMs(15000));
    QCOMPARE(app.process.state(), QProcess::Running);
  }

  void missingLibraryEndsWithExitCodeOne() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(testing::binPath("varnelapp"), dir.filePath("varnelapp")));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // Started from the real build folder: the library must be looked for next to the program only.
    p.setWorkingDirectory(QFileInfo(testing::binPath("varnelapp")).absolutePath());
    p.start(dir.filePath("varnelapp"));
    QVERIFY(p.waitForFinished(testing::scaledMs(5000)));
    QCOMPARE(p.exitCode(), 1);
  }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
