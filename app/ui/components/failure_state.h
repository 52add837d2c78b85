// What a list shows when loading it failed and there is nothing older to show: the failure in a
// line and a "Retry" button that loads again. A failure is never drawn as an empty list.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class AppButton;

class FailureState : public QWidget {
  Q_OBJECT
 public:
  static QString defaultMessage() { return QStringLiteral("Something went wrong"); }

  explicit FailureState(std::function<void()> onRetry, QWidget* parent = nullptr);
  // "" shows the default message.
  void setMessage(const QString& message);
  QString message() const;
  AppButton* retryButton() const { return retry_; }

 private:
  void applyTheme();
  QLabel* message_;
  AppButton* retry_;
};
