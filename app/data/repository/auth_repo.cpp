/*
 * Carries out the account operations against the backend: password sign-in and sign-up, password
 * reset, user refresh, sign-out and the two social sign-ins. The password pair runs through one
 * shared request; each social flow first gets tokens from its provider, then both meet in
 * _handleUserCreds, which turns them into an id, an e-mail and a proof token and registers these
 * with the backend. Nothing is kept here between calls but the ID-token verifier: the session
 * lives in UserProvider, the signing-out flag in SessionEvents and the IP address in LocalStore.
 * Overlay and toasts are handled by hand on each exit path, so a new exit has to settle both.
 */
#include "app/data/repository/auth_repo.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/log_masking.h"
#include "app/routes/app_routes.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "app/utils/session_events.h"
#include "platform/oauth/id_token_verifier.h"
#include "platform/oauth/installed_app_flow.h"
#include "platform/oauth/web_authenticator.h"
#include "platform/plugins/firebase_core/firebase_core.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {

// Passed as the second argument of myShowToast; the info kind serves a consent page that would not
// open and a sign-out that did not go through.
constexpr int kSuccessToast = 1;
constexpr int kErrorToast = 2;
constexpr int kInfoToast = 3;

QString somethingWentWrong() { return QStringLiteral("Something went wrong"); }

QString ipEchoJsonUrl() {
  // The configured address keeps its own query: one ending in "?a=1" comes out as
  // "?a=1&format=json".
  QUrl url(AppSettings::ipEchoUrl());
  QUrlQuery q(url);
  q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
  url.setQuery(q);
  return url.toString();
}

// For sign-in, sign-up, password reset and sign-out; the other form posts declare a URL-encoded
// body instead.
HeaderMap multipartHeaders() {
  return HeaderMap{{QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
}

// Empty when nobody is signed in or the user has no e-mail; the requests that use it are then
// still sent, with an empty field.
QString signedInEmail() {
  const auto& user = UserProvider::user();
  return user && user->email ? *user->email : QString();
}

// A reply map from a decoded reply: an object, or nothing for an empty reply. Anything else is a
// reply that cannot be read.
std::optional<QJsonObject> replyMap(const QJsonValue& reply) {
  if (reply.isUndefined() || reply.isNull()) return std::nullopt;
  // Not an invalid_argument, as in messageOf: accountRequest therefore handles it like a failed
  // request for sign-up too, with a toast, and does not rethrow it.
  if (!reply.isObject()) throw std::runtime_error("the reply is not a JSON object");
  return reply.toObject();
}

// The reply's `message` when it is a text; a `message` of another type is an error that is not a
// failed request.
std::optional<QString> messageOf(const QJsonObject& reply) {
  const QJsonValue m = reply.value(QStringLiteral("message"));
  if (m.isUndefined() || m.isNull()) return std::nullopt;
  // The exception type matters: accountRequest has a separate handler for invalid_argument, which
  // is how sign-up passes this case on to its caller.
  if (!m.isString()) throw std::invalid_argument("type error: 'message' is not a String");
  return m.toString();
}

// An object goes back to compact JSON because the masker takes a body and its content type; a
// scalar reply such as 42 is given as plain text.
QString maskedReply(const QJsonValue& reply) {
  if (!reply.isObject()) return reply.toVariant().toString();
  const QByteArray json = QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact);
  return LogMasking::body(json, QStringLiteral("application/json"));
}

// Sign-in and sign-up share one form. A reply is a session only with `success` true: a refusal
// toasts the backend's message (or `fallback`), and a reply that does not say it accepted toasts
// `fallback`. A `message` that is not text is a failure of sign-in and is passed on by sign-up.
QCoro::Task<std::optional<QJsonObject>> accountRequest(QString path, QString email, QString password, bool isSignUp,
                                                       QString fallback) {
  try {
    const FormMap form{{QStringLiteral("email"), email},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("platform"), QStringLiteral("windows")}};
    // Sign-in sends only its own header; sign-up adds the client's default headers.
    const std::optional<QJsonObject> reply =
        replyMap(co_await ApiClient::instance().post(path, form, multipartHeaders(), isSignUp));
    if (!reply) co_return std::nullopt;
    const QJsonValue success = reply->value(QStringLiteral("success"));
    // The comparison is strict about type: a `success` of 1 or "true" equals neither true nor
    // false, so it is not a session, its `message` is not read and the fallback is toasted.
    if (success == QJsonValue(true)) co_return reply;
    // Only an explicit refusal has its message read. With false and "Wrong password" the user sees
    // that text; with false and a null or empty message, the fallback.
    const QString message = success == QJsonValue(false) ? messageOf(*reply).value_or(QString()) : QString();
    MyToast::myShowToast(message.isEmpty() ? fallback : message, kErrorToast);
    co_return std::nullopt;
  } catch (const std::invalid_argument& e) {
    // This handler has to stand before the one for std::exception, which would otherwise catch the
    // same error first. Rethrowing leaves the coroutine at once, so sign-up shows no toast for it.
    if (isSignUp) throw;
    logE(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
  }
  // Reached only from the handlers, since every path through the try block returns.
  MyToast::myShowToast(fallback, kErrorToast);
  co_return std::nullopt;
}

// --- social sign-in ---

const QString kMsRedirectUri = QStringLiteral("myapp://auth");
// Has to stay the scheme of kMsRedirectUri: the provider is sent the full address while the
// web-authentication service is given only this scheme.
const QString kMsCallbackScheme = QStringLiteral("myapp");
// Without "openid" the provider issues no ID token, and continueWithMS fails on the token
// response.
const QString kMsScope = QStringLiteral("openid profile email");
// "openid" is what brings an ID token here as well; without that token the sign-in goes through
// the authentication back end instead.
const QStringList kGoogleScopes{QStringLiteral("https://www.googleapis.com/auth/userinfo.email"),
                                QStringLiteral("openid")};

QString socialFailure() { return QStringLiteral("Something went wrong. Please try again."); }

HeaderMap formHeaders() {
  return HeaderMap{{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")},
                   {QStringLiteral("Accept"), QStringLiteral("application/json")}};
}

// A claim of a verified ID token: "" when absent, a failure when it is not text.
QString textClaim(const QJsonObject& claims, const QString& name) {
  const QJsonValue v = claims.value(name);
  if (v.isUndefined() || v.isNull()) return {};
  if (!v.isString()) throw std::runtime_error(("the ID token's '" + name + "' is not a text").toStdString());
  return v.toString();
}

// The audience is this application's own client id, so a genuine token that the same provider
// issued to another application does not match.
oauth::IdTokenCheck idTokenCheck(SocialProvider provider) {
  if (provider == SocialProvider::microsoft)
    return {.jwksUrl = QUrl(AppSettings::msKeysUrl()),
            .issuers = {AppSettings::msIssuer()},
            .audience = AppSettings::msClientId()};
  return {.jwksUrl = QUrl(AppSettings::googleKeysUrl()),
          .issuers = AppSettings::googleIssuers(),
          .audience = AppSettings::googleClientId()};
}

// Built on first use and shared by both providers from then on; the timeout is read at that
// moment, so a later change of the setting does not reach it.
oauth::IdTokenVerifier& idTokenVerifier() {
  static oauth::IdTokenVerifier verifier(AppSettings::httpTimeoutMs());
  return verifier;
}

// An installed back end takes precedence. Otherwise each call makes a new REST client, with an
// empty key when no Firebase app is set up.
std::shared_ptr<plugins::FirebaseAuthBackend> authBackend() {
  if (auto installed = plugins::FirebaseAuth::installed()) return installed;
  const auto app = plugins::FirebaseCore::app();
  return std::make_shared<plugins::FirebaseAuthRest>(QUrl(AppSettings::firebaseAuthUrl()),
                                                     app ? app->apiKey : QString(), AppSettings::httpTimeoutMs());
}

// The consent prompt of the Google flow: the consent URL in the system browser.
void openConsentPage(const QUrl& url) {
  qDebug().noquote() << "Consent URL:" << LogMasking::url(url);
  // Opening is tried only when the address can be launched; failing either step ends in the toast.
  // The sign-in flow gets no result from this function, so it is not told that no page opened.
  if (plugins::UrlLauncher::canLaunch(url) && plugins::UrlLauncher::open(url)) return;
  qDebug().noquote() << "Could not launch" << LogMasking::url(url);
  MyToast::myShowToast(QStringLiteral("Error while authenticating"), kInfoToast);
}

}  // namespace

// The false does two things in accountRequest: it leaves out the client's default headers, and it
// turns a non-text `message` into a toast.
QCoro::Task<std::optional<QJsonObject>> AuthRepository::login(QString email, QString password) {
  co_return co_await accountRequest(QStringLiteral("app/signin"), email, password, false,
                                    QStringLiteral("Login failed"));
}

// The true adds the default headers and lets the error for a non-text `message` through to the
// caller.
QCoro::Task<std::optional<QJsonObject>> AuthRepository::signUp(QString email, QString password) {
  co_return co_await accountRequest(QStringLiteral("app/signup"), email, password, true,
                                    QStringLiteral("Sign Up failed"));
}

QCoro::Task<std::optional<QJsonObject>> AuthRepository::resetPassword(QString email) {
  const QString fallback = somethingWentWrong();
  std::optional<QJsonObject> reply;
  try {
    const FormMap form{{QStringLiteral("email"), email}};
    reply =
        replyMap(co_await ApiClient::instance().post(QStringLiteral("app/forgot-password"), form, multipartHeaders()));
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
    MyToast::myShowToast(fallback, kErrorToast);
    co_return std::nullopt;
  }
  const QString message = reply ? messageOf(*reply).value_or(QString()) : QString();
  // This endpoint reports through `status`, and only a literal false is a refusal: {"status":
  // false, "message": "Unknown address"} gives an error toast with that text, while a reply with a
  // message and no `status` counts as accepted. The reply is returned in both cases.
  const bool refused = !reply || reply->value(QStringLiteral("status")) == QJsonValue(false);
  MyToast::myShowToast(message.isEmpty() ? fallback : message, refused ? kErrorToast : kSuccessToast);
  co_return reply;
}

QCoro::Task<> AuthRepository::updateUserInfo() { return _updateUserInfo(false); }

// `isRepeat` marks the second run, started after a token renewal, and keeps it from starting a
// third.
QCoro::Task<> AuthRepository::_updateUserInfo(bool isRepeat) {
  try {
    const HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
    const FormMap form{{QStringLiteral("email"), signedInEmail()}};
    const QJsonValue reply =
        co_await ApiClient::instance().post(QStringLiteral("app/getUserInfoByEmail"), form, headers);
    qDebug().noquote() << "User info response:" << maskedReply(reply);
    // A reply that is no object reads as an empty one here, so it fails the check for a boolean
    // below and is only logged.
    const QJsonValue success = reply.toObject().value(QStringLiteral("success"));
    if (!success.isBool()) throw std::runtime_error("the reply has no boolean 'success'");
    if (!success.toBool()) co_return;
    if (const auto token = renewedAccessToken(reply)) {
      // Stored before the repeat is started, so the second run begins with the new token in place.
      UserProvider::setAuthToken(*token);
      // Limits the chain to two requests: the first run may start one repeat, and a token renewed
      // in the repeat is stored without another. The repeat is spawned, not awaited, so the
      // caller's wait may end before it does.
      if (!isRepeat) reactive::spawn(_updateUserInfo(true), "updateUserInfo");
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error while getting user info:" << QString::fromUtf8(e.what());
  }
}

QCoro::Task<> AuthRepository::logoutApi() {
  BusyOverlay::show();
  // Calls still under way meet the revoked token: they end the session quietly, not as expired.
  struct SigningOut {
    // Tied to the scope so that the flag is cleared however the coroutine ends. It stays set
    // through the navigation and the toast below, not just during the request.
    SigningOut() { SessionEvents::setSigningOut(true); }
    ~SigningOut() { SessionEvents::setSigningOut(false); }
  } signingOut;
  // Stays false when the request throws, so a failed call reaches the same decision below as a
  // refusal does.
  bool signedOut = false;
  try {
    const FormMap form{{QStringLiteral("email"), signedInEmail()}};
    const QJsonValue reply =
        co_await ApiClient::instance().post(QStringLiteral("app/signout"), form, multipartHeaders());
    signedOut = reply.toObject().value(QStringLiteral("success")) == QJsonValue(true);
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
  }
  // A sign-out the backend answers with the session already ended (an expired token) has ended it
  // all the same: the user is out, as asked.
  if (signedOut || !UserProvider::isLoggedIn()) {
    // The session ends before the navigation, so the chat page is opened with the user already
    // signed out.
    UserProvider::onLogout();
    // Without a root navigator only the page change is skipped; the session has ended and the
    // toast still appears.
    if (auto* nav = reactive::Navigator::root()) nav->offAllNamed(AppRoutes::chat);
    MyToast::myShowToast(QStringLiteral("Logged Out Successfully"), kSuccessToast);
  } else {
    MyToast::myShowToast(QStringLiteral("Unable to logout at the moment"), kInfoToast);
  }
  // Both outcomes come through here because request errors are caught above. An early return added
  // before this line would leave the overlay up.
  BusyOverlay::dismiss();
}

QCoro::Task<std::optional<QString>> AuthRepository::getPublicIpAddress() {
  try {
    HttpResponse response = co_await ApiClient::instance().getRaw(ipEchoJsonUrl());
    if (response.statusCode != 200) co_return std::nullopt;
    // Malformed JSON raises nothing: it parses to an empty object, `ip` is then missing and the
    // result is nothing.
    QJsonValue ip = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("ip"));
    std::optional<QString> address = ip.isString() ? std::optional<QString>(ip.toString()) : std::nullopt;
    // A 200 reply without a text `ip` clears the stored address, whereas another status or a
    // failed request leaves the earlier one in place.
    LocalStore::ipAddress()(address.value_or(QString()));
    co_return address;
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<QJsonObject>> AuthRepository::continueWithMS() {
  // Declared outside the try block so that the registration can run after it: _handleUserCreds
  // reports its own failures, and the user gets one toast, not two.
  QString idToken;
  plugins::AuthCredential credential;
  try {
    // The request carries a state, checked in the callback, and a PKCE challenge, so that a code
    // that reaches the callback scheme from elsewhere is worth nothing.
    const QString state = oauth::makeState();
    // The authorization request carries only the SHA-256 challenge made from this; the verifier
    // itself is first sent with the token request, which ties the two together.
    const QString verifier = oauth::makeCodeVerifier();
    QUrl authorize(AppSettings::msLoginHost() + QStringLiteral("/common/oauth2/v2.0/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), AppSettings::msClientId());
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("redirect_uri"), kMsRedirectUri);
    // Asks for the code and state in the callback's query, the only place they are read from
    // below.
    query.addQueryItem(QStringLiteral("response_mode"), QStringLiteral("query"));
    query.addQueryItem(QStringLiteral("scope"), kMsScope);
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("code_challenge"), oauth::codeChallengeS256(verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    authorize.setQuery(query);

    const auto service = oauth::WebAuthentication::service();
    if (!service) throw std::runtime_error("no web-authentication service is available");
    const QUrl callback = co_await service->authenticate(authorize, kMsCallbackScheme);
    qDebug().noquote() << "Callback URL:" << LogMasking::url(callback);
    const QUrlQuery answer(callback);
    // Checked before the code is looked at, in decoded form because the callback may carry the
    // value percent-encoded.
    if (answer.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state)
      throw std::runtime_error("the callback carries a wrong state");
    const QString code = answer.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A refused consent also ends here: the provider then calls back with an error in place of a
    // code.
    if (code.isEmpty()) throw std::runtime_error("Authorization code not found in callback URL.");

    // `redirect_uri` has to repeat the value of the authorization request, or the provider rejects
    // the exchange.
    const FormMap form{{QStringLiteral("client_id"), AppSettings::msClientId()},
                       {QStringLiteral("scope"), kMsScope},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("redirect_uri"), kMsRedirectUri},
                       {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                       {QStringLiteral("code_verifier"), verifier}};
    const QJsonValue reply = co_await ApiClient::instance().post(
        AppSettings::msLoginHost() + QStringLiteral("/common/oauth2/v2.0/token"), form, formHeaders());
    qDebug().noquote() << "Token response:" << maskedReply(reply);
    const QJsonObject tokens = reply.toObject();
    // Both tokens are required: the ID token proves who the user is, the access token goes into
    // the credential.
    if (!tokens.value(QStringLiteral("id_token")).isString())
      throw std::runtime_error("the token response carries no ID token");
    const QJsonValue access = tokens.value(QStringLiteral("access_token"));
    if (access.isUndefined() || access.isNull()) throw std::runtime_error("Access token not found in token response.");
    idToken = tokens.value(QStringLiteral("id_token")).toString();
    credential = {.providerId = QStringLiteral("microsoft.com"),
                  .signInMethod = QStringLiteral("oauth"),
                  .accessToken = access.toString(),
                  .idToken = QString()};
    qDebug().noquote() << "Credential: microsoft.com (oauth), access token" << LogMasking::kMask;
  } catch (const std::exception& e) {
    qDebug().noquote() << "Microsoft sign-in failed:" << QString::fromUtf8(e.what());
    MyToast::myShowToast(socialFailure(), kErrorToast);
    co_return std::nullopt;
  }
  // The plain string becomes an optional that holds a value, even if the text is empty, so
  // Microsoft sign-ins take the ID-token branch and the credential is not consulted.
  co_return co_await _handleUserCreds(idToken, credential, SocialProvider::microsoft);
}

QCoro::Task<std::optional<QJsonObject>> AuthRepository::continueWithGoogle() {
  // Stays up across the browser step and the registration. On success it is still showing when the
  // reply is returned, so the caller has to dismiss it.
  BusyOverlay::show();
  oauth::OAuthTokens tokens;
  try {
    // Named, not a temporary in the call: g++ 12 destroys an aggregate temporary passed to a
    // coroutine twice.
    oauth::InstalledAppConfig config{.authorizationUrl = QUrl(AppSettings::googleAuthUrl()),
                                     .tokenUrl = QUrl(AppSettings::googleTokenUrl()),
                                     .clientId = AppSettings::googleClientId(),
                                     .clientSecret = AppSettings::googleClientSecret(),
                                     .scopes = kGoogleScopes,
                                     .timeoutMs = AppSettings::googleSignInTimeoutMs()};
    tokens = co_await oauth::InstalledAppFlow::run(std::move(config), &openConsentPage);
  } catch (const std::exception& e) {
    // Whatever ended it (a refusal, a wrong or garbage request at the listener, the time limit),
    // the user learns that the sign-in did not go through.
    qDebug().noquote() << "Google sign-in failed:" << QString::fromUtf8(e.what());
    BusyOverlay::dismiss();
    MyToast::myShowToast(QStringLiteral("Sign-in was not completed"), kErrorToast);
    co_return std::nullopt;
  }
  plugins::AuthCredential credential{.providerId = QStringLiteral("google.com"),
                                     .signInMethod = QStringLiteral("google.com"),
                                     .accessToken = tokens.accessToken,
                                     .idToken = tokens.idToken};
  // An empty token has to become an absent one: _handleUserCreds tests only whether there is a
  // value, and would otherwise try to verify an empty string.
  const std::optional<QString> idToken =
      tokens.idToken.isEmpty() ? std::nullopt : std::optional<QString>(tokens.idToken);
  std::optional<QJsonObject> reply = co_await _handleUserCreds(idToken, std::move(credential), SocialProvider::google);
  // A refusal comes back from _handleUserCreds with the overlay still up, a failure with it
  // already dismissed; this line covers the first and repeats the call for the second.
  if (!reply) BusyOverlay::dismiss();
  co_return reply;
}

QCoro::Task<std::optional<QJsonObject>> AuthRepository::_handleUserCreds(std::optional<QString> idToken,
                                                                         plugins::AuthCredential oAuthCredential,
                                                                         SocialProvider provider) {
  try {
    QString id;
    QString email;
    QString proof;  // the ID token the backend can verify
    if (idToken) {
      qDebug().noquote() << "ID token received:" << LogMasking::kMask;
      oauth::IdTokenCheck check = idTokenCheck(provider);
      const QJsonObject claims = co_await idTokenVerifier().verify(*idToken, std::move(check));
      // `sub` is the provider's identifier for the user. Id and e-mail come from the claims that
      // verify returned, not from the raw token.
      id = textClaim(claims, QStringLiteral("sub"));
      email = textClaim(claims, QStringLiteral("email"));
      proof = *idToken;
    } else {
      // The temporary shared pointer lives until the whole expression is done, which keeps a
      // freshly made back end alive while the call is suspended.
      const plugins::FirebaseUser user = co_await authBackend()->signInWithCredential(oAuthCredential);
      // On this branch the id is the authentication back end's own user id, not the provider's
      // `sub`, and the proof is the ID token of that sign-in.
      id = user.uid;
      email = user.email;
      proof = user.idToken;
    }
    // Decides which field carries the id: for "123" from Google, `google_id` is "123" and `ms_id`
    // is empty; from Microsoft it is the reverse.
    const bool google = provider == SocialProvider::google;
    // The provider's fields as the backend reads them, and the ID token beside them, so that the
    // backend need not take the bare id on trust.
    const FormMap form{{QStringLiteral("app_id"), QString()}, {QStringLiteral("google_id"), google ? id : QString()},
                       {QStringLiteral("fb_id"), QString()},  {QStringLiteral("ms_id"), google ? QString() : id},
                       {QStringLiteral("email"), email},      {QStringLiteral("platform"), QStringLiteral("windows")},
                       {QStringLiteral("id_token"), proof}};
    const std::optional<QJsonObject> reply =
        replyMap(co_await ApiClient::instance().post(QStringLiteral("app/social_register_user"), form, formHeaders()));
    // Unlike password sign-in, which ends quietly on an empty reply, this goes to the handler
    // below and so to a toast.
    if (!reply) throw std::runtime_error("the registration got an empty reply");
    const QJsonValue success = reply->value(QStringLiteral("success"));
    if (success == QJsonValue(true)) co_return reply;
    const QString message = success == QJsonValue(false) ? messageOf(*reply).value_or(QString()) : QString();
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Login failed") : message, kErrorToast);
    co_return std::nullopt;
  } catch (const std::exception& e) {
    // Verification, back-end sign-in, request and reply errors all end here, including a `message`
    // that is not text.
    logE(QString::fromUtf8(e.what()), QStringLiteral("AuthRepository._handleUserCreds"));
  }
  MyToast::myShowToast(socialFailure(), kErrorToast);
  BusyOverlay::dismiss();
  co_return std::nullopt;
}
