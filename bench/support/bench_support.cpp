/*
 * Gives the benchmarks their measuring tools, their answer content and a network reply fed by
 * hand. Content passes from section() and answerOfSize() through jsonString() and event() into
 * FeedReply::push(), whose readyRead lets the client read it back as if from the network.
 * BusyMeter adds up the stretches in which the event loop is awake, while LoopMeter watches the
 * gaps between timer ticks; both need a running event loop on the thread they measure.
 */
#include "bench/support/bench_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {

double rssMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // The second field of statm is the resident size in pages, counted here as 4096 bytes each:
  // 25600 pages give 100 MB.
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

double percentile(QList<double> v, double p) {
  if (v.isEmpty()) return 0;
  std::sort(v.begin(), v.end());
  // Adding 0.5 before the cast rounds to the nearest index: for four samples and p = 0.5, 1.5 +
  // 0.5 picks index 2, the third smallest.
  return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5))];
}

// Returns the same way on success and on timeout, so a caller that cares must test its condition
// again. A condition already true returns without running the loop.
void waitUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return;
  QEventLoop loop;
  QElapsedTimer t;
  t.start();
  QTimer poll;
  poll.setInterval(2);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || t.elapsed() >= timeoutMs) loop.quit();
  });
  poll.start();
  loop.exec();
}

void idle(int ms) {
  waitUntil([] { return false; }, ms);
}

LoopMeter::LoopMeter(int intervalMs) {
  tick_.setInterval(intervalMs);
  tick_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick_, &QTimer::timeout, [this] {
    // A gap includes the timer's own interval, so an unblocked loop reads about intervalMs, not 0.
    longest_ = std::max(longest_, gap_.nsecsElapsed() / 1e6);
    peak_ = std::max(peak_, rssMb());
    gap_.restart();
  });
}

void LoopMeter::start() {
  longest_ = 0;
  peak_ = rssMb();
  gap_.start();
  tick_.start();
}

DevserverProcess::~DevserverProcess() {
  process_.kill();
  // Waits for the killed process to end before the QProcess member is destroyed.
  process_.waitForFinished();
}

QString DevserverProcess::start() {
  process_.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/devserver"));
  // Port 0 lets the system choose a free port, so the address has to be read from the server's
  // output.
  process_.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start();
  QString base;
  QElapsedTimer waiting;
  waiting.start();
  while (base.isEmpty() && waiting.elapsed() < 10000 && process_.waitForReadyRead(10000)) {
    const QString out = QString::fromUtf8(process_.readAll());
    const qsizetype at = out.indexOf(QStringLiteral("listening on "));
    // 13 is the length of "listening on "; the rest of that line is the base URL.
    if (at >= 0) base = out.mid(at + 13).section(u'\n', 0, 0).trimmed();
  }
  if (base.isEmpty()) {
    std::printf("devserver did not start (%s)\n", qPrintable(process_.program()));
    return {};
  }
  if (!base.endsWith(u'/')) base += u'/';
  return base;
}

QString section(int i) {
  QString s = QStringLiteral(
                  "<h2>Section %1: planning the trip</h2>"
                  "<p>New York is one of the most visited cities. It has museums, parks and food from every corner of "
                  "the world. Many travellers start in <strong>Manhattan</strong> and visit "
                  "<a href=\"https://example.com/central-park\">Central Park</a>, the Metropolitan Museum and the "
                  "Brooklyn Bridge, then cross to Queens for dinner.</p>"
                  "<ul><li><strong>Best time:</strong> late spring or early autumn, when the weather is mild</li>"
                  "<li><strong>Budget:</strong> plan for hotels, transit and tickets; a week costs more than you "
                  "think</li><li>Use the subway: it runs all day and all night</li></ul>"
                  "<p>Book popular places early, and keep an afternoon free for the things you find on the way; "
                  "the city rewards walking more than any plan.</p>")
                  .arg(i);
  if (i % 4 == 1)
    s += QStringLiteral(
        "<table><tr><th>Place</th><th>Hours</th><th>Price</th></tr><tr><td>Museum</td><td>10-17</td><td>$30</td></tr>"
        "<tr><td>Park</td><td>6-1</td><td>free</td></tr><tr><td>Observatory</td><td>9-23</td><td>$45</td></tr></"
        "table>");
  if (i % 4 == 3)
    s += QStringLiteral("<pre><code>const trip = plan({ city: \"NYC\", days: 5 });\nbook(trip);</code></pre>");
  return s;
}

QString answerOfSize(qsizetype size) {
  QString out = QStringLiteral("<div class=\"answer\">");
  // The size is tested before each section and the closing tag comes after, so the result
  // overshoots by up to a section.
  for (int i = 0; out.size() < size; ++i) out += section(i);
  return out + QStringLiteral("</div>");
}

// The blank line ends the event. The data must hold no raw newline, which would cut the field
// short; jsonString() escapes them.
QByteArray event(const char* name, const QByteArray& data) {
  return QByteArray("event: ") + name + "\ndata: " + data + "\n\n";
}

QByteArray jsonString(const QString& html) {
  QByteArray out = "\"";
  // Working on bytes is enough: those of a multi-byte UTF-8 character are all above 0x7F and match
  // none of these cases. "</p>" becomes "<\/p>".
  for (const char c : html.toUtf8()) {
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '/')
      out += "\\/";
    else
      out += c;
  }
  return out + "\"";
}

FeedReply::FeedReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent) {
  setRequest(request);
  setUrl(request.url());
  setOperation(QNetworkAccessManager::GetOperation);
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
  // Put off to the next turn of the event loop, so that whoever made the request can connect to
  // the reply first.
  QTimer::singleShot(0, this, [this] { emit metaDataChanged(); });
}

// Directly connected readers run inside the emit, so the time push() takes includes their handling
// of the bytes.
void FeedReply::push(const QByteArray& bytes) {
  data_ += bytes;
  emit readyRead();
}

void FeedReply::end() {
  setFinished(true);
  emit finished();
}

void FeedReply::abort() {
  // Keeps finished() from being emitted a second time after end() or an earlier abort().
  if (isFinished()) return;
  setError(OperationCanceledError, QStringLiteral("cancelled"));
  setFinished(true);
  emit finished();
}

qint64 FeedReply::bytesAvailable() const { return data_.size() - pos_ + QIODevice::bytesAvailable(); }

qint64 FeedReply::readData(char* out, qint64 max) {
  const qint64 n = std::min<qint64>(max, data_.size() - pos_);
  std::memcpy(out, data_.constData() + pos_, size_t(n));
  pos_ += n;
  // Moving pos_ avoids shifting the remaining bytes at every read; the buffer is dropped once it
  // has all been read.
  if (pos_ == data_.size()) {
    data_.clear();
    pos_ = 0;
  }
  return n;
}

QNetworkReply* FeedManager::createRequest(Operation, const QNetworkRequest& request, QIODevice*) {
  // The manager is the reply's parent and deletes it at the latest with itself; the QPointer
  // `last` then turns null.
  last = new FeedReply(request, this);
  return last;
}

BusyMeter::BusyMeter() {
  // The event loop sleeps between its last sleep notice and the first event it delivers after
  // waking: what it delivers then (timers and sockets, which come after the wait and before the
  // next wake-up notice, as well as posted events) starts the stretch of work.
  qApp->installEventFilter(this);
  auto* d = QAbstractEventDispatcher::instance();
  connect(d, &QAbstractEventDispatcher::awake, this, [this] { begin(); });
  connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
    if (!running_) return;
    running_ = false;
    busy_ += double(clock_.nsecsElapsed()) / 1e6;
  });
}

void BusyMeter::begin() {
  // Both the wake-up notice and every filtered event come here; only the first of a stretch may
  // start the clock.
  if (running_) return;
  clock_.start();
  running_ = true;
}

bool BusyMeter::eventFilter(QObject*, QEvent*) {
  begin();
  return false;
}

double BusyMeter::take() {
  // A loop that never slept since it last woke was busy all along.
  if (running_) {
    busy_ += double(clock_.nsecsElapsed()) / 1e6;
    // Restarts the clock so that an open stretch is split, not counted twice: 5 ms before this
    // call and 3 ms after it give 5, then 3.
    clock_.start();
  }
  const double v = busy_;
  busy_ = 0;
  return v;
}

}  // namespace bench
