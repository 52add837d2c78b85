// What a page shows in place of its list when loading it failed: the message ("Something went
// wrong" unless the page has its own) and a "Retry" button that loads again. A failure is never
// drawn as an empty list.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class CommonButton;

class LoadFailedView : public QWidget {
  Q_OBJECT
 public:
  static QString defaultMessage() { return QStringLiteral("Something went wrong"); }

  explicit LoadFailedView(std::function<void()> onRetry, QWidget* parent = nullptr);

  // An empty message shows the default one.
  void setMessage(const QString& message);
  QString message() const;
  CommonButton* retryButton() const { return retry_; }

 private:
  void applyTheme();

  QLabel* message_;
  CommonButton* retry_;
};
