// Starting a task without waiting for it. Any exception of the task reaches the process-wide
// error handler instead of being dropped.
#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>
#include <string>

namespace reactive {

using ErrorHandler = std::function<void(std::exception_ptr, const std::string& where)>;

// Installs the handler that receives the failures of spawned tasks (the application's guarded zone).
void setUncaughtErrorHandler(ErrorHandler handler);
// Hands an exception to the installed handler (or to the debug output when none is installed).
void reportUncaught(std::exception_ptr error, const std::string& where = {});

namespace detail {
QCoro::Task<> guard(QCoro::Task<> task, std::string where);
}

// Starts `task` now; returns at its first suspension. Failures go to the uncaught-error handler.
inline void spawn(QCoro::Task<> task, std::string where = {}) { detail::guard(std::move(task), std::move(where)); }

}  // namespace reactive
