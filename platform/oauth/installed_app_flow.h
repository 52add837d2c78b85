// OAuth 2.0 for installed applications: the authorization-code grant with PKCE (S256) over a
// loopback redirect. A one-shot listener on 127.0.0.1 with a port the system picks takes the first
// request the browser sends to it, checks its state, exchanges the code and answers the browser;
// the whole run is bounded by a time limit. Nothing here is logged.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <stdexcept>

namespace oauth {

class OAuthError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InstalledAppConfig {
  QUrl authorizationUrl;
  QUrl tokenUrl;
  QString clientId;
  QString clientSecret;
  QStringList scopes;
  int timeoutMs = 60000;  // the whole run, consent and exchange
};

struct OAuthTokens {
  QString accessToken;
  QString idToken;  // "" when the provider sent none
  QString refreshToken;
  QStringList scopes;
};

// A fresh PKCE verifier (43 characters from 32 random bytes of the system's secure source) and
// its S256 challenge; a state value of 16 such bytes.
QString makeCodeVerifier();
QString codeChallengeS256(const QString& verifier);
QString makeState();

class InstalledAppFlow {
 public:
  // Called once with the consent URL; it hands the URL to a browser and returns at once.
  using ConsentPrompt = std::function<void(const QUrl& url)>;
  // The tokens of a finished run; throws OAuthError for a refusal, a wrong state, a failed
  // exchange or the time limit. The listener is closed when this returns either way.
  static QCoro::Task<OAuthTokens> run(InstalledAppConfig config, ConsentPrompt prompt);
};

}  // namespace oauth
