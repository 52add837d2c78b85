// The save-as dialog: offers bytes under a suggested name and writes them where the user chose.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace plugins {

enum class FileKind { pdf, word, text, image, other };

// Strips what could make a name leave the chosen folder: path separators, "..", control characters.
QString sanitizeFileName(const QString& name);

class FileSaver {
 public:
  virtual ~FileSaver() = default;
  // The path written, or nothing when the user cancelled. Throws when writing failed.
  virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QString extension, FileKind kind,
                                                       QByteArray bytes) = 0;
  static FileSaver& instance();
  static void setInstance(std::shared_ptr<FileSaver> saver);
};

// The real dialog (QFileDialog, opened without a nested event loop).
class DialogFileSaver : public FileSaver {
 public:
  QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QString extension, FileKind kind,
                                               QByteArray bytes) override;
};

}  // namespace plugins
