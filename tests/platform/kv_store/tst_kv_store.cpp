// The store file: atomic rewrite after each change (and none for a value it holds already), a
// damaged file moved aside, failed saves reported, and what an interrupted save left behind
// cleared away.
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

  // Writing the value the store holds saves nothing (a save flushes to the disk, at every start);
  // a new value, or the same one again after a failed save, is saved.
  void theSameValueIsNotSavedAgain() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    const QString path = folder + "/store.json";
    kv::KvStore s;
    QVERIFY(s.open(path).isEmpty());
    QVERIFY(s.write("mode", 0));
    QVERIFY(QFile::remove(path));
    QVERIFY(s.write("mode", 0));
    QVERIFY(!QFile::exists(path));
    QVERIFY(s.write("mode", 2));
    QVERIFY(QFile::exists(path));
    // After a failed save the same value is saved again: the file may lack it.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!s.write("other", 1));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(s.write("other", 1));
    kv::KvStore again;
    QVERIFY(again.open(path).isEmpty());
    QCOMPARE(again.read("mode").toInt(), 2);
    QCOMPARE(again.read("other").toInt(), 1);
  }

  void onlyTheUserCanReadTheStore() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    const QString path = folder + "/store.json";
    QVERIFY(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    {
      QFile old(path);  // left readable by all by an earlier build
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("{}");
    }
    QFile::setPermissions(path, QFileDevice::Permissions(0x6644));
    // Owner bits, then what group and others may do.
    auto mode = [](const QString& p) { return int(QFile::permissions(p)) & 0x7077; };
    kv::KvStore s;
    QVERIFY(s.open(path).isEmpty());
    QCOMPARE(mode(path), 0x6000);
    QCOMPARE(mode(folder), 0x7000);
    QVERIFY(s.write("a", 1));  // the file a save puts in its place as well
    QCOMPARE(mode(path), 0x6000);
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

  // Whatever is in the way of reading, the file is put aside (kept), the reason stays available
  // to every later caller, and the fresh store is saved in its place.
  void unreadableStoreIsMovedAsideAndExplained_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("folder") << "folder";
    QTest::newRow("dangling link") << "link";
  }
  void unreadableStoreIsMovedAsideAndExplained() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("store.json");
    if (kind == "truncated") {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("{\"user_data\":\"ab12\",\"theme_mo");
    } else if (kind == "folder") {
      QVERIFY(QDir().mkpath(path + "/inner"));
    } else {
      QVERIFY(QFile::link(dir.filePath("gone.json"), path));
    }
    kv::KvStore s;
    const QString error = s.open(path);
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains("moved aside"), qPrintable(error));
    QCOMPARE(s.open(path), QString());  // the same file again: nothing new to say...
    QCOMPARE(s.openError(), error);     // ...but the reason is kept
    QVERIFY(s.write("x", 1));
    QCOMPARE(QDir(dir.path()).entryList({"store.json.corrupt-*"}, QDir::AllEntries | QDir::System).size(), 1);
    kv::KvStore again;
    QCOMPARE(again.open(path), QString());
    QCOMPARE(again.read("x").toInt(), 1);
  }

  void failingSaveIsReportedOncePerRunOfFailures() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    const QString path = folder + "/store.json";
    kv::KvStore s;
    QVERIFY(s.open(path).isEmpty());
    QStringList reports;
    s.setSaveFailedHandler([&](const QString& reason) { reports << reason; });
    QVERIFY(s.write("a", 1));
    QVERIFY(QDir(folder).removeRecursively());  // the data folder went away under the running client
    QVERIFY(!s.write("b", 2));
    QVERIFY(!s.write("c", 3));
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().contains("store.json"));
    QVERIFY(s.lastSaveFailed());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(s.write("d", 4));  // nothing was lost in memory: everything reaches the file now
    kv::KvStore again;
    again.open(path);
    QCOMPARE(again.read("b").toInt(), 2);
    QCOMPARE(again.read("d").toInt(), 4);
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!s.write("f", 6));
    QCOMPARE(reports.size(), 2);
  }

  void openingClearsTemporariesOfInterruptedSaves() {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.json");
    const QStringList leftovers{"store.json.tmp-0badf00d", "store.json.Ab12Cd"};
    const QStringList kept{"store.json.corrupt-20260101000000000", "store.json.bak", "other.json.Ab12Cd"};
    for (const QString& name : leftovers + kept) {
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("{\"half\":");
    }
    kv::KvStore s;
    QVERIFY(s.open(path).isEmpty());
    QVERIFY(s.write("k", "v"));
    QStringList now = QDir(dir.path()).entryList(QDir::Files);
    now.sort();
    QStringList expected = kept + QStringList{"store.json"};
    expected.sort();
    QCOMPARE(now, expected);
  }
};

QTEST_MAIN(TestKvStore)
#include "tst_kv_store.moc"
