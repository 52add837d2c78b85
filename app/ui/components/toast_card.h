// The toast as it shows on screen: a card at the top right of the window. They stack while
// several are up and close by themselves. Start-up makes `showToast` the toast facade's sink.
#pragma once

#include <QString>
#include <QWidget>
#include <chrono>

class QLabel;
class QAbstractButton;

class ToastCard : public QWidget {
  Q_OBJECT
 public:
  ToastCard(const QString& message, int kind, QWidget* window);

  // Shows one toast on the application window and returns at once; it closes by itself after
  // the display duration (2 seconds).
  static void showToast(const QString& message, int kind);
  // How long a toast stays up (tests shorten it).
  static void setDisplayDuration(std::chrono::milliseconds duration);
  static std::chrono::milliseconds displayDuration();

  QString message() const { return message_; }
  int kind() const { return kind_; }
  QAbstractButton* closeButton() const { return close_; }
  // The card's own rectangle inside the widget (the rest is room for its shadow).
  QRect cardRect() const;
  // Fades out and goes away; further calls do nothing.
  void closeToast();
  bool isClosing() const { return closing_; }

  // The toasts of `window` that are up, oldest first.
  static QList<ToastCard*> toastsOf(const QWidget* window);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTheme();
  void fitToWindow();
  friend class ToastStack;

  QString message_;
  int kind_;
  QLabel* text_;
  QAbstractButton* close_;
  bool closing_ = false;
};
