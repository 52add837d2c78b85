// Speed and memory of the answer renderer, on screen (offscreen platform unless another is set):
//  1. a 60 KB answer streamed at 50 updates a second into a turn of a scrolling thread: the UI
//     thread's work per update (median, slowest, and early against late in the stream, which must
//     stay flat), the longest single stretch of UI-thread work (a stall), and the render at the end;
//  2. a thread of 200 finished turns: the process's memory with all of them rendered, and
//     scrolling through it from top to bottom at 60 steps a second: median and longest frame.
// Prints its figures; not part of the tests.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "app/data/config/app_settings.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/utils/app_texts_styles.h"

namespace {

constexpr qsizetype kAnswerSize = 60 * 1024;
constexpr int kUpdatesPerSecond = 50;
constexpr int kChunk = 120;  // characters per streamed update
constexpr int kTurns = 200;
constexpr int kScrollStep = 200;  // px per frame: a quick fling

// One section of an answer as the backend writes them: a heading, paragraphs with bold text and
// links, a list, now and then a table or a code block.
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
  for (int i = 0; out.size() < size; ++i) out += section(i);
  return out + QStringLiteral("</div>");
}

// UI-thread work: the time from each wake-up of the event loop to its next sleep, summed.
class BusyMeter : public QObject {
 public:
  BusyMeter() {
    auto* d = QAbstractEventDispatcher::instance();
    connect(d, &QAbstractEventDispatcher::awake, this, [this] {
      if (!running_) {
        clock_.start();
        running_ = true;
      }
    });
    connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (!running_) return;
      running_ = false;
      busy_ += double(clock_.nsecsElapsed()) / 1e6;
    });
  }
  // Work since the last call.
  double takeSinceMark() {
    const double v = busy_;
    busy_ = 0;
    return v;
  }

 private:
  QElapsedTimer clock_;
  bool running_ = false;
  double busy_ = 0;
};

// The longest time the UI thread could not get to a timer that is due every millisecond: the
// longest stretch in which input would have waited.
class StallProbe : public QObject {
 public:
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const double ms = double(clock_.nsecsElapsed()) / 1e6;
      clock_.start();
      longest_ = std::max(longest_, ms - 1.0);
    });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return longest_;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double longest_ = 0;
};

double percentile(QList<double> v, double p) {
  if (v.isEmpty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * (v.size() - 1) + 0.5))];
}
double mean(const QList<double>& v) { return v.isEmpty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }

double rssMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Runs the event loop (sleeping when idle, as the application does) until `done` or the timeout.
void waitUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return;
  QEventLoop loop;
  QElapsedTimer t;
  t.start();
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || t.elapsed() >= timeoutMs) loop.quit();
  });
  poll.start();
  loop.exec();
}

// A thread: a scrolling column of turns, each a prompt over its answer.
struct Thread {
  QScrollArea area;
  QWidget* column = new QWidget;
  QVBoxLayout* layout = new QVBoxLayout(column);
  Thread() {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // As a chat list should: a growing turn repaints only what it adds, and an opaque column
    // scrolls by moving pixels instead of drawing everything again.
    column->setAttribute(Qt::WA_StaticContents);
    column->setAutoFillBackground(true);
    area.setWidgetResizable(true);
    area.setWidget(column);
    area.resize(1000, 800);
  }
  AnswerHtmlView* addTurn(const QString& prompt) {
    auto* header = new QLabel(prompt);
    header->setFont(QFont(QStringLiteral("Work Sans"), 18));
    layout->addWidget(header);
    auto* view = new AnswerHtmlView;
    layout->addWidget(view);
    return view;
  }
};

void streaming() {
  const QString answer = answerOfSize(kAnswerSize);
  Thread thread;
  AnswerHtmlView* view = thread.addTurn(QStringLiteral("Plan a five-day trip to New York"));
  thread.layout->addStretch();
  thread.area.show();
  waitUntil([] { return false; }, 200);

  QScrollBar* bar = thread.area.verticalScrollBar();
  BusyMeter meter;
  StallProbe probe;
  QList<double> perUpdate;
  qsizetype sent = 0;
  QTimer feed;
  feed.setTimerType(Qt::PreciseTimer);
  feed.setInterval(1000 / kUpdatesPerSecond);
  QObject::connect(&feed, &QTimer::timeout, [&] {
    if (sent > 0) perUpdate.append(meter.takeSinceMark());
    if (sent >= answer.size()) {
      feed.stop();
      return;
    }
    sent = std::min(answer.size(), sent + kChunk);
    view->setHtml(answer.left(sent), true);
    bar->setValue(bar->maximum());  // the thread follows the answer's end
  });
  meter.takeSinceMark();
  probe.start();
  feed.start();
  QElapsedTimer wall;
  wall.start();
  waitUntil([&] { return !feed.isActive(); }, 120000);
  waitUntil([&] { return view->isSettled(); }, 5000);
  const double streamSeconds = double(wall.elapsed()) / 1000;
  const double longestStreaming = probe.stop();

  // The end of the stream: the finished answer (here with keyword links added to a few places).
  QString finished = answer;
  finished.replace(QStringLiteral("Brooklyn Bridge"),
                   QStringLiteral("<a href=\"https://k.example/bb\">Brooklyn Bridge</a>"));
  probe.start();
  QElapsedTimer endClock;
  endClock.start();
  view->setHtml(finished, false);
  waitUntil([&] { return view->isSettled(); }, 10000);
  const double endMs = double(endClock.nsecsElapsed()) / 1e6;
  waitUntil([] { return false; }, 100);
  const double longestEnd = probe.stop();

  const qsizetype tenth = std::max<qsizetype>(1, perUpdate.size() / 10);
  const QList<double> early = perUpdate.mid(0, tenth);
  const QList<double> late = perUpdate.mid(perUpdate.size() - tenth);
  std::printf("Streaming a %lld KB answer, %d updates a second of %d characters (%lld updates, %.1f s)\n",
              (long long)(answer.size() / 1024), kUpdatesPerSecond, kChunk, (long long)perUpdate.size(), streamSeconds);
  std::printf(
      "  frame per update (all UI-thread work of one update, painting and scrolling included):\n"
      "    median %6.2f ms, 90th percentile %6.2f ms, most %6.2f ms (the most spans several frames)\n",
      percentile(perUpdate, 0.5), percentile(perUpdate, 0.9), percentile(perUpdate, 1.0));
  std::printf("  flat as it grows: mean per update in the first tenth %6.2f ms, in the last tenth %6.2f ms\n",
              mean(early), mean(late));
  std::printf("  longest frame (longest UI-thread stall, input waiting): %6.2f ms (budget 16 ms)\n", longestStreaming);
  std::printf(
      "  end of stream (the finished answer rendered, %d segments): settled after %6.2f ms, longest frame "
      "%6.2f ms\n",
      view->segmentCount(), endMs, longestEnd);
}

void longThread() {
  const double before = rssMb();
  Thread thread;
  QList<AnswerHtmlView*> views;
  thread.area.show();
  waitUntil([] { return false; }, 100);
  for (int t = 0; t < kTurns; ++t) {
    AnswerHtmlView* view = thread.addTurn(QStringLiteral("Question number %1 about the trip").arg(t));
    QString answer = QStringLiteral("<div class=\"answer\">");
    const int sections = 1 + t % 4;  // 1.5 KB to 6 KB of answer
    for (int s = 0; s < sections; ++s) answer += section(t + s);
    view->setHtml(answer + QStringLiteral("</div>"), false);
    views << view;
  }
  waitUntil([&] { return std::all_of(views.begin(), views.end(), [](AnswerHtmlView* v) { return v->isSettled(); }); },
            120000);
  waitUntil([] { return false; }, 1200);  // tables shown, sizes settled
  const double after = rssMb();

  QScrollBar* bar = thread.area.verticalScrollBar();
  BusyMeter meter;
  StallProbe probe;
  QTimer step;
  step.setTimerType(Qt::PreciseTimer);
  step.setInterval(16);
  int frames = 0;
  QList<double> perStep;
  QObject::connect(&step, &QTimer::timeout, [&] {
    if (bar->value() >= bar->maximum()) {
      step.stop();
      return;
    }
    if (frames > 0) perStep.append(meter.takeSinceMark());
    bar->setValue(bar->value() + kScrollStep);
    ++frames;
  });
  bar->setValue(0);
  waitUntil([] { return false; }, 100);
  meter.takeSinceMark();
  probe.start();
  step.start();
  waitUntil([&] { return !step.isActive(); }, 300000);
  const double longestStall = probe.stop();
  std::printf("A thread of %d finished turns (%d px tall)\n", kTurns, thread.column->height());
  std::printf("  memory: %.1f MB for the process, %.1f MB of it for the thread (budget 150 MB)\n", after,
              after - before);
  std::printf(
      "  scrolling top to bottom, %d steps of %d px at 60 a second: frame per step median %6.2f ms, most "
      "%6.2f ms; longest frame (stall) %6.2f ms (budget 16 ms)\n",
      frames, kScrollStep, percentile(perStep, 0.5), percentile(perStep, 1.0), longestStall);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The plain event dispatcher reports each wake-up and each sleep exactly once, which the busy
  // meter relies on (the GLib one reports them per event source).
  qputenv("QT_NO_GLIB", "1");
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  QApplication app(argc, argv);
  AppSettings::reload();
  AppTextStyles::registerFonts();
  // An argument "stream" or "thread" runs only that part.
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (only.isEmpty() || only == QLatin1String("stream")) streaming();
  if (only.isEmpty() || only == QLatin1String("thread")) longThread();
  return 0;
}
