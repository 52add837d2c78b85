// Stand-ins of the identity providers, on the second port (not under the backend base, so the
// client sends them no session headers): Google's authorization, token and key-set endpoints,
// Microsoft's (under /ms, with the tenant in the issuer), and the authentication back end's
// sign-in with a provider credential. Consent is given at once for the demo account; a test mode
// (Server::setProviderMode, POST test/provider-mode) makes them refuse, hang, or hand out tokens
// that must fail verification.
#include "devserver/src/areas/identity_providers.h"

#include "devserver/src/http_util.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <array>

namespace devserver {

namespace {

// Plays two OAuth 2.0 authorization-code providers and a sign-in service that accepts their access
// tokens. An authorization request stores a grant under a random code, the token exchange consumes
// that grant and records an access token, and the credential sign-in looks that token up before
// issuing an ID token of its own, so the calls only work in this order. Codes, access tokens and
// the test mode share one store and one mutex. The mode is read afresh at the authorization and
// again at the exchange, so a change between the two steps takes effect on a sign-in already under
// way.
constexpr const char* kDemoEmail = "demo@varnel.test";
constexpr const char* kGoogleSub = "google-demo-0001";
constexpr const char* kMicrosoftSub = "ms-demo-0001";
constexpr const char* kTenant = "5e1c2a9f-7b3d-4e8a-9c61-0d2f4b8a7e35";
constexpr const char* kMicrosoftRedirect = "myapp://auth";
// The message in setProviderModeRoute spells these names out by hand, so a mode added here has to
// be added there too, and the array size raised.
constexpr std::array<const char*, 9> kModes = {"ok",          "refuse",        "timeout",        "wrong_state",
                                               "no_id_token", "bad_signature", "wrong_audience", "wrong_issuer",
                                               "expired"};

// Escapes reserved characters so that a value can't break the query it is put in: "a&b=c" becomes
// "a%26b%3Dc".
std::string encode(const std::string& value) {
  return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

std::string withQuery(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& items) {
  std::string out = uri + (uri.find('?') == std::string::npos ? "?" : "&");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += '&';
    out += encode(items[i].first) + "=" + encode(items[i].second);
  }
  return out;
}

// Turns a PKCE verifier into its S256 challenge: the raw 32-byte digest, not its hex form, in
// URL-safe base64 without padding, which gives 43 characters. The result is compared as text with
// the challenge the client sent, so alphabet and padding must both match.
std::string s256(const std::string& verifier) {
  return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

// The flat error object of the OAuth token endpoint; credentialSignIn answers with a nested one
// instead.
void sendOAuthError(httplib::Response& res, int status, const std::string& error, const std::string& description) {
  sendJson(res, status, QJsonObject{{"error", qs(error)}, {"error_description", qs(description)}});
}

// Title and text are escaped here, so callers pass plain text and not markup.
void sendPage(httplib::Response& res, int status, const std::string& title, const std::string& text) {
  sendBody(res, status, "text/html; charset=utf-8",
           "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + util::htmlEscape(title) +
               "</title></head><body style=\"font-family:sans-serif;margin:40px\"><h2>" + util::htmlEscape(title) +
               "</h2><p>" + util::htmlEscape(text) + "</p></body></html>");
}

}  // namespace

// Nothing on the backend port; everything on the second one.
void IdentityProvidersArea::routes(Router&) {}

// The "/google" prefix is also the issuer that exchangeCode puts into Google's ID tokens, so the
// two have to change together. Both key-set addresses lead to one handler because one signer
// serves both providers.
void IdentityProvidersArea::echoRoutes(Router& echo) {
  echo.on({"GET"}, "/google/auth", this, &IdentityProvidersArea::googleAuthorize);
  echo.on({"POST"}, "/google/token", this, &IdentityProvidersArea::googleToken);
  echo.on({"GET"}, "/google/certs", this, &IdentityProvidersArea::providerKeys);
  echo.on({"GET"}, "/ms/common/oauth2/v2.0/authorize", this, &IdentityProvidersArea::microsoftAuthorize);
  echo.on({"POST"}, "/ms/common/oauth2/v2.0/token", this, &IdentityProvidersArea::microsoftToken);
  echo.on({"GET"}, "/ms/common/discovery/v2.0/keys", this, &IdentityProvidersArea::providerKeys);
  echo.on({"POST"}, R"(/identitytoolkit/v1/accounts:signInWithIdp)", this, &IdentityProvidersArea::credentialSignIn);
  echo.on({"POST"}, "/test/provider-mode", this, &IdentityProvidersArea::setProviderModeRoute);
}

// Built on each call from the port's current value. Issuers are made from it, so a token's "iss"
// names the port in use when the token was issued.
std::string IdentityProvidersArea::providersBase() const {
  return "http://127.0.0.1:" + std::to_string(context.echoPort.load());
}

// The name is checked before the lock is taken, as the list of modes is constant. An unknown name
// leaves the current mode as it was.
bool IdentityProvidersArea::setProviderMode(const std::string& mode) {
  if (!isProviderMode(mode)) return false;
  std::lock_guard lock(providers.mutex);
  providers.mode = mode;
  return true;
}

// Returns a copy taken under the lock. The mutex isn't recursive, so a caller must not hold it
// already; authorize and exchangeCode close their locked scopes before they call this.
std::string IdentityProvidersArea::providerMode() {
  std::lock_guard lock(providers.mutex);
  return providers.mode;
}

bool IdentityProvidersArea::isProviderMode(const std::string& mode) {
  return std::find(kModes.begin(), kModes.end(), mode) != kModes.end();
}

// The consent of one authorization request: a code for the demo account, sent back to the
// redirect URI with the request's state, or what the test mode asks for instead.
void IdentityProvidersArea::authorize(const Incoming& in, httplib::Response& res, const std::string& provider) {
  const Request& r = in.request;
  const std::string redirect = r.queryValue("redirect_uri");
  const std::string clientId = r.queryValue("client_id");
  const bool google = provider == "google";
  // Google's client may listen on any loopback port, so only the start of the address is compared;
  // Microsoft's must equal the one custom-scheme address exactly.
  const bool redirectOk = google ? redirect.rfind("http://127.0.0.1:", 0) == 0 : redirect == kMicrosoftRedirect;
  // Answered with a page and not a redirect, because at this point the redirect address itself may
  // be the part that is missing or wrong.
  if (clientId.empty() || r.queryValue("response_type") != "code" || !redirectOk) {
    sendPage(res, 400, "Sign-in error", "The request is missing its client, response type or redirect address.");
    return;
  }
  const std::string challenge = r.queryValue("code_challenge");
  // Google's flow must bring a challenge. Microsoft's may leave it out, but one that is sent has
  // to use S256, so the method "plain" is turned down for both.
  if ((google || !challenge.empty()) && (challenge.empty() || r.queryValue("code_challenge_method") != "S256")) {
    sendPage(res, 400, "Sign-in error", "PKCE with S256 is required.");
    return;
  }
  const std::string state = r.queryValue("state");
  const std::string mode = providerMode();
  // The hang: the page comes with status 200 and no Location, so the client's redirect address is
  // never called and its own time limit has to end the wait. No code is stored.
  if (mode == "timeout") {
    sendPage(res, 200, "Choose an account", "Waiting for you to choose an account...");
    return;
  }
  std::vector<std::pair<std::string, std::string>> items;
  if (mode == "refuse") {
    items = {{"error", "access_denied"}, {"error_description", "The user declined the consent."}};
  } else {
    const std::string code = "code-" + util::randomToken(24);
    {
      // The grant keeps what the exchange must repeat: provider, client, redirect address and
      // challenge. An empty challenge means that no verifier will be asked for.
      std::lock_guard lock(providers.mutex);
      providers.codes[code] = ProviderGrant{provider, clientId, redirect, challenge};
    }
    items = {{"code", code}};
    if (google) items.emplace_back("scope", r.queryValue("scope"));
  }
  // The state goes back on a refusal too, so the client can match the answer to its request. In
  // the wrong_state mode "abc" returns as "xabc", and a request without a state gets "x", so the
  // value differs in either case.
  if (!state.empty() || mode == "wrong_state") items.emplace_back("state", mode == "wrong_state" ? "x" + state : state);
  res.set_header("Location", withQuery(redirect, items));
  sendPage(res, 302, "Redirecting", "Returning to the application...");
}

// Trades a code for tokens. The form fields are checked first, then the code is taken out of the
// store, and only then is its grant compared with the request. A mismatch therefore uses the code
// up as well, and the client has to start again from the authorization.
void IdentityProvidersArea::exchangeCode(const Incoming& in, httplib::Response& res, const std::string& provider) {
  if (in.field("grant_type") != "authorization_code") {
    sendOAuthError(res, 400, "unsupported_grant_type", "Only authorization_code is supported.");
    return;
  }
  // Only the presence of a secret is checked, not its value; Microsoft's flow is not asked for
  // one.
  if (provider == "google" && in.field("client_secret").empty()) {
    sendOAuthError(res, 401, "invalid_client", "The client secret is missing.");
    return;
  }
  // Copied out so that the grant outlives the erased entry and the checks below run without the
  // lock.
  ProviderGrant grant;
  {
    // Finding and erasing happen under one lock, so of two simultaneous exchanges of the same code
    // just one succeeds.
    std::lock_guard lock(providers.mutex);
    const auto it = providers.codes.find(in.field("code"));
    if (it == providers.codes.end()) {
      sendOAuthError(res, 400, "invalid_grant", "The code is unknown or was used already.");
      return;
    }
    grant = it->second;
    providers.codes.erase(it);  // a code serves one exchange
  }
  if (grant.provider != provider || grant.clientId != in.field("client_id") ||
      grant.redirectUri != in.field("redirect_uri")) {
    sendOAuthError(res, 400, "invalid_grant", "The code was issued to another client or redirect address.");
    return;
  }
  // Hashes the verifier the same way the client made its challenge. The test is skipped for a
  // grant without a challenge, which authorize lets through only for Microsoft.
  if (!grant.challenge.empty() && s256(in.field("code_verifier")) != grant.challenge) {
    sendOAuthError(res, 400, "invalid_grant", "The code verifier does not match the challenge.");
    return;
  }

  const bool google = provider == "google";
  const std::string sub = google ? kGoogleSub : kMicrosoftSub;
  const std::string accessToken = provider + "-access-" + util::randomToken(32);
  {
    // Recorded so that credentialSignIn can later tell which provider and user the token stands
    // for.
    std::lock_guard lock(providers.mutex);
    providers.accessTokens[accessToken] = ProviderUser{provider, sub, kDemoEmail};
  }
  const std::string mode = providerMode();
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const bool expired = mode == "expired";
  // Each failing mode spoils one aspect and leaves the rest valid, so a client's checks can be
  // tested one by one. For expired, the times move two hours back with the lifetime still one
  // hour: at now = 10000, iat is 2800 and exp is 6400.
  QJsonObject claims{{"iss", qs(mode == "wrong_issuer" ? "https://issuer.invalid"
                                : google               ? providersBase() + "/google"
                                                       : providersBase() + "/ms/" + kTenant + "/v2.0")},
                     {"aud", qs(mode == "wrong_audience" ? "another-client" : grant.clientId)},
                     {"sub", qs(sub)},
                     {"email", kDemoEmail},
                     {"iat", expired ? now - 7200 : now},
                     {"exp", expired ? now - 3600 : now + 3600}};
  if (google) {
    claims.insert("azp", qs(grant.clientId));
    claims.insert("email_verified", true);
  } else {
    claims.insert("tid", kTenant);
    claims.insert("preferred_username", kDemoEmail);
    claims.insert("name", "Demo User");
  }
  QJsonObject reply{
      {"access_token", qs(accessToken)},
      {"token_type", "Bearer"},
      {"expires_in", 3599},
      {"scope", google ? "https://www.googleapis.com/auth/userinfo.email openid" : "openid profile email"},
      {"refresh_token", qs(provider + "-refresh-" + util::randomToken(32))}};
  // The reply stays a 200 in these modes too, so the client has to notice the absent or badly
  // signed token itself. The rogue signer has the same key id, which means a key lookup succeeds
  // and only the signature check fails.
  if (mode != "no_id_token")
    reply.insert("id_token", qs((mode == "bad_signature" ? providers.rogue : providers.signer).sign(claims)));
  sendJson(res, 200, reply);
}

// Publishes the regular signer's key alone. Adding the rogue one would let bad_signature tokens
// pass verification.
void IdentityProvidersArea::providerKeys(const Incoming&, httplib::Response& res) {
  sendJson(res, 200, QJsonObject{{"keys", QJsonArray{providers.signer.jwk()}}});
}

void IdentityProvidersArea::googleAuthorize(const Incoming& in, httplib::Response& res) {
  authorize(in, res, "google");
}
void IdentityProvidersArea::googleToken(const Incoming& in, httplib::Response& res) { exchangeCode(in, res, "google"); }
void IdentityProvidersArea::microsoftAuthorize(const Incoming& in, httplib::Response& res) {
  authorize(in, res, "microsoft");
}
void IdentityProvidersArea::microsoftToken(const Incoming& in, httplib::Response& res) {
  exchangeCode(in, res, "microsoft");
}

// accounts:signInWithIdp: the provider's access token (inside "postBody") for a user of the back
// end, with an ID token of the back end's own.
void IdentityProvidersArea::credentialSignIn(const Incoming& in, httplib::Response& res) {
  // Repeats the HTTP status as "code" inside a nested "error" object.
  auto refuse = [&res](int status, const std::string& message) {
    sendJson(res, status, QJsonObject{{"error", QJsonObject{{"code", status}, {"message", qs(message)}}}});
  };
  if (in.request.queryValue("key").empty()) {
    refuse(400, "API key not valid. Please pass a valid API key.");
    return;
  }
  // A body that isn't JSON yields an empty object, hence an empty access token, which the lookup
  // below refuses.
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body)).object();
  std::string providerId, accessToken;
  // "postBody" is itself a form-encoded string within the JSON. If a name occurs twice, the last
  // value counts.
  for (const auto& [k, v] : util::parseQuery(body.value("postBody").toString().toStdString())) {
    if (k == "providerId") providerId = v;
    if (k == "access_token") accessToken = v;
  }
  ProviderUser user;
  {
    std::lock_guard lock(providers.mutex);
    // The entry is read and not erased, so unlike a code an access token can be used for several
    // sign-ins.
    const auto it = providers.accessTokens.find(accessToken);
    if (it == providers.accessTokens.end()) {
      refuse(400, "INVALID_IDP_RESPONSE : the provider's access token is not valid");
      return;
    }
    user = it->second;
  }
  const std::string expectedProvider = user.provider == "google" ? "google.com" : "microsoft.com";
  if (providerId != expectedProvider) {
    refuse(400, "INVALID_IDP_RESPONSE : the credential is of another provider");
    return;
  }
  // Prefixed so that the back end's user id differs from the provider's: "google-demo-0001"
  // becomes "fb-google-demo-0001".
  const std::string localId = "fb-" + user.sub;
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // The test mode has no influence here: these claims are always current and signed with the
  // published key.
  const QJsonObject claims{{"iss", qs(providersBase() + "/securetoken")},
                           {"aud", "varnel-desktop"},
                           {"sub", qs(localId)},
                           {"email", qs(user.email)},
                           {"iat", now},
                           {"exp", now + 3600}};
  sendJson(res, 200,
           QJsonObject{{"kind", "identitytoolkit#VerifyAssertionResponse"},
                       {"providerId", qs(providerId)},
                       {"federatedId", qs(user.sub)},
                       {"localId", qs(localId)},
                       {"email", qs(user.email)},
                       {"idToken", qs(providers.signer.sign(claims))},
                       {"refreshToken", qs("fb-refresh-" + util::randomToken(32))},
                       {"expiresIn", "3600"}});
}

void IdentityProvidersArea::setProviderModeRoute(const Incoming& in, httplib::Response& res) {
  const std::string mode = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body))
                               .object()
                               .value("mode")
                               .toString()
                               .toStdString();
  // A malformed body or a missing "mode" gives an empty string, which is no known mode and ends
  // here as well.
  if (!isProviderMode(mode)) {
    sendJson(res, 400,
             failure("mode must be one of ok, refuse, timeout, wrong_state, no_id_token, bad_signature, "
                     "wrong_audience, wrong_issuer, expired"));
    return;
  }
  std::lock_guard lock(providers.mutex);
  providers.mode = mode;
  sendJson(res, 200, QJsonObject{{"success", true}, {"mode", qs(mode)}});
}

// Whether an ID token sent with a social registration is one the providers here signed, for `id`.
bool IdentityProvidersArea::idTokenNames(const std::string& idToken, const std::string& id) {
  // The signature comes first, so the claims below are read only from a token this signer accepts.
  if (!providers.signer.verify(idToken)) return false;
  const auto first = idToken.find('.');
  const auto last = idToken.rfind('.');
  // Takes the part between the first and the last dot: in "aaa.bbb.ccc" the dots are at 3 and 7,
  // so three characters from position 4 give "bbb".
  const QByteArray payload = QByteArray::fromStdString(idToken.substr(first + 1, last - first - 1));
  const QJsonObject claims =
      QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).object();
  // A token without "sub" reads as an empty string, so an empty id has to be ruled out or the two
  // would match.
  return !id.empty() && claims.value("sub").toString().toStdString() == id;
}

}  // namespace devserver
