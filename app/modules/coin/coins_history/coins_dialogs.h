// The coins dashboard's two dialogs: how coins are earned, and the one-time code of a referred
// friend's e-mail.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;

// "Earn Varnel Coins Effortlessly!": the ways to earn coins, at most 500 x 500.
class EarnCoinsDialog : public QWidget {
  Q_OBJECT
 public:
  explicit EarnCoinsDialog(QWidget* parent = nullptr);
  // The five lines, in order.
  static QStringList lines();
  // Opens it over the application window; a tap outside or its close button closes it.
  static void open(QWidget* context = nullptr);
};

// "OTP sent to EMAIL", a field for the code and "Submit". A tap outside closes it without sending.
class OtpDialog : public QWidget {
  Q_OBJECT
 public:
  // `onSubmit` receives the field's text as it stands (also an empty one); the dialog then closes.
  OtpDialog(const QString& email, std::function<void(const QString&)> onSubmit, QWidget* parent = nullptr);
  QLineEdit* otpField() const { return otp_; }
  static OtpDialog* open(const QString& email, std::function<void(const QString&)> onSubmit,
                         QWidget* context = nullptr);

 private:
  QLineEdit* otp_;
  std::function<void(const QString&)> onSubmit_;
};
