// Speed and memory of the answer renderer, on screen (offscreen platform unless another is set):
//  1. a 60 KB answer streamed at 50 updates a second into a turn of a scrolling thread: the UI
//     thread's work per update (median, slowest, and early against late in the stream, which must
//     stay flat), the longest single stretch of UI-thread work (a stall), and the render at the end;
//  2. one paragraph streamed until it is 400 KB long (a <p> that never closes while it streams):
//     the UI thread's wall and processor time per update, early against late (flat: the work of
//     an update does not grow with the paragraph), and the longest stall;
//  3. a thread of 200 finished turns: the process's memory with all of them rendered, and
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
#include <ctime>
#include <numeric>

#include "app/data/config/app_settings.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/utils/app_texts_styles.h"
#include "bench/support/bench_support.h"

using namespace bench;

namespace {

constexpr qsizetype kAnswerSize = 60 * 1024;
constexpr int kUpdatesPerSecond = 50;
constexpr int kChunk = 120;  // characters per streamed update
constexpr int kTurns = 200;
constexpr int kScrollStep = 200;  // px per frame: a quick fling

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

// Processor time of the calling thread, in ms.
double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double mean(const QList<double>& v) { return v.isEmpty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }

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
    if (sent > 0) perUpdate.append(meter.take());
    if (sent >= answer.size()) {
      feed.stop();
      return;
    }
    sent = std::min(answer.size(), sent + kChunk);
    view->setHtml(answer.left(sent), true);
    bar->setValue(bar->maximum());  // the thread follows the answer's end
  });
  meter.take();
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

// One paragraph that grows to 400 KB: sentences with bold words, links and escaped characters.
void longParagraph() {
  constexpr qsizetype kParagraphSize = 400 * 1024;
  constexpr int kParagraphChunk = 400;
  QString answer = QStringLiteral("<p>");
  for (int i = 0; answer.size() < kParagraphSize; ++i)
    answer += QStringLiteral(
                  "Sentence %1 tells of the city &amp; its <b>parks</b>, bridges and "
                  "<a href=\"https://example.com/%1\">food</a> from every corner of the world. ")
                  .arg(i);
  Thread thread;
  AnswerHtmlView* view = thread.addTurn(QStringLiteral("Tell me everything about New York in one paragraph"));
  thread.layout->addStretch();
  thread.area.show();
  waitUntil([] { return false; }, 200);

  QScrollBar* bar = thread.area.verticalScrollBar();
  BusyMeter meter;
  StallProbe probe;
  QList<double> perUpdate, cpuPerUpdate;
  qsizetype sent = 0;
  double cpuMark = 0;
  // What this program spends on copying the answer out for each update (the turn's own copy of
  // a growing answer), taken out of the figures: they are the view's.
  double copyMs = 0, copyCpuMs = 0;
  QTimer feed;
  feed.setTimerType(Qt::PreciseTimer);
  feed.setInterval(1000 / kUpdatesPerSecond);
  QObject::connect(&feed, &QTimer::timeout, [&] {
    const double cpu = threadCpuMs();
    if (sent > 0) {
      perUpdate.append(meter.take() - copyMs);
      cpuPerUpdate.append(cpu - cpuMark - copyCpuMs);
    }
    cpuMark = cpu;
    if (sent >= answer.size()) {
      feed.stop();
      return;
    }
    sent = std::min(answer.size(), sent + kParagraphChunk);
    QElapsedTimer copy;
    copy.start();
    const QString shown = answer.left(sent);
    copyMs = double(copy.nsecsElapsed()) / 1e6;
    copyCpuMs = threadCpuMs() - cpu;
    view->setHtml(shown, true);
    bar->setValue(bar->maximum());
  });
  meter.take();
  probe.start();
  feed.start();
  waitUntil([&] { return !feed.isActive(); }, 300000);
  waitUntil([&] { return view->isSettled(); }, 5000);
  const double longest = probe.stop();
  probe.start();
  QElapsedTimer endClock;
  endClock.start();
  view->setHtml(answer + QStringLiteral("</p>"), false);
  waitUntil([&] { return view->isSettled(); }, 20000);
  const double endMs = double(endClock.nsecsElapsed()) / 1e6;
  waitUntil([] { return false; }, 100);
  const double longestEnd = probe.stop();

  const qsizetype tenth = std::max<qsizetype>(1, perUpdate.size() / 10);
  std::printf("Streaming one paragraph to %lld KB, %d updates a second of %d characters (%lld updates)\n",
              (long long)(answer.size() / 1024), kUpdatesPerSecond, kParagraphChunk, (long long)perUpdate.size());
  std::printf("  UI-thread work per update: median %6.2f ms, 90th percentile %6.2f ms, most %6.2f ms\n",
              percentile(perUpdate, 0.5), percentile(perUpdate, 0.9), percentile(perUpdate, 1.0));
  const qsizetype slowest = std::max_element(cpuPerUpdate.begin(), cpuPerUpdate.end()) - cpuPerUpdate.begin();
  std::printf("  processor time per update: median %6.2f ms, 90th percentile %6.2f ms, most %6.2f ms (update %lld)\n",
              percentile(cpuPerUpdate, 0.5), percentile(cpuPerUpdate, 0.9), percentile(cpuPerUpdate, 1.0),
              (long long)slowest + 1);
  std::printf(
      "  flat as it grows: processor time per update, mean in the first tenth %6.2f ms, in the last tenth %6.2f ms\n",
      mean(cpuPerUpdate.mid(0, tenth)), mean(cpuPerUpdate.mid(cpuPerUpdate.size() - tenth)));
  std::printf("  longest frame (longest UI-thread stall): %6.2f ms (budget 16 ms)\n", longest);
  std::printf("  end of stream (%d segments): settled after %6.2f ms, longest frame %6.2f ms\n", view->segmentCount(),
              endMs, longestEnd);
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
    if (frames > 0) perStep.append(meter.take());
    bar->setValue(bar->value() + kScrollStep);
    ++frames;
  });
  bar->setValue(0);
  waitUntil([] { return false; }, 100);
  meter.take();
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
  // An argument "stream", "paragraph" or "thread" runs only that part.
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (only.isEmpty() || only == QLatin1String("stream")) streaming();
  if (only.isEmpty() || only == QLatin1String("paragraph")) longParagraph();
  if (only.isEmpty() || only == QLatin1String("thread")) longThread();
  return 0;
}
