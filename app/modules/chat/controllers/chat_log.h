// The chat's plain debug output. It carries questions, answers and source HTML, so it is off
// unless a logging rule asks for it: QT_LOGGING_RULES="varnel.chat.debug=true".
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcChat)

namespace ChatLog {
inline void debugOut(const QString& text) { qCDebug(lcChat).noquote() << text; }
inline bool enabled() { return lcChat().isDebugEnabled(); }
}  // namespace ChatLog
