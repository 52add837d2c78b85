/*
 * Parses ISO 8601 date-times by matching one pattern and building date, time and zone from its
 * captures, with unreadable text given as none or, through optionalDateTime, as a failure of the
 * record.
 */
#include "app/data/models/json_read.h"

#include <QRegularExpression>

namespace json_read {

std::optional<QDateTime> parseDateTime(const QString& text) {
  static const QRegularExpression form(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // The pattern only counts digits, so 2024-02-30 gets this far and is refused here.
  if (!date.isValid()) return std::nullopt;
  int ms = 0;
  // The fraction is padded and cut to three digits, without rounding: ".5" gives 500 ms and
  // ".1239" gives 123 ms.
  if (!m.captured(7).isEmpty()) ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
  const QTime time = m.captured(4).isEmpty()
                         ? QTime(0, 0)
                         : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
  if (!time.isValid()) return std::nullopt;
  const QString zone = m.captured(8);
  if (zone.isEmpty()) return QDateTime(date, time);
  if (zone == u"Z") return QDateTime(date, time, Qt::UTC);
  const int sign = zone.startsWith(u'-') ? -1 : 1;
  // Without the colon both offset forms read alike: "+05:30" becomes "0530" and gives 19800
  // seconds, "-08" gives -28800.
  const QString digits = zone.mid(1).remove(u':');
  const int hours = digits.left(2).toInt(), minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
  if (hours > 23 || minutes > 59) return std::nullopt;
  return QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
}

std::optional<QDateTime> optionalDateTime(const QJsonObject& o, const char* record, const char* key) {
  const std::optional<QString> text = optionalString(o, record, key);
  if (!text) return std::nullopt;
  auto parsed = parseDateTime(*text);
  if (!parsed) fail(record, key, "is not an ISO 8601 date-time");
  return parsed;
}

}  // namespace json_read
