// Desktop window management of the main window: title bar, state, size, position, show and focus.
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QSize>
#include <QObject>
#include <QString>

class QWidget;

namespace plugins {

namespace detail {
class ReadyRelay : public QObject {
  Q_OBJECT
 signals:
  void ready();
};
}  // namespace detail

enum class TitleBarStyle { normal, hidden };

class WindowManager {
 public:
  static WindowManager& instance();
  // The window managed (the host's main window unless set otherwise).
  void setWindow(QWidget* window);
  QWidget* window() const;

  QCoro::Task<> ensureInitialized();
  // Completes once the host reports the window ready to be shown.
  QCoro::Task<> waitUntilReadyToShow();
  void setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility = true);
  bool isFullScreen() const;
  void setFullScreen(bool on);
  bool isMaximized() const;
  void unmaximize();
  bool isMinimized() const;
  void restore();
  void setSize(QSize logical);
  QSize size() const;
  // Centres the window in the available area of the screen under the pointer (else the primary).
  void center();
  void setMinimumSize(QSize logical);
  void setBackgroundColor(const QColor& color);
  void setTitle(const QString& title);
  QString title() const;
  void show();
  void focus();

 private:
  QWidget* window_ = nullptr;
  bool explicitWindow_ = false;
};

}  // namespace plugins
