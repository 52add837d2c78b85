/*
 * Parses the backend's date texts with one pattern and formats them for display, handing back
 * unchanged what it cannot read.
 */
#include "app/modules/history_and_payout/models/cashback_dates.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace CashbackDates {

std::optional<QDateTime> parse(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                     "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                     "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
  const auto m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  // The pattern checks digit counts only; QDate rejects days such as 30 February.
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  // Parts that were not sent are captured as "", which toInt turns into 0, so a bare date means
  // midnight.
  const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
  // Fractions are cut or padded to three digits: "5" gives 500 ms, "123456" gives 123 ms.
  const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toInt();
  const QTime time(hour, minute, second, ms);
  if (!time.isValid()) return std::nullopt;
  // No zone means local time, and a zone without a sign is "Z". Otherwise "+05:30" gives 19800
  // seconds and "-02:00" gives -7200.
  if (m.captured(8).isEmpty()) return QDateTime(date, time);
  if (m.captured(9).isEmpty()) return QDateTime(date, time, QTimeZone::utc());
  const int offset = (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60) * (m.captured(9) == u"-" ? -1 : 1);
  return QDateTime(date, time, QTimeZone(offset));
}

QString format(const QString& text, const QString& pattern) {
  const auto dt = parse(text);
  if (!dt) return text;
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(dt->date(), pattern);
}

}  // namespace CashbackDates
