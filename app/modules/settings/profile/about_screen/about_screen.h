// The About page: who the product is for, what it covers, its mission, vision and values, and a
// way to write to support.
#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include "app/ui/components/scroll_page.h"

class QLabel;

class AboutScreen : public ScrollPage {
  Q_OBJECT
 public:
  explicit AboutScreen(QWidget* parent = nullptr);
  // The closing panel's text with the support address as a link.
  QLabel* contactLine() const { return contact_; }

 private:
  void applyTheme();
  QLabel* contact_{};
};

// Copies `address` to the clipboard, says so, and after a second opens the user's mail program
// with `subject` and a short greeting as the body; nothing opens when no mail program takes it.
QCoro::Task<> launchEmail(QString subject, QString address);
// How long launchEmail waits before it opens the mail program (tests shorten it).
void setLaunchEmailDelayMs(int ms);
