/*
 * Plays the browser's part in sign-in flows with plain network requests. One class loads an
 * address in the background and records where it ended; the other walks redirects by hand, as a
 * coroutine, until one leads to the callback scheme.
 */
#include "tests/support/stand_in_browser.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <memory>

namespace testing {

void StandInBrowser::open(const QUrl& url) {
  ++opened_;
  visit_ = {};
  QNetworkRequest request(url);
  // A stalled server still ends the visit: the timeout aborts the reply, which then emits finished
  // and sets `done`.
  request.setTransferTimeout(20000);
  QNetworkReply* reply = nam_.get(request);
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
    visit_.done = true;
    visit_.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    visit_.page = reply->readAll();
    visit_.url = reply->url();
    reply->deleteLater();
  });
}

QCoro::Task<QUrl> StandInWebAuthenticator::authenticate(QUrl url, QString callbackScheme) {
  ++calls;
  lastUrl = url;
  for (int hop = 0; hop < 10; ++hop) {
    QNetworkRequest request(url);
    // Redirects are followed by hand so that the callback address is returned and never requested.
    // A page without a Location header, or ten hops without reaching the callback, ends in
    // WebAuthCancelled.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(20000);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nam_.get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    const QByteArray location = reply->rawHeader("Location");
    if (location.isEmpty()) break;
    url = url.resolved(QUrl::fromEncoded(location));
    if (url.scheme() == callbackScheme) co_return url;
  }
  throw oauth::WebAuthCancelled("the window was closed");
}

}  // namespace testing
