// The sign-in window on Qt WebEngine, run by the sign-in helper program only (never inside the
// client): a private (off the record) browser profile, and a page that may go nowhere but https
// (plain http to this computer alone, where the stand-in providers run) and the callback scheme.
// The first navigation to the callback scheme, a redirect or a script's included, ends the run;
// any other scheme is refused and never handed to the system; new windows and downloads are
// refused. Closing the window first (its button or Escape) cancels.
#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineProfile;

namespace web_auth {

// Whether the sign-in page may navigate to `url` (the callback scheme aside).
bool navigationAllowed(const QUrl& url);

class SignInWindow : public QWidget {
  Q_OBJECT
 public:
  SignInWindow(const QString& title, const QUrl& url, const QString& callbackScheme);
  ~SignInWindow() override;

 signals:
  // Once, when the window closes: the callback reached, or an empty URL.
  void finished(const QUrl& result);
  // A navigation, new window or download the page asked for and was refused.
  void refused(const QUrl& url);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool reported_ = false;
  QWebEngineProfile* profile_;
  QUrl result_;
};

}  // namespace web_auth
