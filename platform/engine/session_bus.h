// The session bus is used only when the desktop session gives one. Without an address the bus
// libraries would start a bus of their own ("autolaunch": dbus-launch, and a dbus-daemon left
// running after the client exits, one more per start); the shell rules that out before the
// toolkit starts, and the services that would use a bus read that there is none.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace engine {

// The address that stands for "no bus": every bus library refuses it at once, none launches one.
inline constexpr char kNoSessionBus[] = "disabled:";

// Whether the process was given a session bus.
inline bool hasSessionBus() {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  return !address.isEmpty() && address != kNoSessionBus;
}

// Called first thing in main, before anything may connect to a bus. The user's bus of the login
// session (the "bus" socket in the runtime folder) is named explicitly where it is there;
// otherwise no bus is used at all.
inline void neverAutolaunchASessionBus() {
#ifndef Q_OS_WIN
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString socket = runtime + QStringLiteral("/bus");
  if (!runtime.isEmpty() && QFileInfo(socket).exists() && !QFileInfo(socket).isDir()) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(socket));
    return;
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus);
#endif
}

}  // namespace engine
