#include "app/utils/link_policy.h"

#include "app/data/config/app_logger.h"
#include "platform/plugins/url_launcher/url_launcher.h"

bool isOpenableLink(const QUrl& url) { return plugins::UrlLauncher::isAllowed(url); }

bool openLink(const QUrl& url) {
  if (!isOpenableLink(url)) {
    logW(QStringLiteral("Link not opened (only http and https links open): ") +
         url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
    return false;
  }
  return plugins::UrlLauncher::open(url);
}

bool openLink(const QString& href) { return openLink(QUrl(href.trimmed())); }
