#include "platform/plugins/file_saver/file_saver.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>
#include <stdexcept>

namespace plugins {

QString sanitizeFileName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (QChar c : name) {
    if (c == '/' || c == '\\' || c == ':' || c.unicode() < 0x20)
      out += '_';
    else
      out += c;
  }
  while (out.contains(QStringLiteral(".."))) out.replace(QStringLiteral(".."), QStringLiteral("."));
  out = out.trimmed();
  while (out.startsWith('.')) out.remove(0, 1);
  if (out.isEmpty()) out = QStringLiteral("download");
  return out;
}

namespace {
std::shared_ptr<FileSaver>& slot() {
  static std::shared_ptr<FileSaver> saver = std::make_shared<DialogFileSaver>();
  return saver;
}
QString filterFor(FileKind kind, const QString& ext) {
  switch (kind) {
    case FileKind::pdf:
      return QStringLiteral("PDF (*.pdf)");
    case FileKind::word:
      return QStringLiteral("Word document (*.docx)");
    case FileKind::text:
      return QStringLiteral("Text (*.txt)");
    case FileKind::image:
      return QStringLiteral("Image (*.%1)").arg(ext);
    case FileKind::other:
      break;
  }
  return ext.isEmpty() ? QStringLiteral("All files (*)") : QStringLiteral("*.%1").arg(ext);
}
}  // namespace

FileSaver& FileSaver::instance() { return *slot(); }
void FileSaver::setInstance(std::shared_ptr<FileSaver> saver) { slot() = std::move(saver); }

QCoro::Task<std::optional<QString>> DialogFileSaver::saveFile(QString suggestedName, QString extension, FileKind kind,
                                                              QByteArray bytes) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QPointer<QFileDialog> dialog = new QFileDialog(
      QApplication::activeWindow(), QString(), dir + "/" + sanitizeFileName(suggestedName), filterFor(kind, extension));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
  if (result != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
  QString path = dialog->selectedFiles().first();
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(f.errorString().toStdString());
  f.write(bytes);
  if (!f.commit()) throw std::runtime_error(f.errorString().toStdString());
  co_return path;
}

}  // namespace plugins
