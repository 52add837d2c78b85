// What every fuzz target shares: the input as text, and a rule that the target's own code may
// reject input with an exception of its own, but never crash, hang or read out of bounds.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
inline QString text(const uint8_t* data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

}  // namespace fuzz
