// The social sign-in block of the login and sign-up pages: "Continue with Google", "Continue with
// Microsoft" and an "or" separator above the password form. A button runs its provider's sign-in
// and hands an accepted backend reply to the page's callback; failures are told by the sign-in
// itself. The buttons stay enabled during a run.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>
#include <functional>

class AppButton;
class QLabel;

class SocialView : public QWidget {
  Q_OBJECT
 public:
  using OnReply = std::function<void(QJsonObject reply)>;
  explicit SocialView(OnReply onReply, QWidget* parent = nullptr);

  AppButton* googleButton() const { return google_; }
  AppButton* microsoftButton() const { return microsoft_; }
  QLabel* separatorLabel() const { return or_; }

 private:
  void applyTheme();
  static QCoro::Task<> runGoogle(OnReply onReply);
  static QCoro::Task<> runMicrosoft(OnReply onReply);

  AppButton* google_;
  AppButton* microsoft_;
  QLabel* or_;
};
