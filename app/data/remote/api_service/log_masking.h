// Masking of secrets in what the HTTP log writes: header values, body fields and query values.
#pragma once

#include <QString>

#include "app/data/remote/api_service/http_types.h"

namespace LogMasking {
inline const QString kMask = QStringLiteral("*****");
// Whether a header, field or query key names a secret (tokens, passwords, codes, one-time passwords).
bool isSecretKey(const QString& key);
QString headers(const HeaderMap& headers);
// What the log keeps of a body: at most this many characters.
inline constexpr qsizetype kExcerptChars = 4096;
// A masked excerpt of a body in any of the client's encodings (JSON, form, text); a large body is
// not parsed, only its start is read.
QString body(const QByteArray& body, const QString& contentType);
QString url(const QUrl& url);
}  // namespace LogMasking
