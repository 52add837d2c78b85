// Settings of the client, read from the environment with the shipped values as defaults.
#pragma once

#include <QString>
#include <QStringList>

class AppSettings {
 public:
  // VARNEL_API_BASE_URL: the backend API base URL, always ending in "/".
  static QString apiBaseUrl();
  // VARNEL_WEB_DOMAIN: the web site domain (share links, privacy and terms pages).
  static QString webDomain();
  // VARNEL_SUPPORT_EMAIL: the support mailbox the about, privacy and terms pages name (default:
  // contact@ at the web site domain).
  static QString supportEmail();
  // VARNEL_IP_ECHO_URL: the public IP-echo service (answers {"ip": ...} for "?format=json").
  static QString ipEchoUrl();
  // VARNEL_DATA_DIR: where the store file and the caches live.
  static QString dataDir();
  // VARNEL_HTTP_TIMEOUT_MS: transfer timeout of every request (the longest wait for more data).
  static int httpTimeoutMs();
  // VARNEL_HTTP_DEADLINE_MS: the longest a backend request may take as a whole, however its reply
  // trickles in.
  static int httpDeadlineMs();
  // VARNEL_HTTP_MAX_REPLY_BYTES: the largest reply body the backend client takes in.
  static int httpMaxReplyBytes();
  // VARNEL_STREAM_IDLE_TIMEOUT_MS: the streamed answer fails after this long without data.
  static int streamIdleTimeoutMs();
  // Bounds of one answer that no backend can pass (each ends the answer with a notice):
  // VARNEL_STREAM_MAX_LINE_BYTES: the longest line of the answer stream, in bytes.
  static int streamMaxLineBytes();
  // VARNEL_ANSWER_MAX_CHARS: the longest answer, in characters of its HTML.
  static int answerMaxChars();
  // VARNEL_ANSWER_MAX_DEPTH: the deepest nesting of elements in an answer.
  static int answerMaxDepth();
  // VARNEL_ANSWER_MAX_IMAGES: pictures fetched and shown per answer.
  static int answerMaxImages();
  // VARNEL_ANSWER_MAX_ELEMENTS: elements rendered per answer.
  static int answerMaxElements();
  // VARNEL_SECRET_STORE: "auto" (credential store, enciphered file as fallback), "file" or "memory".
  static QString secretStore();
  // The identity providers and the authentication back end (build settings for the client ids
  // and the secret, the providers' public addresses by default):
  // VARNEL_MS_CLIENT_ID, VARNEL_GOOGLE_CLIENT_ID, VARNEL_GOOGLE_CLIENT_SECRET (never logged).
  static QString msClientId();
  static QString googleClientId();
  static QString googleClientSecret();
  // VARNEL_MS_LOGIN_HOST: the Microsoft sign-in host (authorization and token paths below it),
  // VARNEL_MS_KEYS_URL: its key set, VARNEL_MS_ISSUER: its issuer, "{tenantid}" filled per token.
  static QString msLoginHost();
  static QString msKeysUrl();
  static QString msIssuer();
  // VARNEL_GOOGLE_AUTH_URL, VARNEL_GOOGLE_TOKEN_URL, VARNEL_GOOGLE_KEYS_URL, VARNEL_GOOGLE_ISSUER
  // (by default both forms Google uses).
  static QString googleAuthUrl();
  static QString googleTokenUrl();
  static QString googleKeysUrl();
  static QStringList googleIssuers();
  // VARNEL_FIREBASE_AUTH_URL: the authentication back end's REST host, ending in "/".
  static QString firebaseAuthUrl();
  // VARNEL_GOOGLE_SIGN_IN_TIMEOUT_MS: the limit on the whole Google consent flow (60 s).
  static int googleSignInTimeoutMs();
  // Reads the environment again (tests change it between cases).
  static void reload();
};
