// A page pushed over the whole window (the phone's Images page, the full-screen viewer): it
// follows the window's size, takes the keyboard focus, and closes (is deleted) on close() or
// Escape, handing the focus back.
#pragma once

#include <QPointer>
#include <QWidget>

class FullWindowPage : public QObject {
  Q_OBJECT
 public:
  // Places `page` over the window of `context` and shows it; nullptr when there is no window.
  static FullWindowPage* push(QWidget* context, QWidget* page);
  // The page of the topmost pushed page that holds `widget`, or nullptr.
  static FullWindowPage* of(const QWidget* widget);
  QWidget* page() const { return page_; }
  void close();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FullWindowPage(QWidget* page, QWidget* previousFocus);
  QWidget* page_;
  QPointer<QWidget> previousFocus_;
};
