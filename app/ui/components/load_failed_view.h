// What a page or a list shows in place of its content when loading it failed and there is nothing
// older to show: the message ("Something went wrong" unless the page has its own) and a "Retry"
// button that loads again. A failure is never drawn as an empty list.
#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

class LoadFailedView : public QWidget {
  Q_OBJECT
 public:
  // `page`: in place of a whole page's list, the message in 16 semibold over a 120 by 40 button in
  // the text colour. `list`: inside a panel's list, the message in 14 regular over the usual
  // 160 wide button, centred in the space the list would take.
  enum class Look { page, list };

  static QString defaultMessage() { return QStringLiteral("Something went wrong"); }

  explicit LoadFailedView(std::function<void()> onRetry, QWidget* parent = nullptr)
      : LoadFailedView(std::move(onRetry), Look::page, parent) {}
  LoadFailedView(std::function<void()> onRetry, Look look, QWidget* parent = nullptr);

  // An empty message shows the default one.
  void setMessage(const QString& message);
  QString message() const;
  QAbstractButton* retryButton() const { return retry_; }

 private:
  void applyTheme();

  Look look_;
  QLabel* message_;
  QAbstractButton* retry_;
};
