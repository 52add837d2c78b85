// The key that guards secrets kept on this computer when no credential store takes them: made at
// the first run from the system's random source and kept in a file only this user can read
// (mode 0600 on Unix; on Windows the bytes are wrapped for this user by DPAPI). Never a constant.
#pragma once

#include <QByteArray>
#include <QString>

namespace secrets {

class LocalKey {
 public:
  static constexpr int kBytes = 32;
  // The key kept in `file`, made there when the file does not exist yet. Empty (with `error` set)
  // when it can neither be read nor made; a key file that cannot be unwrapped is never replaced,
  // so what it guards is not lost to a passing fault.
  static QByteArray loadOrCreate(const QString& file, QString* error = nullptr);
};

}  // namespace secrets
