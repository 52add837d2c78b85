/*
 * Reads the settings from the environment once, on first use, and serves them from a cached copy.
 * Each accessor goes through values(), which fills the cache if it is empty. Some settings are
 * derived from others, so the order in which they are read matters. A variable changed while the
 * program runs has no effect until reload() empties the cache.
 */
#include "app/data/config/app_settings.h"

#include <QDir>
#include <QStandardPaths>
#include <optional>

#include "build_settings.h"

namespace {
// The cached settings. Some numbers here also serve as the fallback in values(), but
// httpTimeoutMs, streamIdleTimeoutMs and googleSignInTimeoutMs have theirs written out again
// there, so a new default for those must be changed in both places.
struct Values {
  QString apiBaseUrl;
  QString webDomain;
  QString supportEmail;
  QString ipEchoUrl;
  QString dataDir;
  int httpTimeoutMs = 30000;
  int httpDeadlineMs = 120000;
  // 8 << 20 is 8,388,608 bytes (8 MiB).
  int httpMaxReplyBytes = 8 << 20;
  int streamIdleTimeoutMs = 60000;
  int streamMaxLineBytes = 4 << 20;
  int answerMaxChars = 4'000'000;
  int answerMaxDepth = 512;
  int answerMaxImages = 100;
  int answerMaxElements = 50'000;
  QString secretStore;
  QString msClientId, googleClientId, googleClientSecret;
  QString msLoginHost, msKeysUrl, msIssuer;
  QString googleAuthUrl, googleTokenUrl, googleKeysUrl;
  QStringList googleIssuers;
  QString firebaseAuthUrl;
  int googleSignInTimeoutMs = 60000;
};

// A variable that is set but empty counts as unset, so a setting can't be blanked from the
// environment.
QString env(const char* name, const QString& fallback) {
  QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}

// Accepts positive whole numbers that fit an int. "0", "-5", "abc" and "3000000000" all give the
// fallback, so a limit can't be switched off with 0.
int envInt(const char* name, int fallback) {
  bool ok = false;
  int v = qEnvironmentVariable(name).toInt(&ok);
  return ok && v > 0 ? v : fallback;
}

// Empty means not read yet. Being a local static, it is created on first use, whichever code asks
// first.
std::optional<Values>& slot() {
  static std::optional<Values> v;
  return v;
}

const Values& values() {
  if (!slot()) {
    Values v;
    v.apiBaseUrl = env("VARNEL_API_BASE_URL", QStringLiteral("https://api.varnel.ai/"));
    if (!v.apiBaseUrl.endsWith('/')) v.apiBaseUrl += '/';
    v.webDomain = env("VARNEL_WEB_DOMAIN", QStringLiteral("varnel.ai"));
    // Needs webDomain already read, so that a changed domain carries over to the default mailbox.
    v.supportEmail = env("VARNEL_SUPPORT_EMAIL", QStringLiteral("contact@") + v.webDomain);
    v.ipEchoUrl = env("VARNEL_IP_ECHO_URL", QStringLiteral("https://api.ipify.org/"));
    QString defaultDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/varnel";
    // cleanPath drops doubled and trailing slashes and resolves "..", so paths can be built by
    // appending "/name".
    v.dataDir = QDir::cleanPath(env("VARNEL_DATA_DIR", defaultDir));
    v.httpTimeoutMs = envInt("VARNEL_HTTP_TIMEOUT_MS", 30000);
    v.httpDeadlineMs = envInt("VARNEL_HTTP_DEADLINE_MS", v.httpDeadlineMs);
    v.httpMaxReplyBytes = envInt("VARNEL_HTTP_MAX_REPLY_BYTES", v.httpMaxReplyBytes);
    v.streamIdleTimeoutMs = envInt("VARNEL_STREAM_IDLE_TIMEOUT_MS", 60000);
    v.streamMaxLineBytes = envInt("VARNEL_STREAM_MAX_LINE_BYTES", v.streamMaxLineBytes);
    v.answerMaxChars = envInt("VARNEL_ANSWER_MAX_CHARS", v.answerMaxChars);
    v.answerMaxDepth = envInt("VARNEL_ANSWER_MAX_DEPTH", v.answerMaxDepth);
    v.answerMaxImages = envInt("VARNEL_ANSWER_MAX_IMAGES", v.answerMaxImages);
    v.answerMaxElements = envInt("VARNEL_ANSWER_MAX_ELEMENTS", v.answerMaxElements);
    v.secretStore = env("VARNEL_SECRET_STORE", QStringLiteral("auto"));
    v.msClientId = env("VARNEL_MS_CLIENT_ID", QString::fromLatin1(build_settings::kMsClientId));
    v.googleClientId = env("VARNEL_GOOGLE_CLIENT_ID", QString::fromLatin1(build_settings::kGoogleClientId));
    v.googleClientSecret = env("VARNEL_GOOGLE_CLIENT_SECRET", QString::fromLatin1(build_settings::kGoogleClientSecret));
    v.msLoginHost = env("VARNEL_MS_LOGIN_HOST", QStringLiteral("https://login.microsoftonline.com"));
    while (v.msLoginHost.endsWith('/')) v.msLoginHost.chop(1);
    v.msKeysUrl = env("VARNEL_MS_KEYS_URL", v.msLoginHost + QStringLiteral("/common/discovery/v2.0/keys"));
    // "{tenantid}" stays in the text as a literal placeholder at this point.
    v.msIssuer = env("VARNEL_MS_ISSUER", v.msLoginHost + QStringLiteral("/{tenantid}/v2.0"));
    v.googleAuthUrl = env("VARNEL_GOOGLE_AUTH_URL", QStringLiteral("https://accounts.google.com/o/oauth2/auth"));
    v.googleTokenUrl = env("VARNEL_GOOGLE_TOKEN_URL", QStringLiteral("https://oauth2.googleapis.com/token"));
    v.googleKeysUrl = env("VARNEL_GOOGLE_KEYS_URL", QStringLiteral("https://www.googleapis.com/oauth2/v3/certs"));
    // A value given here replaces both default issuers and is taken whole as a single entry, with
    // no splitting at commas.
    const QString googleIssuer = qEnvironmentVariable("VARNEL_GOOGLE_ISSUER");
    v.googleIssuers = googleIssuer.isEmpty() ? QStringList{QStringLiteral("https://accounts.google.com"),
                                                           QStringLiteral("accounts.google.com")}
                                             : QStringList{googleIssuer};
    v.firebaseAuthUrl = env("VARNEL_FIREBASE_AUTH_URL", QStringLiteral("https://identitytoolkit.googleapis.com/"));
    if (!v.firebaseAuthUrl.endsWith('/')) v.firebaseAuthUrl += '/';
    v.googleSignInTimeoutMs = envInt("VARNEL_GOOGLE_SIGN_IN_TIMEOUT_MS", 60000);
    // Stored only once complete, so an exception on the way leaves the slot empty and the next
    // call starts over.
    slot() = v;
  }
  // The reference points into the slot and ends with reload(). The accessors below return copies,
  // which outlive it.
  return *slot();
}
}  // namespace

QString AppSettings::apiBaseUrl() { return values().apiBaseUrl; }
QString AppSettings::webDomain() { return values().webDomain; }
QString AppSettings::supportEmail() { return values().supportEmail; }
QString AppSettings::ipEchoUrl() { return values().ipEchoUrl; }
QString AppSettings::dataDir() { return values().dataDir; }
int AppSettings::httpTimeoutMs() { return values().httpTimeoutMs; }
int AppSettings::httpDeadlineMs() { return values().httpDeadlineMs; }
int AppSettings::httpMaxReplyBytes() { return values().httpMaxReplyBytes; }
int AppSettings::streamIdleTimeoutMs() { return values().streamIdleTimeoutMs; }
int AppSettings::streamMaxLineBytes() { return values().streamMaxLineBytes; }
int AppSettings::answerMaxChars() { return values().answerMaxChars; }
int AppSettings::answerMaxDepth() { return values().answerMaxDepth; }
int AppSettings::answerMaxImages() { return values().answerMaxImages; }
int AppSettings::answerMaxElements() { return values().answerMaxElements; }
QString AppSettings::secretStore() { return values().secretStore; }
QString AppSettings::msClientId() { return values().msClientId; }
QString AppSettings::googleClientId() { return values().googleClientId; }
QString AppSettings::googleClientSecret() { return values().googleClientSecret; }
QString AppSettings::msLoginHost() { return values().msLoginHost; }
QString AppSettings::msKeysUrl() { return values().msKeysUrl; }
QString AppSettings::msIssuer() { return values().msIssuer; }
QString AppSettings::googleAuthUrl() { return values().googleAuthUrl; }
QString AppSettings::googleTokenUrl() { return values().googleTokenUrl; }
QString AppSettings::googleKeysUrl() { return values().googleKeysUrl; }
QStringList AppSettings::googleIssuers() { return values().googleIssuers; }
QString AppSettings::firebaseAuthUrl() { return values().firebaseAuthUrl; }
int AppSettings::googleSignInTimeoutMs() { return values().googleSignInTimeoutMs; }
// Just empties the cache. The environment is read again by the next accessor call, and values
// handed out earlier stay as they were.
void AppSettings::reload() { slot().reset(); }
