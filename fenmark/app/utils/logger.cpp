#include "fenmark/app/utils/logger.h"

#include <QDebug>

namespace fenmark {
namespace {
bool ready = false;
constexpr int kLineWidth = 180;
}  // namespace

void initLogger() { ready = true; }

void logE(const QString& message) {
  // Pretty-printed: one framed record, lines cut at the printer's width.
  const QString rule(kLineWidth, QChar(0x2500));
  qDebug().noquote() << rule;
  for (qsizetype i = 0; i < message.size() || i == 0; i += kLineWidth - 4)
    qDebug().noquote() << QStringLiteral("\u2502 \u26D4 ") + message.mid(i, kLineWidth - 4);
  qDebug().noquote() << rule;
}
}  // namespace fenmark
