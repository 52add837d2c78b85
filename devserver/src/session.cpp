/*
 * Keeps the accounts and bearer tokens of the emulated backend in two maps guarded by one mutex.
 * Accounts come from the constructor's seeds, addUser, signUp or socialSignIn, and leave as copied
 * UserRecords. A token refers to its account only by e-mail: issue records it, check looks it up
 * for a request, and setTokenState or revoke changes what check will answer. The mutex is not
 * recursive, so the helpers createAccount and issueLocked take no lock and need the caller to hold
 * it.
 */
#include "devserver/src/session.h"

#include "devserver/src/http_util.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace devserver {

Sessions::Sessions() {
  addUser(demoEmail, demoPassword, "demo-uid-0001", "1001");
  addUser(friendEmail, friendPassword, "friend-uid-0002", "1002");
}

std::string Sessions::hashPassword(const std::string& salt, const std::string& password) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArray::fromStdString(salt));
  hash.addData(QByteArray::fromStdString(password));
  return hash.result().toHex().toStdString();
}

// Stores a new account under its lower-cased e-mail, replacing one already there with its social
// links. The counter ends above every numeric id seen: the seeds "1001" and "1002" move it to
// 1003, which the first sign-up gets. An empty password leaves the hash empty, so signIn refuses
// that account.
Sessions::Account& Sessions::createAccount(const std::string& email, const std::string& password, std::string uid,
                                           std::string userId) {
  Account account;
  account.user.email = util::toLower(email);
  account.user.uid = uid.empty() ? util::randomToken(28) : std::move(uid);
  if (userId.empty()) {
    userId = std::to_string(nextUserId_);
  }
  if (const long long n = util::parseNonNegative(userId, -1); n >= nextUserId_) {
    nextUserId_ = n;
  }
  ++nextUserId_;
  account.user.userId = std::move(userId);
  if (!password.empty()) {
    account.salt = util::randomToken(16);
    account.passwordHash = hashPassword(account.salt, password);
  }
  auto& slot = accounts_[account.user.email];
  slot = std::move(account);
  return slot;
}

void Sessions::addUser(const std::string& email, const std::string& password, const std::string& uid,
                       const std::string& userId) {
  std::lock_guard lock(mutex_);
  createAccount(email, password, uid, userId);
}

// The given password is hashed with the account's own salt and compared with the stored hex
// digest.
std::optional<UserRecord> Sessions::signIn(const std::string& email, const std::string& password) {
  std::lock_guard lock(mutex_);
  const auto it = accounts_.find(util::toLower(util::trim(email)));
  if (it == accounts_.end() || it->second.passwordHash.empty() ||
      hashPassword(it->second.salt, password) != it->second.passwordHash) {
    return std::nullopt;
  }
  UserRecord user = it->second.user;
  user.isNewUser = false;
  return user;
}

std::optional<UserRecord> Sessions::signUp(const std::string& email, const std::string& password) {
  std::lock_guard lock(mutex_);
  const std::string key = util::toLower(util::trim(email));
  if (accounts_.count(key)) return std::nullopt;
  UserRecord user = createAccount(key, password, {}, {}).user;
  // Set on the copy only; the stored record keeps false, so later lookups do not report a new
  // user.
  user.isNewUser = true;
  return user;
}

// A linked id wins over the e-mail: once an id is linked to one account, calling with another
// e-mail still returns that account.
UserRecord Sessions::socialSignIn(const std::string& provider, const std::string& id, const std::string& email) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, account] : accounts_) {
    const auto linked = account.socialIds.find(provider);
    if (linked != account.socialIds.end() && linked->second == id) {
      UserRecord user = account.user;
      user.isNewUser = false;
      return user;
    }
  }
  const std::string key = util::toLower(util::trim(email));
  if (auto it = accounts_.find(key); it != accounts_.end()) {
    it->second.socialIds[provider] = id;
    UserRecord user = it->second.user;
    user.isNewUser = false;
    return user;
  }
  Account& account = createAccount(key, {}, {}, {});
  account.socialIds[provider] = id;
  UserRecord user = account.user;
  user.isNewUser = true;
  return user;
}

std::optional<UserRecord> Sessions::findByEmail(const std::string& email) const {
  std::lock_guard lock(mutex_);
  const auto it = accounts_.find(util::toLower(util::trim(email)));
  if (it == accounts_.end()) return std::nullopt;
  return it->second.user;
}

std::optional<UserRecord> Sessions::findByUid(const std::string& uid) const {
  if (uid.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  for (const auto& [email, account] : accounts_) {
    if (account.user.uid == uid) return account.user;
  }
  return std::nullopt;
}

std::string Sessions::issueLocked(const std::string& email) {
  std::string token = "dev-" + util::randomToken(40);
  tokens_[token] = Token{TokenState::valid, email};
  return token;
}

// Only the access token is recorded, so check answers notFound for the refresh token.
IssuedTokens Sessions::issue(const std::string& email) {
  std::lock_guard lock(mutex_);
  return IssuedTokens{issueLocked(util::toLower(email)), "devr-" + util::randomToken(40)};
}

// An absent header, another scheme or "bearerX" leaves the outcome at missing. "Bearer abc" looks
// up "abc", while a bare "Bearer" looks up the empty token.
SessionCheck Sessions::check(const std::optional<std::string>& authorization) {
  SessionCheck result;
  if (!authorization) return result;
  const std::string value = util::trim(*authorization);
  if (util::toLower(value.substr(0, 6)) != "bearer") return result;
  if (value.size() > 6 && value[6] != ' ') return result;  // another scheme that starts with "bearer"
  result.token = util::trim(value.size() > 6 ? value.substr(7) : std::string());

  std::lock_guard lock(mutex_);
  const auto it = tokens_.find(result.token);
  if (it == tokens_.end() || it->second.state == TokenState::unknown) {
    result.outcome = SessionCheck::Outcome::notFound;
    return result;
  }
  result.email = it->second.email;
  switch (it->second.state) {
    case TokenState::expired:
      result.outcome = SessionCheck::Outcome::expired;
      break;
    case TokenState::renew:
      result.outcome = SessionCheck::Outcome::passed;
      // The old token stays in the renew state, so each further check with it issues another fresh
      // token for the same account.
      result.renewedToken = issueLocked(result.email);
      break;
    default:
      result.outcome = SessionCheck::Outcome::passed;
  }
  return result;
}

void Sessions::setTokenState(const std::string& token, TokenState state) {
  std::lock_guard lock(mutex_);
  if (state == TokenState::unknown) {
    tokens_.erase(token);
  } else {
    // Keeps the e-mail of an issued token; a token not seen before is created without one.
    tokens_[token].state = state;
  }
}

void Sessions::revoke(const std::string& token) {
  std::lock_guard lock(mutex_);
  tokens_.erase(token);
}

}  // namespace devserver
