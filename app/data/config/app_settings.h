// Settings of the client, read from the environment with the shipped values as defaults.
#pragma once

#include <QString>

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
  // VARNEL_HTTP_TIMEOUT_MS: transfer timeout of every request.
  static int httpTimeoutMs();
  // VARNEL_STREAM_IDLE_TIMEOUT_MS: the streamed answer fails after this long without data.
  static int streamIdleTimeoutMs();
  // VARNEL_SECRET_STORE: "auto" (credential store, enciphered file as fallback), "file" or "memory".
  static QString secretStore();
  // Reads the environment again (tests change it between cases).
  static void reload();
};
