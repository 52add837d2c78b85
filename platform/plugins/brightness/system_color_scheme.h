// The operating system's preference for light or dark application colours, and where it comes
// from on each platform.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <memory>

namespace plugins {

class SystemColorScheme : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Light unless the system asks for dark colours (no preference reads as light).
  virtual bool prefersDark() const = 0;
  // Starts following the system's changes; completes once the first reading is known (or the
  // system did not answer in time, which leaves light).
  virtual QCoro::Task<> start();

 signals:
  // prefersDark() changed.
  void changed();
};

// A preference that only changes when it is told to: the VARNEL_SYSTEM_THEME setting, systems
// that report none, and tests.
class FixedColorScheme : public SystemColorScheme {
  Q_OBJECT
 public:
  explicit FixedColorScheme(bool dark = false, QObject* parent = nullptr);
  bool prefersDark() const override { return dark_; }
  void setPrefersDark(bool dark);

 private:
  bool dark_;
};

// The system's own source: the VARNEL_SYSTEM_THEME setting ("light" or "dark") when it is set;
// otherwise the registry on Windows, the desktop settings portal where a session bus is there, and
// light everywhere else.
std::unique_ptr<SystemColorScheme> createSystemColorScheme();

}  // namespace plugins
