// The system credential store through QtKeychain, with a secret service of the test's own.
#include <QTest>

#include "platform/secrets/secret_store.h"
#include "tests/support/test_support.h"

using testing::runTaskValue;

// Takes one entry through write, read, remove and a second read, awaiting each step before the
// next.
class TestKeychain : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // QSKIP in initTestCase() skips the whole class, so a machine without a session bus reports a
    // skip, not a failure.
    if (!secrets::KeychainSecretStore::reachable()) QSKIP("no session bus");
  }

  void writesReadsAndRemoves() {
    secrets::KeychainSecretStore store("varnel_desktop_test");
    QVERIFY(runTaskValue(store.write("auth_token", "tok-123")));
    auto r = runTaskValue(store.read("auth_token"));
    QVERIFY(r.ok);
    QCOMPARE(r.value.value_or(""), QString("tok-123"));
    QVERIFY(runTaskValue(store.remove("auth_token")));
    auto gone = runTaskValue(store.read("auth_token"));
    // A removed key has to read back as no value at all, which differs from an empty string.
    QVERIFY(!gone.value.has_value());
  }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
