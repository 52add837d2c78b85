// JSON numbers from outside, read as whole numbers only after a range check: a double such as
// 1e300 or 2^63 has no 64-bit integer, and casting it to one is undefined.
#pragma once

#include <QJsonValue>
#include <QString>
#include <cmath>
#include <optional>

// The value as a whole number: none when it is not a JSON number, has a fraction, or lies
// outside the range of a 64-bit integer.
inline std::optional<qint64> jsonWholeNumber(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // 2^63 is exactly representable; every double below it (and at or above -2^63) fits.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(d) || std::floor(d) != d || d >= kLimit || d < -kLimit) return std::nullopt;
  return static_cast<qint64>(d);
}

// A number's text: the whole number when it is one, else the shortest exact decimal form.
inline QString jsonNumberText(double d) {
  if (const auto n = jsonWholeNumber(QJsonValue(d))) return QString::number(*n);
  return QString::number(d, 'g', 17);
}
