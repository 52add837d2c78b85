/*
 * Keeps one process-wide authenticator in a function-local static, null until install() sets it; a
 * later install() replaces it.
 */
#include "platform/oauth/web_authenticator.h"

namespace oauth {
namespace {
std::shared_ptr<WebAuthenticator>& slot() {
  static std::shared_ptr<WebAuthenticator> s;
  return s;
}
}  // namespace

void WebAuthentication::install(std::shared_ptr<WebAuthenticator> service) { slot() = std::move(service); }
std::shared_ptr<WebAuthenticator> WebAuthentication::service() { return slot(); }

}  // namespace oauth
