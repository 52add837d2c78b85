// The operating system's light or dark preference, followed while the application runs.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <memory>

#include "platform/plugins/brightness/system_color_scheme.h"

namespace plugins {

class PlatformBrightness : public QObject {
  Q_OBJECT
 public:
  static PlatformBrightness& instance();
  bool isDark() const;
  // Follows `source` from now on (tests put a fake here). Without a call the system's own source
  // (createSystemColorScheme) is used.
  void setSource(std::unique_ptr<SystemColorScheme> source);
  SystemColorScheme* source() const;
  // Starts following the source's changes; completes once its first reading is known.
  QCoro::Task<> startObserving();

 signals:
  void changed();

 private:
  PlatformBrightness() = default;
  void ensureSource() const;
  mutable std::unique_ptr<SystemColorScheme> source_;
  bool started_ = false;
};

}  // namespace plugins
