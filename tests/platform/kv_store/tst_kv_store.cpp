// The store file: atomic rewrite after each change, and a corrupt file moved aside.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/kv_store/kv_store.h"

class TestKvStore : public QObject {
  Q_OBJECT
 private slots:
  void valuesSurviveReopening() {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/store.json");
    kv::KvStore s;
    QVERIFY(s.open(path).isEmpty());
    s.write("a", 1);
    s.write("b", "text");
    s.remove("a");
    kv::KvStore again;
    QVERIFY(again.open(path).isEmpty());
    QVERIFY(!again.contains("a"));
    QCOMPARE(again.read("b").toString(), QString("text"));
  }

  void corruptFileIsMovedAsideAndAFreshStoreUsed_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not json") << QByteArray("{{{ nope");
    QTest::newRow("json array") << QByteArray("[1,2]");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
  }
  void corruptFileIsMovedAsideAndAFreshStoreUsed() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("store.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    kv::KvStore s;
    QVERIFY(!s.open(path).isEmpty());
    QVERIFY(!s.contains("x"));
    s.write("x", true);
    QCOMPARE(QDir(dir.path()).entryList({"store.json.corrupt-*"}).size(), 1);
    kv::KvStore again;
    QVERIFY(again.open(path).isEmpty());
    QVERIFY(again.read("x").toBool());
  }
};

QTEST_MAIN(TestKvStore)
#include "tst_kv_store.moc"
