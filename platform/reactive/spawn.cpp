/*
 * Runs detached tasks under a catch-all and passes what they throw to one replaceable handler, or
 * to the debug output.
 */
#include "platform/reactive/spawn.h"

#include <QDebug>

namespace reactive {
namespace {
ErrorHandler& handlerSlot() {
  static ErrorHandler handler;
  return handler;
}
}  // namespace

// An empty handler brings the debug output back.
void setUncaughtErrorHandler(ErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportUncaught(std::exception_ptr error, const std::string& where) {
  if (auto& h = handlerSlot()) {
    h(error, where);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qWarning().noquote() << "uncaught error" << QString::fromStdString(where) << e.what();
  } catch (...) {
    qWarning().noquote() << "uncaught error" << QString::fromStdString(where);
  }
}

namespace detail {
// Both parameters are taken by value, so they live in the coroutine frame after the caller has
// returned.
QCoro::Task<> guard(QCoro::Task<> task, std::string where) {
  try {
    co_await task;
  } catch (...) {
    reportUncaught(std::current_exception(), where);
  }
}
}  // namespace detail

}  // namespace reactive
