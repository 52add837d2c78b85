/*
 * Rethrows the stored exception to learn its type, which an exception_ptr does not expose.
 */
#include "app/utils/error_text.h"

QString errorText(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("unknown error");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return errorText(e);
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}
