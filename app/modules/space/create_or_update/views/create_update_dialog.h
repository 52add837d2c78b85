// The dialog that creates a space, or edits one when it is given the space's id: title,
// description and custom instructions. It checks the title and hands the trimmed texts to
// `onSubmit`; closing it after a success is the caller's task. Every close resets the form.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class CreateUpdateDialogController;
class QLineEdit;
class QPlainTextEdit;
class QLabel;
namespace widgets {
class ModalOverlay;
}

class CreateUpdateDialog : public QWidget {
  Q_OBJECT
 public:
  using OnSubmit = std::function<void(const QString& title, const QString& description, const QString& instructions)>;
  struct Args {
    std::optional<QString> spaceId{};  // present: edit mode
    std::optional<QString> title{};
    std::optional<QString> description{};
    std::optional<QString> instructions{};
    OnSubmit onSubmit{};
  };

  // Uses the registered CreateUpdateDialogController, or `controller` when given.
  explicit CreateUpdateDialog(Args args, CreateUpdateDialogController* controller = nullptr, QWidget* parent = nullptr);

  // Opens the dialog; the controller is reset when it closes, however it closes.
  static widgets::ModalOverlay* open(Args args, QWidget* context = nullptr);

  QLineEdit* titleField() const { return title_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  QPlainTextEdit* instructionsField() const { return instructions_; }
  // "Continue" (create) or "Edit".
  QWidget* submitButton() const { return submit_; }
  QWidget* cancelButton() const { return cancel_; }
  void submit();

 private:
  void applyTheme();

  Args args_;
  CreateUpdateDialogController* controller_;
  QLineEdit* title_;
  QPlainTextEdit* description_;
  QPlainTextEdit* instructions_;
  QWidget* submit_;
  QWidget* cancel_;
};
