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

QString body(const QByteArray& body, const QString& contentType) {
  if (body.isEmpty()) return {};
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray())) {
    QJsonValue masked = maskJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    return QString::fromUtf8(masked.isObject() ? QJsonDocument(masked.toObject()).toJson(QJsonDocument::Compact)
                                               : QJsonDocument(masked.toArray()).toJson(QJsonDocument::Compact));
  }
  if (contentType.contains(QLatin1String("x-www-form-urlencoded"))) return maskQuery(QString::fromUtf8(body));
  return QString::fromUtf8(body);
}

QString url(const QUrl& url) {
  if (!url.hasQuery()) return url.toString();
  QUrl copy = url;
  copy.setQuery(maskQuery(url.query(QUrl::FullyEncoded)));
  return copy.toString();
}

}  // namespace LogMasking
