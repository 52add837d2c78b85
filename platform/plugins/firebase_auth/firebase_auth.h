// The authentication back end's sign-in with a provider credential, for a provider sign-in that
// gave no ID token: the back end checks the provider's access token itself and answers with its
// own user. Behind an interface so that the app reaches it through one seam; the REST bridge speaks
// the back end's identity-toolkit protocol ("accounts:signInWithIdp") at an address it is given.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace plugins {

// A provider's credential as the back end takes it.
struct AuthCredential {
  QString providerId;    // "google.com", "microsoft.com"
  QString signInMethod;  // "google.com" for Google, "oauth" for a generic OAuth provider
  QString accessToken;
  QString idToken;  // "" when there is none
};

struct FirebaseUser {
  QString uid;
  QString email;    // "" when the back end has none
  QString idToken;  // the back end's own ID token for the user
};

// A refusal of the back end (its error message) or a failed request.
class FirebaseAuthException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FirebaseAuthBackend {
 public:
  virtual ~FirebaseAuthBackend() = default;
  virtual QCoro::Task<FirebaseUser> signInWithCredential(AuthCredential credential) = 0;
};

// The back end the app signs in to: the installed one (tests put theirs here), else nullptr and
// the caller builds the REST bridge with its settings.
class FirebaseAuth {
 public:
  static void install(std::shared_ptr<FirebaseAuthBackend> backend);
  static std::shared_ptr<FirebaseAuthBackend> installed();
};

class FirebaseAuthRest : public FirebaseAuthBackend {
 public:
  // `baseUrl`: the identity toolkit's address, ending in "/"; `apiKey`: the project's key.
  FirebaseAuthRest(QUrl baseUrl, QString apiKey, int transferTimeoutMs);
  QCoro::Task<FirebaseUser> signInWithCredential(AuthCredential credential) override;

 private:
  QUrl baseUrl_;
  QString apiKey_;
  int transferTimeoutMs_;
};

}  // namespace plugins
