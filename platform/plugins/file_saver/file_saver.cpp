/*
 * Cleans a suggested file name, asks for a destination and writes the bytes there.
 * DialogFileSaver::saveFile joins defaultSaveFolder() and sanitizeFileName() into the dialog's
 * initial path, waits for the answer without blocking, then hands the chosen path to writeFile().
 * Callers reach the saver through FileSaver::instance(), which reads the shared slot that
 * setInstance() replaces. A cancelled dialog ends in nullopt, while a failed write ends in an
 * exception.
 */
#include "platform/plugins/file_saver/file_saver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>
#include <stdexcept>

#include "platform/plugins/file_picker/file_dialog_answer.h"

namespace plugins {

// The order matters: separators go first, runs of dots shrink to one, and leading dots go after
// the trim has exposed them. "../a/b.txt" becomes ".._a_b.txt", then "._a_b.txt", then "_a_b.txt".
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
  // A name made only of dots or blanks ends up empty here, and the dialog still needs a name to
  // offer.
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
  // With the extension "csv" this gives "*.csv"; without one nothing is filtered out.
  return ext.isEmpty() ? QStringLiteral("All files (*)") : QStringLiteral("*.%1").arg(ext);
}
}  // namespace

// The reference is valid only while the slot, or another owner, still holds that saver.
FileSaver& FileSaver::instance() { return *slot(); }
void FileSaver::setInstance(std::shared_ptr<FileSaver> saver) { slot() = std::move(saver); }

QString defaultSaveFolder() {
  for (auto location :
       {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation, QStandardPaths::HomeLocation}) {
    const QString dir = QStandardPaths::writableLocation(location);
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) return dir;
  }
  return QDir::homePath();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a throw
  // before that leaves an existing file as it was.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(f.errorString().toStdString());
  if (f.write(bytes) != bytes.size()) throw std::runtime_error(f.errorString().toStdString());
  if (!f.commit()) throw std::runtime_error(f.errorString().toStdString());
}

// The arguments are taken by value because they must outlive the wait for the dialog inside the
// coroutine.
QCoro::Task<std::optional<QString>> DialogFileSaver::saveFile(QString suggestedName, QString extension, FileKind kind,
                                                              QByteArray bytes) {
  std::unique_ptr<QFileDialog> dialog(new QFileDialog(QApplication::activeWindow(), QString(),
                                                      defaultSaveFolder() + u'/' + sanitizeFileName(suggestedName),
                                                      filterFor(kind, extension)));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // A name typed without its extension still gets it, so the file opens as what it is.
  if (!extension.isEmpty()) dialog->setDefaultSuffix(extension);
  const std::optional<QStringList> chosen = co_await answerOf(std::move(dialog));
  if (!chosen) co_return std::nullopt;
  const QString path = chosen->first();
  writeFile(path, bytes);
  co_return path;
}

}  // namespace plugins
