/*
 * Keeps header names unique without regard to case, turns a reply's bytes into text by its
 * declared charset, and picks the text or file entries out of a multipart body in their sending
 * order.
 */
#include "app/data/remote/api_service/http_types.h"

#include <QRegularExpression>
#include <QStringDecoder>

void HeaderMap::set(const QString& key, const QString& value) {
  // Removing first leaves one entry per name, so get can stop at its first match. The new entry
  // goes last with its own spelling: "Accept" then "accept" leaves just "accept".
  remove(key);
  items_.append({key, value});
}

std::optional<QString> HeaderMap::get(const QString& key) const {
  for (const auto& [k, v] : items_)
    if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
  return std::nullopt;
}

void HeaderMap::remove(const QString& key) {
  items_.removeIf([&](const QPair<QString, QString>& p) { return p.first.compare(key, Qt::CaseInsensitive) == 0; });
}

QString HttpResponse::text() const {
  QString type = headers.get("content-type").value_or(QString());
  static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
  auto m = charsetRe.match(type);
  if (m.hasMatch()) {
    QStringDecoder decoder(m.captured(1).toLatin1().constData());
    // A charset name the decoder doesn't know falls through to UTF-8.
    if (decoder.isValid()) return decoder(body);
  }
  return QString::fromUtf8(body);
}

QList<TextPart> HttpRequest::fields() const {
  QList<TextPart> out;
  for (const auto& p : parts)
    if (const auto* t = std::get_if<TextPart>(&p)) out.append(*t);
  return out;
}

QList<FilePart> HttpRequest::files() const {
  QList<FilePart> out;
  for (const auto& p : parts)
    if (const auto* f = std::get_if<FilePart>(&p)) out.append(*f);
  return out;
}
