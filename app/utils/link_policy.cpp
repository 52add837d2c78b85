/*
 * Gates what reaches the system's browser and mail program: each open function first asks
 * UrlLauncher whether the address is acceptable, and logs and returns false if not. mailUri
 * applies the same mailbox check to the links it builds.
 */
#include "app/utils/link_policy.h"

#include "app/data/config/app_logger.h"
#include "platform/plugins/url_launcher/url_launcher.h"

bool isOpenableLink(const QUrl& url) { return plugins::UrlLauncher::isAllowed(url); }

bool openLink(const QUrl& url) {
  if (!isOpenableLink(url)) {
    // User info, query and fragment can carry credentials or personal data, so they stay out of
    // the log.
    logW(QStringLiteral("Link not opened (only http and https links open): ") +
         url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
    return false;
  }
  return plugins::UrlLauncher::open(url);
}

bool openLink(const QString& href) { return openLink(QUrl(href.trimmed())); }

QUrl mailUri(const QString& address, const QString& subject, const QString& body) {
  // Unreserved characters and a little punctuation stay as they are; '&', '=', '#', '+' and '?'
  // are encoded so that the texts can never add or cut a value.
  static const QByteArray keep = QByteArrayLiteral("!'()*,.-_~:/@");
  const QByteArray query = QByteArrayLiteral("subject=") + QUrl::toPercentEncoding(subject, keep) +
                           QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body, keep);
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(address.trimmed());
  // The query is already encoded, so a subject "A&B" stands here as A%26B; strict mode keeps the
  // parser from repairing it.
  url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  if (!plugins::UrlLauncher::isMailAddress(url)) return QUrl();
  return url;
}

bool openMailLink(const QUrl& url) {
  if (!plugins::UrlLauncher::isMailAddress(url)) {
    logW(QStringLiteral("Mail link not opened (not one plain mailbox)"));
    return false;
  }
  return plugins::UrlLauncher::openMail(url);
}
