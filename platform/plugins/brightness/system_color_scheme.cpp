/*
 * Chooses the source of the light or dark preference: the environment setting first, then what the
 * platform offers, then fixed light. The choice is made once per call, so a source already created
 * does not notice a later change of the variable.
 */
#include "platform/plugins/brightness/system_color_scheme.h"

#ifdef _WIN32
#include "platform/plugins/brightness/registry_color_scheme.h"
#endif
#ifdef VARNEL_HAVE_DBUS
#include <QDBusConnection>

#include "platform/engine/session_bus.h"
#include "platform/plugins/brightness/portal_color_scheme.h"
#endif

namespace plugins {

// For sources whose reading is known from construction: there is nothing to wait for.
QCoro::Task<> SystemColorScheme::start() { co_return; }

FixedColorScheme::FixedColorScheme(bool dark, QObject* parent) : SystemColorScheme(parent), dark_(dark) {}

void FixedColorScheme::setPrefersDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  emit changed();
}

std::unique_ptr<SystemColorScheme> createSystemColorScheme() {
  // Case and outer spaces do not matter: " Dark " selects dark, while "auto" falls through to the
  // platform's source.
  const QString setting = qEnvironmentVariable("VARNEL_SYSTEM_THEME").trimmed().toLower();
  if (setting == QLatin1String("dark") || setting == QLatin1String("light"))
    return std::make_unique<FixedColorScheme>(setting == QLatin1String("dark"));
#ifdef _WIN32
  return std::make_unique<RegistryColorScheme>();
#else
#ifdef VARNEL_HAVE_DBUS
  // Without a bus of the session's own none is started: the preference stays light.
  if (engine::hasSessionBus() && QDBusConnection::sessionBus().isConnected())
    return std::make_unique<PortalColorScheme>(QDBusConnection::sessionBus());
#endif
  return std::make_unique<FixedColorScheme>(false);
#endif
}

}  // namespace plugins
