/*
 * Passes "tel:" and "skype:" addresses to the system and tells whether a handler is registered for
 * them. Both entry points check the scheme first, so a test handler sees only those two schemes as
 * well. When a test handler is set, it replaces both the lookup and the opening.
 */
#include "platform/plugins/url_launcher/phone_launcher.h"

#include <QDesktopServices>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace plugins {
namespace {
PhoneLauncher::Handler& handler() {
  static PhoneLauncher::Handler h;
  return h;
}

bool isPhoneScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("tel") || scheme == QLatin1String("skype"));
}

bool systemHasHandler(const QString& scheme) {
#ifdef Q_OS_WIN
  // Windows marks a class as a URL scheme by the presence of this value, which is usually empty,
  // so only its existence is tested.
  const QSettings key(QStringLiteral("HKEY_CLASSES_ROOT\\") + scheme, QSettings::NativeFormat);
  return key.contains(QStringLiteral("URL Protocol"));
#else
  // The desktop's registered handlers: mimeapps.list and the applications' mimeinfo.cache.
  const QByteArray needle = "x-scheme-handler/" + scheme.toLatin1() + "=";
  QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, QStringLiteral("mimeapps.list"));
  files += QStandardPaths::locateAll(QStandardPaths::ApplicationsLocation, QStringLiteral("mimeapps.list"));
  files += QStandardPaths::locateAll(QStandardPaths::ApplicationsLocation, QStringLiteral("mimeinfo.cache"));
  for (const QString& path : std::as_const(files)) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    while (!file.atEnd()) {
      // An entry looks like "x-scheme-handler/tel=app.desktop;". The needle includes the "=", so a
      // longer scheme name does not match, and an entry with nothing after it does not count.
      const QByteArray line = file.readLine(4096).trimmed();
      if (line.startsWith(needle) && line.size() > needle.size()) return true;
    }
  }
  return false;
#endif
}
}  // namespace

bool PhoneLauncher::canOpen(const QUrl& url) {
  if (!isPhoneScheme(url)) return false;
  // The false asks only whether the address could be opened; open() passes true.
  if (handler()) return handler()(url, false);
  return systemHasHandler(url.scheme().toLower());
}

bool PhoneLauncher::open(const QUrl& url) {
  if (!isPhoneScheme(url)) return false;
  if (handler()) return handler()(url, true);
  return QDesktopServices::openUrl(url);
}

void PhoneLauncher::setHandlerForTests(Handler h) { handler() = std::move(h); }

}  // namespace plugins
