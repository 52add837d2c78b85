// The start-up sequence of the application.
#pragma once

#include <QCoroTask>
#include <QStringList>
#include <exception>
#include <string>

namespace engine {
class EngineHost;
}

// Runs the whole start-up in the guarded zone; returns once the root view is handed over.
QCoro::Task<> appMain(engine::EngineHost* host, QStringList arguments);
QCoro::Task<> initializeCoreApp();
QCoro::Task<> _initServices();
QCoro::Task<> _setupDesktop();
// Hands the core's facades to the screens: toasts to the toast cards, session expiry to the
// snackbar and the root navigator. Runs first in initializeCoreApp.
void _wireFacades();
// The part of it that covers the window: the loading overlay and the dialogs controllers ask for.
void _wireOverlayFacades();
// The top-level error handler: writes the error to the debug output.
void letMeHandleAllErrors(std::exception_ptr error, const std::string& stackTrace);
// The pipe name of the single-instance guard ("varnel_desktop"; VARNEL_INSTANCE_NAME in tests).
QString singleInstancePipeName();
