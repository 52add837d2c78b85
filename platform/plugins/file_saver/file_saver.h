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

// Where the save-as dialog opens: the user's downloads folder, else documents, else home.
QString defaultSaveFolder();
// Writes `bytes` to `path` as a whole or not at all; throws with the reason when it fails.
void writeFile(const QString& path, const QByteArray& bytes);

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
