/*
 * Keeps a request's redirects within the origin it was first sent to. verifyEach must be applied
 * before sending, so that the transport waits for a verdict; guard then gives it for each
 * redirect. A refused target is kept on the reply itself, where refusedTarget finds it after the
 * abort.
 */
#include "app/data/remote/api_service/redirect_guard.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace redirects {
namespace {
constexpr const char* kRefused = "varnelRefusedRedirect";

int portOf(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // An explicit port wins over the default, so https with port 443 written out equals https
  // without one.
  return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}
}  // namespace

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

void verifyEach(QNetworkRequest& request) {
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

void guard(QNetworkReply* reply) {
  // Taken once, so each hop of a chain is compared with the first address, not the previous hop.
  const QUrl origin = reply->request().url();
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl& target) {
    if (sameOrigin(origin, target)) {
      emit reply->redirectAllowed();
      return;
    }
    reply->setProperty(kRefused, target);
    // Not from inside the reply's own signal: the reply ends once the network code has returned.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  });
}

QUrl refusedTarget(const QNetworkReply* reply) { return reply->property(kRefused).toUrl(); }

QString refusalText(const QUrl& target) {
  return QStringLiteral("Redirect to another host not followed: ") +
         target.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

}  // namespace redirects
