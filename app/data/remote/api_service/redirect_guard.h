// Redirects that keep a request's session with its own origin. Qt copies every header of a request
// onto its redirected copy, so a reply that sends the client elsewhere would carry the bearer
// token, the refresh token or an API key to whatever host it names. A guarded reply follows only
// redirects to the scheme, host and port it started at; any other one ends the reply.
#pragma once

#include <QString>
#include <QUrl>

class QNetworkReply;
class QNetworkRequest;

namespace redirects {

// Same scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl& a, const QUrl& b);

// Sets the policy under which `guard` decides (call before sending).
void verifyEach(QNetworkRequest& request);
// Allows each redirect of `reply` that stays with the origin of its first request, and aborts the
// reply at the first one that does not.
void guard(QNetworkReply* reply);
// The target of the redirect `guard` refused, or empty.
QUrl refusedTarget(const QNetworkReply* reply);
// "Redirect to another host not followed: " and the target's origin.
QString refusalText(const QUrl& target);

}  // namespace redirects
