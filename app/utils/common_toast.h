// Short notifications at the top right of the window: kind 1 success (green), 2 error (red),
// anything else information (blue). They stack while several are up and close by themselves.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>

class QLabel;
class QAbstractButton;

class MyToast {
 public:
  // Shows one toast and returns at once; it closes by itself after 2 seconds.
  static void myShowToast(const QString& message, int kind = 3);
  // Tests watch what would be shown (nullptr: the real toast).
  using Sink = std::function<void(const QString& message, int kind)>;
  static void setSink(Sink sink);
  // How long a toast stays up (tests shorten it).
  static void setDisplayDuration(std::chrono::milliseconds duration);
  static std::chrono::milliseconds displayDuration();

  static QColor colorForKind(int kind);
  static QString iconForKind(int kind);  // SVG asset path
};

// One toast on screen.
class ToastCard : public QWidget {
  Q_OBJECT
 public:
  ToastCard(const QString& message, int kind, QWidget* window);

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
