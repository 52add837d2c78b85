// Accounts: sign-in, sign-up, password reset, the account record, sign-out and social sign-in.
#include "devserver/src/areas/accounts.h"

#include "devserver/src/areas/identity_providers.h"
#include "devserver/src/http_util.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace devserver {

namespace {

// Turns account requests into JSON replies, while the accounts and tokens themselves live in the
// shared `sessions` object. A request passes the router's shape check, then its handler cleans the
// fields, asks `sessions` for the decision and sends the reply. Successful sign-in, sign-up and
// social sign-in all end in accountReply, which issues the token pair. Reading the record and
// signing out start with requireSession instead, which answers a refusal itself, so those handlers
// just return when it yields nothing.
QJsonObject userJson(const UserRecord& user) {
  return QJsonObject{{"user_id", qs(user.userId)},       {"uid", qs(user.uid)}, {"email", qs(user.email)},
                     {"phone_number", QJsonValue::Null}, {"logged_in", true},   {"is_new_user", user.isNewUser}};
}

// A plausibility check, not full address syntax: exactly one '@' with something on both sides, and
// no whitespace. "a@b" passes (at = 1, 2 < 3); "a@" fails because 2 < 2 is false. Callers trim
// first, since a stray space around the address would fail it.
bool looksLikeEmail(const std::string& email) {
  const auto at = email.find('@');
  return at != std::string::npos && at > 0 && at + 1 < email.size() && email.find('@', at + 1) == std::string::npos &&
         email.find_first_of(" \t\r\n") == std::string::npos;
}

// Counts code points by skipping UTF-8 continuation bytes (those of the form 10xxxxxx): "é" is the
// two bytes C3 A9 and counts as 1.
std::size_t utf8Length(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void AccountsArea::routes(Router& api) {
  const Expect signIn = Expect::multipart({"email", "password", "platform"}).inOrder();
  api.on({"POST"}, "/app/signin", signIn, this, &AccountsArea::signIn);
  api.on({"POST"}, "/app/signup", signIn, this, &AccountsArea::signUp);
  api.on({"POST"}, "/app/forgot-password", Expect::multipart({"email"}), this, &AccountsArea::forgotPassword);
  // With afterSession the router only hands the shape to the handler, so userInfo and signOut must
  // call requireSession before they read a field.
  api.on({"POST"}, "/app/getUserInfoByEmail", Expect::form({"email"}).afterSession(), this, &AccountsArea::userInfo);
  api.on({"POST"}, "/app/signout", Expect::multipart({"email"}).afterSession(), this, &AccountsArea::signOut);
  // The ID token beside the provider's id lets this server check the sign-in (the client sends it
  // so that the bare id is not taken on trust).
  api.on({"POST"}, "/app/social_register_user",
         Expect::form({"app_id", "google_id", "fb_id", "ms_id", "email", "platform"}).inOrder().also({"id_token"}),
         this, &AccountsArea::socialRegister);
}

// Every call issues new tokens, so call it only once the sign-in has been accepted. The tokens go
// inside "data", unlike a renewed token, which addRenewal puts at the top level.
QJsonObject AccountsArea::accountReply(const std::string& message, const UserRecord& user) {
  const IssuedTokens tokens = sessions.issue(user.email);
  QJsonObject data = userJson(user);
  data.insert("access_token", qs(tokens.accessToken));
  data.insert("refresh_token", qs(tokens.refreshToken));
  return QJsonObject{{"success", true}, {"message", qs(message)}, {"data", data}};
}

void AccountsArea::signIn(const Incoming& in, httplib::Response& res) {
  const std::string email = util::trim(in.field("email"));
  // Taken as sent, unlike the email: spaces may be part of a password.
  const std::string password = in.field("password");
  if (email.empty() || password.empty()) {
    sendJson(res, 400, failure("Email and password are required"));
    return;
  }
  const auto user = sessions.signIn(email, password);
  if (!user) {
    sendJson(res, 401, failure("Invalid email or password"));
    return;
  }
  sendJson(res, 200, accountReply("Login successful", *user));
}

void AccountsArea::signUp(const Incoming& in, httplib::Response& res) {
  const std::string email = util::trim(in.field("email"));
  const std::string password = in.field("password");
  if (!looksLikeEmail(email)) {
    sendJson(res, 400, failure("Please enter a valid email address"));
    return;
  }
  // Characters, not bytes: "pässwor" takes 8 bytes but has 7 characters and is refused.
  if (utf8Length(password) < 8) {
    sendJson(res, 400, failure("Password must be at least 8 characters long"));
    return;
  }
  const auto user = sessions.signUp(email, password);
  if (!user) {
    sendJson(res, 409, failure("An account with this email already exists"));
    return;
  }
  sendJson(res, 200, accountReply("Account created successfully", *user));
}

void AccountsArea::forgotPassword(const Incoming& in, httplib::Response& res) {
  // The same answer whether or not an account exists, so that the endpoint tells nobody which
  // addresses have one.
  if (!looksLikeEmail(util::trim(in.field("email")))) {
    // This endpoint's replies carry "status" where the others have "success", so failure() does
    // not fit here.
    sendJson(res, 400, QJsonObject{{"status", false}, {"message", "Please enter a valid email address"}});
    return;
  }
  sendJson(res, 200,
           QJsonObject{
               {"status", true},
               {"message", "If an account exists for this email, we have sent instructions to reset your password."}});
}

void AccountsArea::userInfo(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  std::string email = util::toLower(util::trim(in.field("email")));
  // An empty field means the session's own account.
  if (email.empty()) email = session->email;
  QJsonObject reply;
  int status = 200;
  // The requested address is lower-cased above, so a different case of the user's own address
  // still matches.
  if (!session->email.empty() && email != session->email) {
    status = 403;
    reply = failure("You can only read your own account");
  } else if (const auto user = sessions.findByEmail(email)) {
    reply = QJsonObject{{"success", true}, {"message", "User info fetched"}, {"data", userJson(*user)}};
    // The record comes with a renewed token for the account; the one presented stays valid, so
    // that requests already under way with it still pass.
    if (session->renewedToken.empty() && !session->email.empty())
      reply.insert("access_token", qs(sessions.issue(session->email).accessToken));
  } else {
    status = 404;
    reply = failure("User not found");
  }
  // Runs for the 403 and 404 too, so a token renewed during the check reaches the client even
  // then. It must follow the branches, which assign `reply` as a whole. The success branch issues
  // a token only when there is no renewed one, so neither overwrites the other.
  addRenewal(reply, *session);
  sendJson(res, status, reply);
}

void AccountsArea::signOut(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  // A session that ends gets no renewed token; the one presented is forgotten.
  sessions.revoke(session->token);
  // The check may have just issued this token; the reply does not mention it, and it would
  // otherwise outlive the session.
  if (!session->renewedToken.empty()) sessions.revoke(session->renewedToken);
  sendJson(res, 200, QJsonObject{{"success", true}, {"message", "Logged out successfully"}});
}

void AccountsArea::socialRegister(const Incoming& in, httplib::Response& res) {
  // The order decides when several ids are filled in: with both "google_id" and "fb_id" set, the
  // loop stops at google. It differs from the order of the form's fields.
  static const std::vector<std::pair<std::string, std::string>> providers = {
      {"google_id", "google"}, {"ms_id", "microsoft"}, {"fb_id", "facebook"}, {"app_id", "apple"}};
  const std::string email = util::trim(in.field("email"));
  if (!looksLikeEmail(email)) {
    sendJson(res, 400, failure("A valid email is required"));
    return;
  }
  for (const auto& [key, provider] : providers) {
    const std::string id = util::trim(in.field(key));
    // The client may send all the id fields and leave the unused ones blank.
    if (id.empty()) continue;
    // A provider's ID token, when the client sends one, must be one of ours and name this id.
    const std::string idToken = in.field("id_token");
    if (!idToken.empty() && !providers_.idTokenNames(idToken, id)) {
      // A mismatch ends the request; the remaining providers are not tried.
      sendJson(res, 401, failure("The sign-in could not be verified"));
      return;
    }
    const UserRecord user = sessions.socialSignIn(provider, id, email);
    sendJson(res, 200, accountReply(user.isNewUser ? "Account created successfully" : "Login successful", user));
    return;
  }
  // Reached only when all four ids are absent or blank.
  sendJson(res, 400, failure("A social account id is required"));
}

}  // namespace devserver
