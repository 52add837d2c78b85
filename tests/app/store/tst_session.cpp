// The session across runs: store cells, secrets out of the clear, bad stored content, the theme
// choice, the application log and the design module's copy of the session.
#include <dlfcn.h>
#include <elf.h>
#include <openssl/evp.h>

#include <QDir>
#include <algorithm>
#include <cstring>
#include <vector>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/data/config/app_encryption.h"
#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/store/secret_vault.h"
#include "app/data/local/user_provider.h"
#include "app/utils/common_toast.h"
#include "build_settings.h"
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
    QVERIFY(auth.startsWith("enc3:"));
    QVERIFY(refresh.startsWith("enc3:"));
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
    QTest::newRow("nonce form") << QString("enc2:") + AppEncryption::encryptWithNonce("old-token-9");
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
    // Rewritten in the current form on the way, and the user record sealed too.
    testing::runTask(SecretVault::instance().flush());
    QVERIFY(kv::KvStore::shared().read("auth_token").toString().startsWith("enc3:"));
    QVERIFY(kv::KvStore::shared().read("user_data").toString().startsWith("enc3:"));
    QCOMPARE(fileBytes(store.storeFile()).count("old-token-9"), 0);
  }

  // What an attacker with the store file and the program tries: every 16-byte string of the
  // program (libapp.so) as an AES-128 key, in counter mode with the value's own nonce or with any 16-byte
  // string of the program as its initial block, against the known plain texts.
  void noStringOfTheProgramOpensTheStoreFile() {
    testing::IsolatedStore store;
    auto failing = std::make_shared<secrets::MemorySecretStore>();
    failing->failing = true;
    SecretVault::instance().setBackend(failing);
    testing::runTask(SecretVault::instance().load());
    UserProvider::loadUser();
    UserProvider::onLogin(sampleUser(), AuthToken("access-secret-0123456789"),
                          RefreshToken("refresh-secret-0123456789"));
    testing::runTask(SecretVault::instance().flush());
    const QJsonObject file = QJsonDocument::fromJson(fileBytes(store.storeFile())).object();
    const QList<QPair<QString, QByteArray>> known{{"auth_token", "access-secret-0123456789"},
                                                  {"refreshToken", "refresh-secret-0123456789"},
                                                  {"user_data", UserProvider::user()->asString().toUtf8()}};
    for (const auto& [key, plain] : known) QVERIFY2(file.value(key).isString(), qPrintable(key));

    Dl_info info{};
    QVERIFY(dladdr(reinterpret_cast<void*>(&_Store::filePath), &info) && info.dli_fname);
    const QByteArray program = fileBytes(QString::fromLocal8Bit(info.dli_fname));
    QVERIFY(program.size() > 1'000'000);
    // Every 16 bytes of printable text, as the program's settings are: their offsets, and their
    // first 8 bytes sorted for look-ups.
    // The sections the program loads: all a shipped (stripped) copy has; the debug information
    // of this build is left out.
    const auto* bytes = reinterpret_cast<const uchar*>(program.constData());
    QVERIFY(program.size() > qsizetype(sizeof(Elf64_Ehdr)) && program.startsWith(ELFMAG));
    Elf64_Ehdr header;
    std::memcpy(&header, bytes, sizeof header);
    std::vector<qsizetype> candidates;
    for (int section = 0; section < header.e_shnum; ++section) {
      Elf64_Shdr sh;
      const qsizetype at = qsizetype(header.e_shoff) + section * qsizetype(sizeof sh);
      QVERIFY(at + qsizetype(sizeof sh) <= program.size());
      std::memcpy(&sh, bytes + at, sizeof sh);
      if (!(sh.sh_flags & SHF_ALLOC) || sh.sh_type == SHT_NOBITS) continue;
      QVERIFY(qsizetype(sh.sh_offset + sh.sh_size) <= program.size());
      int run = 0;
      for (qsizetype i = qsizetype(sh.sh_offset); i < qsizetype(sh.sh_offset + sh.sh_size); ++i) {
        run = (bytes[i] >= 0x20 && bytes[i] < 0x7f) ? run + 1 : 0;
        if (run >= 16) candidates.push_back(i - 15);
      }
    }
    auto prefix = [](const uchar* p) {
      quint64 v;
      std::memcpy(&v, p, 8);
      return v;
    };
    std::vector<quint64> prefixes;
    prefixes.reserve(candidates.size());
    for (qsizetype at : candidates) prefixes.push_back(prefix(bytes + at));
    std::sort(prefixes.begin(), prefixes.end());
    const QByteArray programKey(build_settings::kAesKey);
    QVERIFY(std::binary_search(prefixes.begin(), prefixes.end(),
                               prefix(reinterpret_cast<const uchar*>(programKey.constData()))));  // a real search

    // Per value: its first block (a nonce, or the first ciphertext block) and the keystream the
    // known plain text gives under either reading.
    // Two controls, the way earlier builds kept a token and the user record, show that the
    // search finds what such a key guards.
    QList<QPair<QString, QByteArray>> values;
    for (const auto& [key, plain] : known) values.append({file.value(key).toString(), plain});
    values.append(
        {"enc2:" + AppEncryption::encryptWithNonce("control-secret-0123456789"), "control-secret-0123456789"});
    values.append(
        {AppEncryption::encrypt(UserProvider::user()->asString()), UserProvider::user()->asString().toUtf8()});
    QByteArray nonces, fixedIvStreams, nonceStreams;
    for (const auto& [stored, plain] : values) {
      QString text = stored;
      const qsizetype colon = text.indexOf(':');
      if (colon >= 0 && colon < 6) text = text.mid(colon + 1);
      const QByteArray cipher = QByteArray::fromHex(text.toLatin1());
      QVERIFY(cipher.size() >= 32);
      nonces += cipher.left(16);
      for (int i = 0; i < 16; ++i) {
        fixedIvStreams += char(cipher[i] ^ plain[i]);
        nonceStreams += char(cipher[16 + i] ^ plain[i]);
      }
    }
    const int n = int(nonces.size());
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> enc(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free),
        dec(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QVERIFY(EVP_EncryptInit_ex(enc.get(), EVP_aes_128_ecb(), nullptr, nullptr, nullptr) == 1);
    QVERIFY(EVP_DecryptInit_ex(dec.get(), EVP_aes_128_ecb(), nullptr, nullptr, nullptr) == 1);
    EVP_CIPHER_CTX_set_padding(enc.get(), 0);
    EVP_CIPHER_CTX_set_padding(dec.get(), 0);
    std::vector<uchar> out(n);
    int len = 0;
    std::vector<int> recovered(values.size(), 0);
    for (qsizetype at : candidates) {
      const uchar* k = bytes + at;
      // The value's own nonce as the counter block: the keystream it gives.
      EVP_EncryptInit_ex(enc.get(), nullptr, nullptr, k, nullptr);
      EVP_EncryptUpdate(enc.get(), out.data(), &len, reinterpret_cast<const uchar*>(nonces.constData()), n);
      for (int v = 0; v < n; v += 16)
        if (std::memcmp(out.data() + v, nonceStreams.constData() + v, 16) == 0) ++recovered[v / 16];
      // A fixed counter block: the one the keystream needs, looked for among the program's strings.
      EVP_DecryptInit_ex(dec.get(), nullptr, nullptr, k, nullptr);
      EVP_DecryptUpdate(dec.get(), out.data(), &len, reinterpret_cast<const uchar*>(fixedIvStreams.constData()), n);
      for (int v = 0; v < n; v += 16)
        if (std::binary_search(prefixes.begin(), prefixes.end(), prefix(out.data() + v))) ++recovered[v / 16];
    }
    for (int v = 0; v < int(known.size()); ++v) QVERIFY2(recovered[v] == 0, qPrintable(known[v].first));
    QVERIFY(recovered[known.size()] > 0);
    QVERIFY(recovered[known.size() + 1] > 0);
    // The key that does guard them is this folder's own, readable by this user alone.
    QCOMPARE(int(QFile::permissions(SecretVault::keyFile())) & 0x7077, 0x6000);
    const QByteArray folderKey = fileBytes(SecretVault::keyFile());
    QVERIFY(!program.contains(folderKey));
    testing::IsolatedStore other;
    QVERIFY(!SecretVault::seal("x").isEmpty());
    QVERIFY(fileBytes(SecretVault::keyFile()) != folderKey);
  }

  // With a credential store that works, neither token stays in the file, also those an earlier
  // build or a failed write left there.
  void withACredentialStoreTheTokensLeaveTheFile_data() {
    QTest::addColumn<QString>("left");  // what the file holds before the start
    QTest::newRow("fresh sign-in") << QString();
    QTest::newRow("earlier build") << QString("earlier");
    QTest::newRow("a failed write") << QString("sealed");
  }
  void withACredentialStoreTheTokensLeaveTheFile() {
    QFETCH(QString, left);
    testing::IsolatedStore store;
    auto keyring = std::make_shared<secrets::MemorySecretStore>();
    if (left == "earlier") {
      kv::KvStore::shared().write("auth_token", QString("enc1:") + AppEncryption_encrypt("old-auth"));
      kv::KvStore::shared().write("refreshToken", QString("enc2:") + AppEncryption::encryptWithNonce("old-refresh"));
    } else if (left == "sealed") {
      kv::KvStore::shared().write("auth_token", SecretVault::seal("old-auth"));
      kv::KvStore::shared().write("refreshToken", SecretVault::seal("old-refresh"));
    }
    if (!left.isEmpty()) keyring->entries.insert("auth_token", "older-auth");  // what the store took before
    SecretVault::instance().setBackend(keyring);
    store.restart();
    if (left.isEmpty()) {
      UserProvider::loadUser();
      UserProvider::onLogin(sampleUser(), AuthToken("old-auth"), RefreshToken("old-refresh"));
      testing::runTask(SecretVault::instance().flush());
    }
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("old-auth"));
    QCOMPARE(LocalStore::refreshToken()().value_or(""), QString("old-refresh"));
    QCOMPARE(keyring->entries.value("auth_token"), QString("old-auth"));
    QCOMPARE(keyring->entries.value("refreshToken"), QString("old-refresh"));
    const QJsonObject file = QJsonDocument::fromJson(fileBytes(store.storeFile())).object();
    QVERIFY(!file.contains("auth_token"));
    QVERIFY(!file.contains("refreshToken"));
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
