// The web-authentication service through the sign-in helper program: the window (and with it the
// browser engine) runs in a process of its own, started for one sign-in only. The helper hands
// back the first address of the callback scheme on its output; its window closed first is the
// user's cancellation.
#pragma once

#include <QPointer>
#include <QProcess>
#include <QStringList>

#include "platform/oauth/web_authenticator.h"

namespace oauth {

class HelperWebAuthenticator : public WebAuthenticator {
 public:
  // `program`: the helper's path; `title`: the window's title.
  HelperWebAuthenticator(QString program, QString title);
  ~HelperWebAuthenticator() override;
  QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override;
  // Closes the window of the sign-in under way, if any (it is then cancelled).
  void closeWindow();
  // What the last run's page asked for and was refused: schemes, as "mailto:".
  QStringList refusedNavigations() const { return refused_; }

 private:
  QString program_;
  QString title_;
  QPointer<QProcess> running_;
  QStringList refused_;
};

}  // namespace oauth
