#include "platform/plugins/file_picker/file_picker.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace plugins {

namespace {

std::shared_ptr<FilePicker>& slot() {
  static std::shared_ptr<FilePicker> picker = std::make_shared<DialogFilePicker>();
  return picker;
}

// The pictures folder when there is one, else the home folder (a missing folder would be
// offered as a file name).
QString startFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

}  // namespace

FilePicker& FilePicker::instance() { return *slot(); }

void FilePicker::setInstance(std::shared_ptr<FilePicker> picker) {
  slot() = picker ? std::move(picker) : std::make_shared<DialogFilePicker>();
}

QCoro::Task<QStringList> FilePicker::pickFiles(QString title, QStringList nameFilters) {
  const std::optional<QString> one = co_await pickFile(std::move(title), std::move(nameFilters));
  co_return one ? QStringList{*one} : QStringList{};
}

QCoro::Task<QStringList> DialogFilePicker::pickFiles(QString title, QStringList nameFilters) {
  std::unique_ptr<QFileDialog> owned(new QFileDialog(QApplication::activeWindow(), title, QDir::homePath()));
  QPointer<QFileDialog> dialog = owned.get();
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
  if (!dialog) {
    owned.release();  // its parent window took it along
    co_return QStringList{};
  }
  if (result != QDialog::Accepted) co_return QStringList{};
  co_return dialog->selectedFiles();
}

QCoro::Task<std::optional<QString>> DialogFilePicker::pickFile(QString title, QStringList nameFilters) {
  // The dialog lives until its answer has been read (see DialogFileSaver).
  std::unique_ptr<QFileDialog> owned(new QFileDialog(QApplication::activeWindow(), title, startFolder()));
  QPointer<QFileDialog> dialog = owned.get();
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
  if (!dialog) {
    owned.release();  // its parent window took it along
    co_return std::nullopt;
  }
  const QStringList chosen = dialog->selectedFiles();
  if (result != QDialog::Accepted || chosen.isEmpty()) co_return std::nullopt;
  co_return chosen.first();
}

}  // namespace plugins
