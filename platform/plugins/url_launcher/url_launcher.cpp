/*
 * Hands web addresses, single-mailbox mail addresses and existing folders to the system, each
 * through its own check. Every opening function refuses bad input first, then uses the test opener
 * if one is set, else QDesktopServices. Store pages have a separate handler and nothing behind it,
 * so without one the answer is false.
 */
#include "platform/plugins/url_launcher/url_launcher.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>

namespace plugins {
namespace {
UrlLauncher::Opener& opener() {
  static UrlLauncher::Opener o;
  return o;
}
StorePage::Handler& storeHandler() {
  static StorePage::Handler h;
  return h;
}
}  // namespace

bool UrlLauncher::isAllowed(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool UrlLauncher::canLaunch(const QUrl& url) { return isAllowed(url); }

bool UrlLauncher::open(const QUrl& url) {
  if (!isAllowed(url)) {
    // User info, query and fragment are cut from the log line because they can carry passwords or
    // tokens.
    qWarning().noquote() << "Refused to open an address that is not http or https:"
                         << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return false;
  }
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

bool UrlLauncher::isMailAddress(const QUrl& url) {
  if (!url.isValid() || url.scheme().toLower() != QLatin1String("mailto") || !url.host().isEmpty()) return false;
  const QString to = url.path(QUrl::FullyDecoded);
  const qsizetype at = to.indexOf(QLatin1Char('@'));
  // Requires exactly one "@" with text on both sides: a missing one gives -1, a leading one 0, and
  // in "a@" it is the last character.
  if (at <= 0 || at != to.lastIndexOf(QLatin1Char('@')) || at == to.size() - 1) return false;
  for (const QChar c : to)
    if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('<') ||
        c == QLatin1Char('>') || c == QLatin1Char('"'))
      return false;
  return true;
}

bool UrlLauncher::openMail(const QUrl& url) {
  if (!isMailAddress(url)) {
    qWarning().noquote() << "Refused to open a mail address that is not one plain mailbox";
    return false;
  }
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

bool UrlLauncher::openLocalFolder(const QString& dir) {
  const QFileInfo info(dir);
  if (dir.isEmpty() || !info.isDir()) return false;
  // This builds a "file:" address, which isAllowed() would refuse; the check that it is an
  // existing folder takes that place.
  const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

void UrlLauncher::setOpenerForTests(Opener o) { opener() = std::move(o); }

bool StorePage::openStoreListing(const QString& androidAppId, const QString& iOSAppId) {
  if (storeHandler()) return storeHandler()(androidAppId, iOSAppId);
  return false;
}

void StorePage::setHandlerForTests(Handler handler) { storeHandler() = std::move(handler); }

}  // namespace plugins
