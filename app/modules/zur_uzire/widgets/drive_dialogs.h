// The drive's three small dialogs: a new folder, the removal of a file or a folder, and sharing
// one with another user by e-mail. Each sends its one request under the blocking loader and hands
// the reply to its caller where the caller must update its listing.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/modules/zur_uzire/models/zur_uzire_model.h"

class AppTextField;
class QLabel;
namespace widgets {
class ModalOverlay;
}

namespace zur_uzire {

using DriveReply = std::optional<QJsonObject>;
using OnReply = std::function<void(const DriveReply& reply)>;

// The frame the three share: a header with the title and a close cross, a divider, then what the
// dialog adds below.
class DriveDialog : public QWidget {
  Q_OBJECT
 public:
  explicit DriveDialog(const QString& title, QWidget* parent = nullptr);
  QLabel* titleLabel() const { return title_; }
  QWidget* closeButton() const { return close_; }
  // Closes the dialog once; later calls do nothing.
  void close();
  bool isClosed() const { return closed_; }

 protected:
  void showEvent(QShowEvent* event) override;
  QLabel* title_;
  QWidget* close_;
  QWidget* focusOnShow_ = nullptr;  // takes the keyboard focus when the dialog first shows
  bool closed_ = false;
  bool shown_ = false;
  bool busy_ = false;  // a request of the dialog is on its way
};

// "New folder": the name, checked, sent without its outer blanks into `parentFolderId` ("" the top).
// Enter in the name does what "Create" does.
class AddFolderDialog : public DriveDialog {
  Q_OBJECT
 public:
  AddFolderDialog(OnReply onCreated, QString parentFolderId, QWidget* parent = nullptr);
  AppTextField* field() const { return field_; }
  QWidget* createButton() const { return create_; }
  QWidget* cancelButton() const { return cancel_; }
  QCoro::Task<> create();
  // A name of blanks alone is none.
  static std::optional<QString> validateName(const std::optional<QString>& value);

 private:
  OnReply onCreated_;
  QString parentFolderId_;
  AppTextField* field_;
  QWidget* create_;
  QWidget* cancel_;
};

// "Remove file?" / "Remove folder?": always closes after the reply and hands it on, also a failure.
class DeleteDialog : public DriveDialog {
  Q_OBJECT
 public:
  DeleteDialog(bool isFolder, OnReply onDeleted, std::optional<FileElement> file, std::optional<Folder> folder,
               QWidget* parent = nullptr);
  QLabel* messageLabel() const { return message_; }
  QWidget* deleteButton() const { return delete_; }
  QWidget* cancelButton() const { return cancel_; }
  QCoro::Task<> remove();

 private:
  bool isFolder_;
  OnReply onDeleted_;
  std::optional<FileElement> file_;
  std::optional<Folder> folder_;
  QLabel* message_;
  QWidget* delete_;
  QWidget* cancel_;
};

// "Share File  NAME" / "Share Folder NAME": one e-mail address, to view. Stays open after a refusal.
// Enter in the address does what "Done" does, as its hint says.
class ShareDialog : public DriveDialog {
  Q_OBJECT
 public:
  ShareDialog(bool isFile, QString itemId, const QString& itemName, QWidget* parent = nullptr);
  AppTextField* field() const { return field_; }
  QWidget* doneButton() const { return done_; }
  QCoro::Task<> share();
  static QString titleFor(bool isFile, const QString& itemName);
  static std::optional<QString> validateEmail(const std::optional<QString>& value);
  static bool isEmailAddress(const QString& text);

 private:
  bool isFile_;
  QString itemId_;
  AppTextField* field_;
  QWidget* done_;
};

// Open the dialogs over the application window (a tap outside or the cross closes them).
widgets::ModalOverlay* showAddFolderDialog(OnReply onCreated, const QString& parentFolderId = QString());
widgets::ModalOverlay* showDeleteDataDialog(bool isFolder, OnReply onDeleted,
                                            std::optional<FileElement> file = std::nullopt,
                                            std::optional<Folder> folder = std::nullopt);
widgets::ModalOverlay* showShareFileDialog(bool isFile, const QString& itemId, const QString& itemName);

// The width the dialogs take: 30 % of the window (35 % of it to either side).
int dialogInsetForWidth(int windowWidth);

}  // namespace zur_uzire
