// The web-authentication service on Qt WebEngine: a window of its own with a private (off the
// record) browser profile. The first navigation to the callback scheme, a redirect included, is
// caught before it is loaded and ends the run; closing the window first cancels it.
#pragma once

#include "platform/oauth/web_authenticator.h"

class QWidget;

namespace web_auth {

class WebEngineAuthenticator : public oauth::WebAuthenticator {
 public:
  // `title`: the window's title.
  explicit WebEngineAuthenticator(QString title);
  QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override;

 private:
  QString title_;
};

}  // namespace web_auth
