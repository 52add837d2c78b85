/*
 * Funnels the log functions through write(), which stamps the time and passes the record to the
 * one AppLog, where it is kept and announced by a signal.
 */
#include "app/data/config/app_logger.h"

namespace {
bool& initialized() {
  static bool v = false;
  return v;
}
void write(LogRecord r) {
  if (!initialized()) return;
  r.time = QTime::currentTime();
  AppLog::instance().add(std::move(r));
}
}  // namespace

AppLog& AppLog::instance() {
  // Never deleted, so logging still works while other statics are destroyed.
  static AppLog* log = new AppLog;
  return *log;
}

bool AppLog::isInitialized() { return initialized(); }

void AppLog::add(LogRecord record) {
  // Record 1,001 pushes out the oldest before listeners hear of it.
  records_.append(record);
  while (records_.size() > kCapacity) records_.removeFirst();
  emit recordAdded(record);
}

// Emits no signal, so a view showing the records must refresh itself.
void AppLog::clear() { records_.clear(); }

void initLogger() {
  initialized() = true;
  AppLog::instance();
}

void logE(const QString& message, const QString& stackTrace) {
  write({{}, LogLevel::error, {}, message, stackTrace, {}});
}
void logI(const QString& message) { write({{}, LogLevel::info, {}, message, {}, {}}); }
void logD(const QString& message) { write({{}, LogLevel::debug, {}, message, {}, {}}); }
void logW(const QString& message) { write({{}, LogLevel::warning, {}, message, {}, {}}); }
void logTitled(LogLevel level, const QString& title, const QString& message, const QColor& color) {
  write({{}, level, title, message, {}, color});
}
