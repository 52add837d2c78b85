// The answer of a file dialog as the picker and the saver wait for it: the choice when accepted,
// nothing when cancelled or when the dialog went with its window.
#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "platform/plugins/file_picker/file_dialog_answer.h"

namespace {
QCoro::Task<> ask(std::unique_ptr<QFileDialog> dialog, std::optional<QStringList>* out, bool* done) {
  *out = co_await plugins::answerOf(std::move(dialog));
  *done = true;
}
}  // namespace

class TestFileDialogAnswer : public QObject {
  Q_OBJECT

 private slots:
  void theChoiceOnlyWhenAccepted_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("answered");
    QTest::newRow("accepted") << "accept" << true;
    QTest::newRow("cancelled") << "reject" << false;
    QTest::newRow("the window closed it") << "window" << false;
  }
  void theChoiceOnlyWhenAccepted() {
    QFETCH(QString, ending);
    QFETCH(bool, answered);
    QTemporaryDir dir;
    const QString file = dir.path() + "/picked.txt";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    auto* window = new QWidget;
    window->show();
    auto dialog = std::make_unique<QFileDialog>(window, QString(), dir.path());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QFileDialog* shown = dialog.get();
    std::optional<QStringList> answer;
    bool done = false;
    QCoro::Task<> task = ask(std::move(dialog), &answer, &done);
    QTRY_VERIFY(shown->isVisible());
    if (ending == "accept") {
      shown->selectFile(file);
      static_cast<QDialog*>(shown)->accept();
    } else if (ending == "reject") {
      shown->reject();
    }
    if (ending == "window")
      delete window;  // takes the dialog along while the task waits
    else
      window->deleteLater();
    QTRY_VERIFY(done);
    QCOMPARE(answer.has_value(), answered);
    if (answered) QCOMPARE(*answer, QStringList{file});
  }
};

QTEST_MAIN(TestFileDialogAnswer)
#include "tst_file_dialog_answer.moc"
