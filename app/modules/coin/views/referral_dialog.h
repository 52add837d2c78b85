// The referral dialog: the user's referral link with Copy, an invitation by e-mail, and the way to
// the referral dashboard.
#pragma once

#include <QWidget>

class CoinsHistoryController;
class QLineEdit;
class QPushButton;

class ReferralDialog : public QWidget {
  Q_OBJECT
 public:
  static QString heading() { return QStringLiteral("Refer your friends & earn 100 Varnel Coins"); }
  // Uses the registered coins controller.
  explicit ReferralDialog(QWidget* parent = nullptr);
  // Opens the dialog over the application window.
  static void open();

  QLineEdit* linkField() const { return link_; }
  QLineEdit* emailField() const { return email_; }

 private:
  CoinsHistoryController* controller_;
  QLineEdit* link_;
  QLineEdit* email_;
  QPushButton* copy_;
  QPushButton* send_;
};
