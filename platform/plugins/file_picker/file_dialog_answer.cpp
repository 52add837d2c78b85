#include "platform/plugins/file_picker/file_dialog_answer.h"

#include <QCoroSignal>
#include <QPointer>

namespace plugins {

namespace {

// The end of a dialog: its result when it finishes, Rejected when it is destroyed first (its
// parent window closed). A destroyed dialog never finishes, so waiting for `finished` alone would
// wait for ever; the end is then reported from the event loop, after the window's teardown.
class DialogEnd : public QObject {
  Q_OBJECT
 public:
  explicit DialogEnd(QDialog* dialog) {
    connect(dialog, &QDialog::finished, this, &DialogEnd::ended);
    connect(
        dialog, &QObject::destroyed, this, [this] { emit ended(QDialog::Rejected); }, Qt::QueuedConnection);
  }

 signals:
  void ended(int result);
};

}  // namespace

QCoro::Task<std::optional<QStringList>> answerOf(std::unique_ptr<QFileDialog> owned) {
  QPointer<QFileDialog> dialog = owned.get();
  DialogEnd end(dialog.data());
  dialog->open();
  const int result = co_await qCoro(&end, &DialogEnd::ended);
  if (!dialog) {
    owned.release();  // its parent window took it along
    co_return std::nullopt;
  }
  const QStringList chosen = dialog->selectedFiles();
  if (result != QDialog::Accepted || chosen.isEmpty()) co_return std::nullopt;
  co_return chosen;
}

}  // namespace plugins

#include "file_dialog_answer.moc"
