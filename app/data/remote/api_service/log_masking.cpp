#include "app/data/remote/api_service/log_masking.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace LogMasking {

bool isSecretKey(const QString& key) {
  static const QRegularExpression re(
      QStringLiteral("authorization|token|password|passwd|secret|otp|code|pin|cookie|api[-_]?key|credential"),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(key).hasMatch();
}

QString headers(const HeaderMap& headers) {
  QStringList parts;
  for (const auto& [k, v] : headers.items()) parts << k + ": " + (isSecretKey(k) ? kMask : v);
  return "{" + parts.join(", ") + "}";
}

namespace {
QJsonValue maskJson(const QJsonValue& v) {
  if (v.isObject()) {
    QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
      it.value() = isSecretKey(it.key()) && !it.value().isNull() ? QJsonValue(kMask) : maskJson(it.value());
    return o;
  }
  if (v.isArray()) {
    QJsonArray a = v.toArray();
    for (auto it = a.begin(); it != a.end(); ++it) *it = maskJson(*it);
    return a;
  }
  return v;
}

QString maskQuery(const QString& query) {
  QUrlQuery q(query);
  QUrlQuery out;
  for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded)) out.addQueryItem(k, isSecretKey(k) ? kMask : v);
  return out.query(QUrl::PrettyDecoded);
}
}  // namespace

namespace {
// Bodies up to this size are parsed and masked field by field; larger ones are masked in their
// excerpt by pattern, without being parsed.
constexpr qsizetype kParsedUpTo = 64 * 1024;

// Masks the members with a secret key whose value is a text or a bare word (a number, true),
// in JSON text that may end anywhere; objects and arrays are looked into, not taken as values.
QString maskJsonText(QString text) {
  static const QRegularExpression member(
      QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*:\s*("(?:[^"\\]|\\.)*(?:"|$)|[^,{}\[\]\s"]+))re"));
  QString out;
  qsizetype last = 0;
  auto it = member.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    if (!isSecretKey(m.captured(1)) || m.captured(2) == QLatin1String("null")) continue;
    out += QStringView(text).mid(last, m.capturedStart(2) - last);
    out += u'"' + kMask + u'"';
    last = m.capturedEnd(2);
  }
  out += QStringView(text).mid(last);
  return out;
}

QString excerptOf(const QString& text, qsizetype wholeBytes) {
  if (text.size() <= kExcerptChars) return text;
  return text.left(kExcerptChars) + QStringLiteral("... (%1 bytes in all)").arg(wholeBytes);
}
}  // namespace

QString body(const QByteArray& body, const QString& contentType) {
  if (body.isEmpty()) return {};
  const bool form = contentType.contains(QLatin1String("x-www-form-urlencoded"));
  if (body.size() > kParsedUpTo) {
    // Only the start is read: a little more than the excerpt, so that a member cut at its end
    // is still seen whole enough to be masked.
    const QString start = QString::fromUtf8(body.left(kExcerptChars + 1024));
    return excerptOf(form ? maskQuery(start) : maskJsonText(start), body.size());
  }
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray())) {
    QJsonValue masked = maskJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    return excerptOf(
        QString::fromUtf8(masked.isObject() ? QJsonDocument(masked.toObject()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(masked.toArray()).toJson(QJsonDocument::Compact)),
        body.size());
  }
  if (form) return excerptOf(maskQuery(QString::fromUtf8(body)), body.size());
  return excerptOf(maskJsonText(QString::fromUtf8(body)), body.size());
}

QString url(const QUrl& url) {
  if (!url.hasQuery()) return url.toString();
  QUrl copy = url;
  copy.setQuery(maskQuery(url.query(QUrl::FullyEncoded)));
  return copy.toString();
}

}  // namespace LogMasking
