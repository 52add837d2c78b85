// Windows: the current user's AppsUseLightTheme value (0 asks for dark applications), watched for
// changes with the registry's own change notification.
#pragma once

#ifdef _WIN32

#include "platform/plugins/brightness/system_color_scheme.h"

class QWinEventNotifier;

namespace plugins {

class RegistryColorScheme : public SystemColorScheme {
  Q_OBJECT
 public:
  explicit RegistryColorScheme(QObject* parent = nullptr);
  ~RegistryColorScheme() override;
  bool prefersDark() const override { return dark_; }
  QCoro::Task<> start() override;

 private:
  void reread();
  bool arm();
  void* key_ = nullptr;    // HKEY of ...\Themes\Personalize, opened for notification
  void* event_ = nullptr;  // HANDLE signalled when a value under the key changes
  QWinEventNotifier* notifier_ = nullptr;
  bool dark_ = false;
};

}  // namespace plugins

#endif
