// The shell's compact referral panel: the user's referral link with Copy, an invitation by e-mail,
// and the way to the referral dashboard. At most 500 x 350.
#pragma once

#include <QWidget>

class CoinsHistoryController;
class CommonButton;
class QLabel;
class QLineEdit;

class ReferralDialog : public QWidget {
  Q_OBJECT
 public:
  static QString heading() { return QStringLiteral("Refer your friends & earn 100 Varnel Coins"); }
  // Uses the registered coins controller; the invite field starts empty.
  explicit ReferralDialog(QWidget* parent = nullptr);
  // Opens a new dialog over the application window; a tap outside closes it.
  static void open();

  QLineEdit* linkField() const { return link_; }
  QLineEdit* emailField() const { return emailController_; }
  CommonButton* copyButton() const { return copy_; }
  CommonButton* sendButton() const { return send_; }
  QLabel* dashboardLink() const { return dashboard_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void goToDashboard();

  CoinsHistoryController* controller_;
  QLineEdit* link_;
  QLineEdit* emailController_;
  CommonButton* copy_;
  CommonButton* send_;
  QLabel* dashboard_;
};
