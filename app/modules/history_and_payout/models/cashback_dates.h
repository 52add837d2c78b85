// Dates of the cashback records as the backend writes them: "2025-01-05", "2025-01-05 10:00:00",
// "2025-01-05T10:00:00.123Z", "20250105" and the like (a date, then optionally a time after "T" or
// a blank, with optional fractions and zone). Anything else does not parse.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace CashbackDates {
// The date-time the text names, as written (a zone suffix makes it UTC or an offset; no conversion).
std::optional<QDateTime> parse(const QString& text);
// The date in `pattern` with English month names; the text unchanged when it does not parse.
QString format(const QString& text, const QString& pattern);
}  // namespace CashbackDates
