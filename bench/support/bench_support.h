// Pieces the benchmarks share: the process's memory, figures over a list of samples, waiting on
// the event loop, the answer content they render, the backend's stream framing, an in-process
// reply the program feeds itself, meters of UI-thread work, stalls and peak memory, and devserver
// in a process of its own.
#pragma once

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <functional>

namespace bench {

// Resident memory of this process in MB.
double rssMb();

// The `p` quantile (0..1) of `v`, nearest rank; 0 for no samples.
double percentile(QList<double> v, double p);

// Runs the event loop (sleeping when idle, as the application does) until `done` or the timeout,
// looking at `done` every 2 ms.
void waitUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the event loop for `ms`.
void idle(int ms);

// One section of an answer as the backend writes them: a heading, paragraphs with bold text and
// links, a list, now and then a table or a code block.
QString section(int i);
// An answer of sections, at least `size` characters long.
QString answerOfSize(qsizetype size);

// One event of the answer stream as the backend frames it.
QByteArray event(const char* name, const QByteArray& data);
// A string of HTML as a JSON string, the way the backend sends an answer chunk.
QByteArray jsonString(const QString& html);

// A reply whose body this program writes: status 200 at once, then what `push` gives, until `end`.
class FeedReply : public QNetworkReply {
 public:
  FeedReply(const QNetworkRequest& request, QObject* parent);
  void push(const QByteArray& bytes);
  void end();
  void abort() override;
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* out, qint64 max) override;

 private:
  QByteArray data_;
  qint64 pos_ = 0;
};

// Answers every request with a FeedReply; `last` is the newest.
class FeedManager : public QNetworkAccessManager {
 public:
  QPointer<FeedReply> last;

 protected:
  QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override;
};

// UI-thread work between two marks: from each wake-up of the event loop, or the first event it
// delivers after waiting (a timer's, a socket's), to its next sleep. All of the UI thread's work
// is in these stretches; they agree with the sum of the top-level events' times (what the chat
// benches count) up to the loop's own bookkeeping between events.
class BusyMeter : public QObject {
 public:
  BusyMeter();
  // Work since the last call.
  double take();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void begin();
  QElapsedTimer clock_;
  bool running_ = false;
  double busy_ = 0;
};

// Samples the event loop every `intervalMs` from start() to stop(): the longest gap between two
// samples (the longest stall of the UI thread) and the peak resident memory.
class LoopMeter {
 public:
  explicit LoopMeter(int intervalMs);
  void start();
  void stop() { tick_.stop(); }
  double longestGapMs() const { return longest_; }
  double peakMb() const { return peak_; }

 private:
  QTimer tick_;
  QElapsedTimer gap_;
  double longest_ = 0;
  double peak_ = 0;
};

// devserver (build/bin/devserver) on a free port in a process of its own, so that only the
// client's memory is measured; killed when this goes.
class DevserverProcess {
 public:
  ~DevserverProcess();
  // Starts it and gives its base URL, ending in "/"; "" (after saying so) when it did not start
  // within 10 s.
  QString start();
  // Its log goes nowhere from here on (nothing reads it).
  void dropLog() { process_.setStandardOutputFile(QProcess::nullDevice()); }

 private:
  QProcess process_;
};

}  // namespace bench
