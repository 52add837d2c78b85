// In-memory accounts and bearer tokens of the devserver.
#pragma once

#include "devserver/src/server.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace devserver {

struct UserRecord {
  std::string email;  // stored lower-cased
  std::string uid;
  std::string userId;
  bool isNewUser = false;
};

struct IssuedTokens {
  std::string accessToken;
  std::string refreshToken;
};

// Outcome of the session check of one request.
struct SessionCheck {
  enum class Outcome { passed, missing, expired, notFound };
  Outcome outcome = Outcome::missing;
  std::string token;         // the bearer token presented
  std::string email;         // the account the token belongs to ("" for tokens set up by a test)
  std::string renewedToken;  // set when the token was due for renewal: a fresh valid token

  // The user of the request, the key of their per-user state: the account's e-mail, or the token
  // itself for a token that a test set up without an account.
  std::string userKey() const { return email.empty() ? "token:" + token : email; }
};

class Sessions {
 public:
  static constexpr const char* demoEmail = "demo@varnel.test";
  static constexpr const char* demoPassword = "varnel-demo";
  // A second account, for what one user does for another (invitations to a space).
  static constexpr const char* friendEmail = "friend@varnel.test";
  static constexpr const char* friendPassword = "varnel-friend";

  Sessions();

  void addUser(const std::string& email, const std::string& password, const std::string& uid,
               const std::string& userId);

  // The account when the password matches, else nothing.
  std::optional<UserRecord> signIn(const std::string& email, const std::string& password);
  // Creates a password account; nothing when the e-mail is taken.
  std::optional<UserRecord> signUp(const std::string& email, const std::string& password);
  // The account linked to (provider, id), else the account of the e-mail (which gets linked), else a
  // new account; `isNewUser` tells whether it was created now.
  UserRecord socialSignIn(const std::string& provider, const std::string& id, const std::string& email);
  std::optional<UserRecord> findByEmail(const std::string& email) const;
  std::optional<UserRecord> findByUid(const std::string& uid) const;

  IssuedTokens issue(const std::string& email);

  // `authorization` is the value of the Authorization header, or nothing when absent.
  SessionCheck check(const std::optional<std::string>& authorization);

  void setTokenState(const std::string& token, TokenState state);
  void revoke(const std::string& token);

 private:
  struct Account {
    UserRecord user;
    std::string salt;
    std::string passwordHash;                      // empty for accounts made by a social sign-in
    std::map<std::string, std::string> socialIds;  // provider -> id
  };
  struct Token {
    TokenState state = TokenState::valid;
    std::string email;
  };

  static std::string hashPassword(const std::string& salt, const std::string& password);
  Account& createAccount(const std::string& email, const std::string& password, std::string uid, std::string userId);
  std::string issueLocked(const std::string& email);

  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;  // by lower-cased e-mail
  std::map<std::string, Token> tokens_;
  long long nextUserId_ = 1001;
};

}  // namespace devserver
