// The operating system's light or dark preference, followed while the application runs.
#pragma once

#include <QObject>
#include <optional>

namespace plugins {

class PlatformBrightness : public QObject {
  Q_OBJECT
 public:
  static PlatformBrightness& instance();
  bool isDark() const;
  // Replaces what the system reports (tests, and the VARNEL_SYSTEM_THEME setting).
  void setOverride(std::optional<bool> dark);
  // Starts following the system's theme-change notifications.
  void startObserving();

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PlatformBrightness();
  bool readSystem() const;
  std::optional<bool> override_;
  bool system_ = false;
  bool observing_ = false;
};

}  // namespace plugins
