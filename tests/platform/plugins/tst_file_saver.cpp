// The save-as dialog: where it opens, and that the chosen file is written.
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "platform/plugins/file_saver/file_saver.h"

namespace {
// The saver waits on a dialog, so the test starts it as a coroutine, finds the visible dialog
// among the top-level widgets and accepts or rejects it as a user would. The home folder is a
// temporary one, which makes the folder choice predictable and keeps the user's own files out of
// it. The folder test has to stay ahead of the saving test, which creates Downloads.
QFileDialog* openDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Runs the saver and records its answer, so that the test can work the dialog meanwhile.
QCoro::Task<> save(std::optional<QString>* out, bool* done, QString* error) {
  // Errors are caught here so that done is set either way; otherwise the waiting test would run
  // into its timeout and lose the reason.
  try {
    *out = co_await plugins::DialogFileSaver().saveFile("answer.txt", "txt", plugins::FileKind::text, "the answer");
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
  }
  *done = true;
}
}  // namespace

class TestFileSaver : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private slots:
  void initTestCase() {
    qputenv("HOME", home_.path().toUtf8());
    // Qt looks in the configuration folder for user-defined locations of Documents and Downloads,
    // so it must point into the temporary home as well.
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toUtf8());
  }

  void opensInTheDownloadsFolderElseDocuments() {
    QVERIFY(QDir(home_.path()).mkpath("Documents"));
    // Downloads does not exist yet, so Documents is chosen; once both exist, Downloads wins.
    QCOMPARE(plugins::defaultSaveFolder(), home_.path() + "/Documents");
    QVERIFY(QDir(home_.path()).mkpath("Downloads"));
    QCOMPARE(plugins::defaultSaveFolder(), home_.path() + "/Downloads");
  }

  void writesTheChosenFileAndNothingWhenCancelled_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
  }
  void writesTheChosenFileAndNothingWhenCancelled() {
    QFETCH(bool, accept);
    QVERIFY(QDir(home_.path()).mkpath("Downloads"));
    const QString target = home_.path() + "/Downloads/answer.txt";
    // The "saved" row leaves this file behind, and the "cancelled" row checks that it is absent.
    QFile::remove(target);
    std::optional<QString> saved;
    bool done = false;
    QString error;
    // The coroutine writes through pointers to these locals, so the test waits for done before
    // reading them.
    QCoro::Task<> task = save(&saved, &done, &error);
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()) != nullptr);
    QCOMPARE(QDir(dialog->directory()).absolutePath(), home_.path() + "/Downloads");
    if (accept)
      static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    else
      dialog->reject();
    QTRY_VERIFY(done);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (accept) {
      QCOMPARE(saved, std::optional<QString>(target));
      QFile f(target);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), QByteArray("the answer"));
    } else {
      QVERIFY(!saved);
      QVERIFY(!QFile::exists(target));
    }
  }

  void aFailedWriteSaysWhy() {
    QTemporaryDir dir;
    // The parent folder was never created, so the file cannot be opened for writing.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, plugins::writeFile(dir.path() + "/missing/x.txt", "x"));
  }
};

QTEST_MAIN(TestFileSaver)
#include "tst_file_saver.moc"
