// Invites a contributor to a space: one e-mail field, checked when the send button is pressed;
// a valid address goes to `onShare` as typed. Closing the dialog is the caller's task.
#pragma once

#include <QWidget>
#include <functional>

class AppTextField;
class ShareDialogController;
namespace widgets {
class ModalOverlay;
}

class ShareDialog : public QWidget {
  Q_OBJECT
 public:
  using OnShare = std::function<void(const QString& email)>;
  explicit ShareDialog(OnShare onShare, ShareDialogController* controller = nullptr, QWidget* parent = nullptr);
  static widgets::ModalOverlay* open(OnShare onShare, QWidget* context = nullptr);

  AppTextField* emailField() const { return field_; }
  QWidget* sendButton() const { return send_; }
  void send();

 private:
  OnShare onShare_;
  ShareDialogController* controller_;
  AppTextField* field_;
  QWidget* send_;
};
