// The session across runs: store cells, secrets out of the clear, bad stored content, the theme
// choice, the application log and the design module's copy of the session.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/store/secret_vault.h"
#include "app/data/local/user_provider.h"
#include "app/utils/common_toast.h"
#include "fenmark/app/data/local/local_store.h"
#include "platform/kv_store/kv_store.h"
#include "platform/plugins/brightness/platform_brightness.h"
#include "platform/reactive/deps.h"
#include "tests/support/test_support.h"

namespace {
// A credential store that answers after a short delay, like a real one over the session bus.
class SlowSecretStore : public secrets::MemorySecretStore {
 public:
  int reads = 0;
  QCoro::Task<secrets::ReadResult> read(QString key) override {
    ++reads;
    QTimer t;
    t.setSingleShot(true);
    t.start(20);
    co_await t;
    co_return co_await secrets::MemorySecretStore::read(key);
  }
  QCoro::Task<bool> write(QString key, QString value) override {
    QTimer t;
    t.setSingleShot(true);
    t.start(20);
    co_await t;
    co_return co_await secrets::MemorySecretStore::write(key, value);
  }
};

UserEntity sampleUser() {
  UserEntity u;
  u.uid = "uid-1";
  u.userId = "42";
  u.email = "ana@example.com";
  u.phoneNumber = QJsonValue(5551234);
  u.loggedIn = true;
  return u;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool logHas(LogLevel level, const QString& fragment) {
  for (const auto& r : AppLog::instance().records())
    if (r.level == level && r.message.contains(fragment)) return true;
  return false;
}
}  // namespace

class TestSession : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { initLogger(); }
  void init() { AppLog::instance().clear(); }

  void freshStoreIsAGuest() {
    testing::IsolatedStore store;
    UserProvider::loadUser();
    QVERIFY(!UserProvider::isLoggedIn());
    QCOMPARE(UserProvider::getRoute(), QString("/chat"));
    QCOMPARE(GeneralProvider::ipAddress(), QString());
    // Fixed at first use for the whole run.
    LocalStore::ipAddress()(QString("198.51.100.4"));
    QCOMPARE(GeneralProvider::ipAddress(), QString());
  }

  void signedInUserSurvivesARestartWithSecretsOutOfTheClear() {
    testing::IsolatedStore store;
    UserProvider::loadUser();
    UserProvider::onLogin(sampleUser(), AuthToken("auth-secret-123"), RefreshToken("refresh-secret-456"));
    QVERIFY(UserProvider::isLoggedIn());
    QCOMPARE(UserProvider::getRoute(), QString("/responsive-nav-bar"));
    store.restart();
    UserProvider::loadUser();
    QVERIFY(UserProvider::isLoggedIn());
    QCOMPARE(*UserProvider::user(), sampleUser());
    QCOMPARE(UserProvider::refreshToken().value_or(""), QString("refresh-secret-456"));
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("auth-secret-123"));
    const QByteArray file = fileBytes(store.storeFile());
    QVERIFY(file.contains("user_data"));
    QVERIFY(!file.contains("ana@example.com"));
    QVERIFY(!file.contains("auth-secret-123"));
    QVERIFY(!file.contains("refresh-secret-456"));
  }

  void withoutACredentialStoreTokensAreEncipheredInTheFile() {
    testing::IsolatedStore store;
    auto failing = std::make_shared<secrets::MemorySecretStore>();
    failing->failing = true;
    SecretVault::instance().setBackend(failing);
    testing::runTask(SecretVault::instance().load());
    UserProvider::loadUser();
    // The same text for both tokens: with a keystream per value their stored forms still differ.
    UserProvider::onLogin(sampleUser(), AuthToken("same-secret-123"), RefreshToken("same-secret-123"));
    testing::runTask(SecretVault::instance().flush());
    const QJsonObject file = QJsonDocument::fromJson(fileBytes(store.storeFile())).object();
    const QString auth = file.value("auth_token").toString();
    const QString refresh = file.value("refreshToken").toString();
    QVERIFY(auth.startsWith("enc2:"));
    QVERIFY(refresh.startsWith("enc2:"));
    QVERIFY(auth != refresh);
    QVERIFY(!auth.contains(AppEncryption_encrypt("same-secret-123")));
    // The user record, whose text an attacker can guess, gives away no token: its keystream
    // XORed onto a token's ciphertext is not the token.
    const QString userHex = file.value("user_data").toString();
    const QByteArray userPlain = UserProvider::user()->asString().toUtf8();
    const QByteArray userCipher = QByteArray::fromHex(userHex.toLatin1());
    const QByteArray tokenCipher = QByteArray::fromHex(auth.mid(5).toLatin1()).mid(16);
    QByteArray guess(tokenCipher.size(), 0);
    for (int i = 0; i < tokenCipher.size(); ++i) guess[i] = char(tokenCipher[i] ^ userCipher[i] ^ userPlain[i]);
    QVERIFY(guess != QByteArray("same-secret-123"));
    store.restart();
    UserProvider::loadUser();
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("same-secret-123"));
    QCOMPARE(LocalStore::refreshToken()().value_or(""), QString("same-secret-123"));
  }

  void tokensWrittenByAnEarlierBuildStillOpen_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("fixed-IV form") << QString("enc1:") + AppEncryption_encrypt("old-token-9");
    QTest::newRow("in the clear") << QString("old-token-9");
  }
  void tokensWrittenByAnEarlierBuildStillOpen() {
    QFETCH(QString, stored);
    testing::IsolatedStore store;
    auto failing = std::make_shared<secrets::MemorySecretStore>();
    failing->failing = true;
    kv::KvStore::shared().write("auth_token", stored);
    kv::KvStore::shared().write("user_data", AppEncryption_encrypt(sampleUser().asString()));
    SecretVault::instance().setBackend(failing);
    store.restart();
    UserProvider::loadUser();
    QVERIFY(UserProvider::isLoggedIn());
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("old-token-9"));
    // Rewritten in the current form on the way.
    QVERIFY(kv::KvStore::shared().read("auth_token").toString().startsWith("enc2:"));
  }

  void storeThatCouldNotBeReadIsReportedToEveryOpener() {
    testing::IsolatedStore store;
    kv::KvStore::shared().close();
    QFile f(store.storeFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"user_data\":\"0a1b");  // cut off in the middle of a save
    f.close();
    // The design module opens the shared store first; the host's start-up still learns of it.
    const QString first = testing::runTaskValue(_Store::init());
    const QString second = testing::runTaskValue(_Store::init());
    QVERIFY(!first.isEmpty());
    QCOMPARE(second, first);
    UserProvider::loadUser();
    QVERIFY(!UserProvider::isLoggedIn());
  }

  void failingSaveIsLoggedAndToldOnce() {
    testing::IsolatedStore store;
    QStringList toasts;
    MyToast::setSink([&](const QString& message, int kind) {
      QCOMPARE(kind, 2);
      toasts << message;
    });
    QVERIFY(QDir(store.dir()).removeRecursively());  // nowhere to save to any more
    LocalStore::themeMode()(2);
    LocalStore::ipAddress()(QString("198.51.100.9"));
    MyToast::setSink(nullptr);
    QCOMPARE(toasts.size(), 1);
    QVERIFY(logHas(LogLevel::error, "could not be saved"));
    QVERIFY(QDir().mkpath(store.dir()));
  }

  void openingTheStoreAgainKeepsWhatWasJustWritten() {
    // The design module opens the shared store again after a sign-in, while the host's token
    // write may still be on its way to a slow credential store.
    testing::IsolatedStore store;
    auto slow = std::make_shared<SlowSecretStore>();
    SecretVault::instance().setBackend(slow);
    bool firstDone = false, secondDone = false;
    auto open = [](bool* done) -> QCoro::Task<> {
      co_await _Store::init();
      *done = true;
    };
    auto a = open(&firstDone);
    auto b = open(&secondDone);  // while the first load runs: waits for it
    QTRY_VERIFY(firstDone && secondDone);
    LocalStore::authToken()(QString("fresh-token"));
    auto c = open(&firstDone);
    QCOMPARE(SecretVault::instance().read("auth_token").value_or(""), QString("fresh-token"));
    QCOMPARE(slow->reads, 3);  // one load of the three secret keys
    testing::runTask(SecretVault::instance().flush());
  }

  void signOutForgetsTheSessionAndItsTokens() {
    testing::IsolatedStore store;
    UserProvider::loadUser();
    UserProvider::onLogin(sampleUser(), AuthToken("a"), RefreshToken("r"));
    UserProvider::onLogout();
    QVERIFY(!UserProvider::isLoggedIn());
    QVERIFY(!UserProvider::user());
    store.restart();
    UserProvider::loadUser();
    QVERIFY(!UserProvider::isLoggedIn());
    QVERIFY(!LocalStore::user()());
    QVERIFY(!LocalStore::authToken()());
    QVERIFY(!LocalStore::refreshToken()());
  }

  void renewedTokenIsServedAtOnce() {
    testing::IsolatedStore store;
    UserProvider::loadUser();
    UserProvider::onLogin(sampleUser(), AuthToken("old"), RefreshToken("r"));
    UserProvider::setAuthToken(QString("new"));
    UserProvider::setAuthToken(std::nullopt);
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("new"));
  }

  void unreadableStoredUserLeavesAGuest_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("not hex") << QString("not-hex!");
    QTest::newRow("not json") << AppEncryption_encrypt("this is not json");
    QTest::newRow("wrong type") << AppEncryption_encrypt(R"({"uid": 12})");
  }
  void unreadableStoredUserLeavesAGuest() {
    QFETCH(QString, stored);
    testing::IsolatedStore store;
    LocalStore::user()(stored);
    store.restart();
    UserProvider::loadUser();
    QVERIFY(!UserProvider::isLoggedIn());
    QVERIFY(logHas(LogLevel::error, "Stored user could not be restored"));
  }

  void themeChoiceIsStoredAndSystemModeFollowsTheSystem() {
    testing::IsolatedStore store;
    auto& brightness = plugins::PlatformBrightness::instance();
    auto* system = new plugins::FixedColorScheme(true);
    brightness.setSource(std::unique_ptr<plugins::SystemColorScheme>(system));
    ThemeService service;
    testing::runTaskValue(service.init());
    QSignalSpy applied(&service, &ThemeService::themeApplied);
    QCOMPARE(service.themeMode.value(), AppThemeMode::system);
    QVERIFY(service.isDarkMode().value());
    system->setPrefersDark(false);
    QVERIFY(!service.isDarkMode().value());
    QCOMPARE(applied.size(), 1);
    service.setThemeMode(AppThemeMode::light);
    system->setPrefersDark(true);
    QVERIFY(!service.isDarkMode().value());
    QCOMPARE(applied.size(), 2);  // the system's change is not applied over a chosen theme
    service.setThemeMode(AppThemeMode::dark);
    QCOMPARE(LocalStore::themeMode()().value_or(-1), 2);
    store.restart();
    system->setPrefersDark(false);
    ThemeService next;
    testing::runTaskValue(next.init());
    QCOMPARE(next.appliedTheme(), AppThemeMode::dark);
    next.setThemeMode(AppThemeMode::system);
    QVERIFY(!next.isDarkMode().value());
    system->setPrefersDark(true);
    QVERIFY(next.isDarkMode().value());
    brightness.setSource(nullptr);
  }

  void logKeepsTheLastThousandRecords() {
    for (int i = 0; i < 1001; ++i) logD(QString("record %1").arg(i));
    auto records = AppLog::instance().records();
    QCOMPARE(records.size(), 1000);
    QCOMPARE(records.first().message, QString("record 1"));
    QVERIFY(records.last().time.isValid());
  }

  void designModuleReadsTheSharedCells() {
    testing::IsolatedStore store;
    UserProvider::loadUser();
    fenmark::UserProvider::loadUser();
    QVERIFY(!fenmark::UserProvider::user());
    UserProvider::onLogin(sampleUser(), AuthToken("tok"), RefreshToken("r"));
    fenmark::UserProvider::loadUser();
    QCOMPARE(fenmark::UserProvider::user()->uid.value_or(""), QString("uid-1"));
    QCOMPARE(fenmark::UserProvider::authToken().value_or(""), QString("tok"));
    fenmark::UserProvider::onLogout();
    store.restart();
    UserProvider::loadUser();
    QVERIFY(!UserProvider::isLoggedIn());
  }

 private:
  static QString AppEncryption_encrypt(const QString& s);
};

#include "app/data/config/app_encryption.h"
QString TestSession::AppEncryption_encrypt(const QString& s) { return AppEncryption::encrypt(s); }

QTEST_MAIN(TestSession)
#include "tst_session.moc"
