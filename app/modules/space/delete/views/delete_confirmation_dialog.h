// Asks before a space is deleted: "Cancel" or the close mark keep it, "Delete" sends the request.
#pragma once

#include <QWidget>

class DeleteConfirmationDialogController;
namespace widgets {
class ModalOverlay;
}

class DeleteConfirmationDialog : public QWidget {
  Q_OBJECT
 public:
  DeleteConfirmationDialog(const QString& spaceId, DeleteConfirmationDialogController* controller = nullptr,
                           QWidget* parent = nullptr);
  static widgets::ModalOverlay* open(const QString& spaceId, QWidget* context = nullptr);

  QWidget* deleteButton() const { return delete_; }
  QWidget* cancelButton() const { return cancel_; }

 private:
  DeleteConfirmationDialogController* controller_;
  QWidget* delete_;
  QWidget* cancel_;
};
