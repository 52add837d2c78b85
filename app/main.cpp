// The application's entry point, called by the window shell with its host.
#include <QCoreApplication>

#include "app/data/config/app_startup.h"
#include "platform/engine/engine_host.h"
#include "platform/reactive/spawn.h"

extern "C" Q_DECL_EXPORT int varnel_app_main(engine::EngineHost* host) {
  if (!host) return 1;
  // Every uncaught error of the run, also of tasks nobody waits for, ends in the one handler.
  reactive::setUncaughtErrorHandler(
      [](std::exception_ptr error, const std::string& where) { letMeHandleAllErrors(error, where); });
  reactive::spawn(appMain(host, host->arguments()), "main");
  return 0;
}
