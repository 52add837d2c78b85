// The module's console logger (the debug output, not the host's application log).
#pragma once

#include <QString>

namespace fenmark {
void initLogger();
void logE(const QString& message);
}  // namespace fenmark
