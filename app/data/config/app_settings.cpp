#include "app/data/config/app_settings.h"

#include <QDir>
#include <QStandardPaths>
#include <optional>

namespace {
struct Values {
  QString apiBaseUrl;
  QString webDomain;
  QString supportEmail;
  QString ipEchoUrl;
  QString dataDir;
  int httpTimeoutMs = 30000;
  int streamIdleTimeoutMs = 60000;
  QString secretStore;
};

QString env(const char* name, const QString& fallback) {
  QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}

int envInt(const char* name, int fallback) {
  bool ok = false;
  int v = qEnvironmentVariable(name).toInt(&ok);
  return ok && v > 0 ? v : fallback;
}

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
    v.supportEmail = env("VARNEL_SUPPORT_EMAIL", QStringLiteral("contact@") + v.webDomain);
    v.ipEchoUrl = env("VARNEL_IP_ECHO_URL", QStringLiteral("https://api.ipify.org/"));
    QString defaultDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/varnel";
    v.dataDir = QDir::cleanPath(env("VARNEL_DATA_DIR", defaultDir));
    v.httpTimeoutMs = envInt("VARNEL_HTTP_TIMEOUT_MS", 30000);
    v.streamIdleTimeoutMs = envInt("VARNEL_STREAM_IDLE_TIMEOUT_MS", 60000);
    v.secretStore = env("VARNEL_SECRET_STORE", QStringLiteral("auto"));
    slot() = v;
  }
  return *slot();
}
}  // namespace

QString AppSettings::apiBaseUrl() { return values().apiBaseUrl; }
QString AppSettings::webDomain() { return values().webDomain; }
QString AppSettings::supportEmail() { return values().supportEmail; }
QString AppSettings::ipEchoUrl() { return values().ipEchoUrl; }
QString AppSettings::dataDir() { return values().dataDir; }
int AppSettings::httpTimeoutMs() { return values().httpTimeoutMs; }
int AppSettings::streamIdleTimeoutMs() { return values().streamIdleTimeoutMs; }
QString AppSettings::secretStore() { return values().secretStore; }
void AppSettings::reload() { slot().reset(); }
