/*
 * Offers open-file dialogs through one replaceable picker. The dialog picker builds a QFileDialog,
 * hands its ownership to answerOf and resumes with the chosen paths, or with an empty result on
 * cancel.
 */
#include "platform/plugins/file_picker/file_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/plugins/file_picker/file_dialog_answer.h"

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
  // The old picker is released here, so a reference taken from instance() earlier stays valid only
  // while another owner holds that picker.
  slot() = picker ? std::move(picker) : std::make_shared<DialogFilePicker>();
}

QCoro::Task<QStringList> FilePicker::pickFiles(QString title, QStringList nameFilters) {
  // Goes through the virtual pickFile, so a picker that implements only that one also answers
  // here, with a list of one path or none.
  const std::optional<QString> one = co_await pickFile(std::move(title), std::move(nameFilters));
  co_return one ? QStringList{*one} : QStringList{};
}

QCoro::Task<QStringList> DialogFilePicker::pickFiles(QString title, QStringList nameFilters) {
  // The active window becomes the parent and may destroy the dialog first; answerOf handles that
  // case.
  std::unique_ptr<QFileDialog> dialog(new QFileDialog(QApplication::activeWindow(), title, QDir::homePath()));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
  const std::optional<QStringList> chosen = co_await answerOf(std::move(dialog));
  co_return chosen.value_or(QStringList());
}

QCoro::Task<std::optional<QString>> DialogFilePicker::pickFile(QString title, QStringList nameFilters) {
  std::unique_ptr<QFileDialog> dialog(new QFileDialog(QApplication::activeWindow(), title, startFolder()));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
  const std::optional<QStringList> chosen = co_await answerOf(std::move(dialog));
  if (!chosen) co_return std::nullopt;
  // first() needs a non-empty list, which answerOf ensures by giving nothing when no file was
  // chosen.
  co_return chosen->first();
}

}  // namespace plugins
