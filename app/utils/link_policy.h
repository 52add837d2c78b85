// The one rule for links that come from the backend (answer HTML, source cards, keyword links,
// places, shopping offers): only absolute http and https addresses are opened, in the system
// browser. Views open such links through openLink and never hand them to the system directly.
#pragma once

#include <QString>
#include <QUrl>

// True for an absolute http or https address with a host.
bool isOpenableLink(const QUrl& url);
// Opens `url` in the system browser when it passes isOpenableLink. False when it was refused or
// the system could not open it.
bool openLink(const QUrl& url);
// The same for an href as it stands in the answer HTML.
bool openLink(const QString& href);

// A "mailto:" address to `address` with the subject and the body percent-encoded as query values
// (every character that could end a value or start another one is encoded); an invalid URL when
// `address` is not one plain mailbox.
QUrl mailUri(const QString& address, const QString& subject, const QString& body);
// Opens a mail address built by mailUri (or a "mailto:" link to one plain mailbox) in the user's
// mail program. False when it was refused or nothing took it.
bool openMailLink(const QUrl& url);
