/*
 * Passes dialog requests to one shared handler set, which install replaces as a whole.
 */
#include "app/utils/dialog_requests.h"

namespace {
DialogRequests::Handlers& handlers() {
  static DialogRequests::Handlers h;
  return h;
}
}  // namespace

void DialogRequests::install(Handlers h) { handlers() = std::move(h); }

QCoro::Task<bool> DialogRequests::confirm(QString title, std::optional<QString> message, QString confirmText,
                                          QObject* context) {
  if (!handlers().confirm) co_return false;
  // The strings are the coroutine's own copies, so moving them on leaves the caller's untouched.
  co_return co_await handlers().confirm(std::move(title), std::move(message), std::move(confirmText), context);
}

void DialogRequests::closeTop() {
  if (handlers().closeTop) handlers().closeTop();
}
