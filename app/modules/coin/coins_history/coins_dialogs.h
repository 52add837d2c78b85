// The coins dashboard's two dialogs: how coins are earned, and the one-time code of a referred
// friend's e-mail.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/modules/coin/network/coin_provider.h"

class CommonButton;
class QLabel;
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
  // Checks the field's text as it stands (also an empty one) and gives the outcome.
  using Check = std::function<QCoro::Task<CoinProvider::Outcome>(QString)>;
  // Submit runs `check` once (a tap meanwhile does nothing); a code that passed closes the
  // dialog, one that did not keeps it open with the message under the field, to type again.
  OtpDialog(const QString& email, Check check, QWidget* parent = nullptr);
  QLineEdit* otpField() const { return otp_; }
  CommonButton* submitButton() const { return submit_; }
  // The message under the field ("" when none).
  QString errorText() const;
  static OtpDialog* open(const QString& email, Check check, QWidget* context = nullptr);

 private:
  void submit();
  static QCoro::Task<> runCheck(QPointer<OtpDialog> dialog, Check check, QString code);

  QLineEdit* otp_;
  QLabel* error_;
  CommonButton* submit_;
  Check check_;
  bool checking_ = false;
};
