// The application log: the last 1,000 records in memory, shown by the in-app log viewer.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

enum class LogLevel { debug, info, warning, error };

struct LogRecord {
  QTime time;
  LogLevel level = LogLevel::debug;
  QString title;  // e.g. "HTTP Request"; empty for plain records
  QString message;
  QString stackTrace;
  QColor color;  // the colour a titled record is shown in (invalid: by level)
};

class AppLog : public QObject {
  Q_OBJECT
 public:
  static constexpr int kCapacity = 1000;
  static AppLog& instance();
  static bool isInitialized();

  void add(LogRecord record);
  QList<LogRecord> records() const { return records_; }
  void clear();

 signals:
  void recordAdded(const LogRecord& record);

 private:
  QList<LogRecord> records_;
};

// Creates the application log (start-up); records written before go nowhere.
void initLogger();
void logE(const QString& message, const QString& stackTrace = {});
void logI(const QString& message);
void logD(const QString& message);
void logW(const QString& message);
// A titled record (the HTTP log's request and response lines).
void logTitled(LogLevel level, const QString& title, const QString& message, const QColor& color = {});
