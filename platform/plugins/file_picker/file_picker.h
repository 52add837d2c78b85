// The open-file dialog: lets the user choose one existing file, or several. Tests put a fake in its place.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace plugins {

class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // The chosen file's path, or nothing when the user cancelled. `nameFilters` as QFileDialog
  // takes them ("Images (*.png *.jpg)"); empty: any file.
  virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters) = 0;
  // Several existing files at once, in the order the dialog gives them; empty when the user
  // cancelled or chose nothing. A picker without a multiple choice offers its single one.
  virtual QCoro::Task<QStringList> pickFiles(QString title, QStringList nameFilters);
  static FilePicker& instance();
  // nullptr puts the real dialog back.
  static void setInstance(std::shared_ptr<FilePicker> picker);
};

// The real dialog (QFileDialog, opened without a nested event loop).
class DialogFilePicker : public FilePicker {
 public:
  QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters) override;
  QCoro::Task<QStringList> pickFiles(QString title, QStringList nameFilters) override;
};

}  // namespace plugins
