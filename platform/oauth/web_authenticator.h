// The web-authentication service: opens an authorization page in a browser window of its own and
// gives the first address of a callback scheme the page navigates to. Start-up installs the
// platform's window (Qt WebEngine where the build has it); tests install a stand-in.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace oauth {

// The user closed the window before the page reached the callback.
class WebAuthCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WebAuthenticator {
 public:
  virtual ~WebAuthenticator() = default;
  // The first URL of `callbackScheme` that `url` navigates to; throws WebAuthCancelled when the
  // window closes first, std::runtime_error when no window can be shown.
  virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) = 0;
};

class WebAuthentication {
 public:
  static void install(std::shared_ptr<WebAuthenticator> service);
  // The installed service, or nullptr.
  static std::shared_ptr<WebAuthenticator> service();
};

}  // namespace oauth
