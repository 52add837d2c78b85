// Stand-ins for the user's browser in the sign-in tests: one that opens a consent URL and follows
// its redirects (to the app's loopback listener), and a web-authentication window that follows
// redirects until the first address of the callback scheme.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>

#include "platform/oauth/web_authenticator.h"

namespace testing {

// What the browser ended on: the last status and page.
struct BrowserVisit {
  bool done = false;
  int status = 0;
  QByteArray page;
  QUrl url;
};

class StandInBrowser {
 public:
  // Starts loading `url` (redirects followed) and returns at once; `visit()` fills in when done.
  void open(const QUrl& url);
  const BrowserVisit& visit() const { return visit_; }
  int opened() const { return opened_; }

 private:
  QNetworkAccessManager nam_;
  BrowserVisit visit_;
  int opened_ = 0;
};

// The web-authentication service as a window would do it, without a window: follows the page's
// redirects and returns the first address of the callback scheme; an address that ends on a page
// instead (the provider waits for the user) counts as the user closing the window.
class StandInWebAuthenticator : public oauth::WebAuthenticator {
 public:
  QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override;
  int calls = 0;
  QUrl lastUrl;

 private:
  QNetworkAccessManager nam_;
};

}  // namespace testing
