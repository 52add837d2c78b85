// Starting a task without waiting for it. Any exception of the task reaches the process-wide
// error handler instead of being dropped.
#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>
#include <string>

namespace reactive {

// g++ 12 and temporaries in a co_await: an aggregate (a struct without constructors, built with
// `Foo{...}`, `Foo(...)`, a bare `{...}` or `{}` for a parameter of such a type, also a defaulted
// parameter `Foo foo = {}`) or a lambda with captures, made as a temporary anywhere in the full
// expression that holds a co_await, is destroyed twice: its members with a destructor (a QString,
// a list, a captured shared pointer) are freed twice and the heap breaks later, somewhere else.
// Build such a value as a named local before the statement. Classes with constructors of their
// own (QString(...), QStringLiteral, QJsonObject, HeaderMap, std::function, std::pair) and values
// returned by a function are not affected; initializer lists (`QJsonObject{{"k", v}}`) do not
// compile there at all.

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
