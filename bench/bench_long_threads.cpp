// Long threads and long answers through the chat screen as the user sees it (offscreen unless
// another platform is set), each part a command with its sizes as arguments:
//
//   thread 10 100 1000   a reopened thread of N finished turns (VARNEL_BENCH_WIDTH=n: in a window n
//                        px wide, 1000 otherwise): time to the first frame of the
//                        opened thread, memory added, and scrolling it top to bottom (median and
//                        longest frame), then 200 px a frame from its middle (the same speed
//                        for every size);
//   answer 6 60 600      one finished answer of N KB opened: total render time and the longest
//                        single UI-thread step;
//   end 60 600           the end of an N KB streamed answer (final clean, keyword links, the
//                        final render): the longest UI-thread step;
//   stream 600           an N KB answer from devserver with no pacing: time from the first bytes
//                        to the first published text, the longest stall, the total;
//   chunks 3000 10000    N back-to-back "message" chunks of 60 bytes from devserver: the longest
//                        stall and the total;
//   deep 100000          one answer of N nested <div>: the longest stall, the memory added;
//   block 60 600         one finished answer that is a single paragraph of N KB: total render time
//                        and the longest UI-thread step (not run without arguments).
//
// No arguments runs every part with the sizes above. A part that blocks the UI thread for longer
// than the watchdog (VARNEL_BENCH_LIMIT_S, default 120 s) is reported as such and the program
// ends. VARNEL_BENCH_SLOW_MS=n lists every step longer than n ms. Prints its figures; not part of
// the tests.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoroTask>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <thread>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat/views/turn_list.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "app/utils/common_toast.h"
#include "bench/support/bench_support.h"
#include "bench/support/chat_screen.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"

using namespace bench;

namespace {

// ---- measuring ------------------------------------------------------------------------------

// A whole number from the environment, or `otherwise` when it is not set.
int envInt(const char* name, int otherwise) {
  return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : otherwise;
}
// VARNEL_BENCH_SLOW_MS=n lists every step over n ms as it happens; VARNEL_BENCH_FRAME_MS=n lists
// the steps of every scroll frame busy for more than n ms of processor time.
int slowStepMs() {
  static const int ms = envInt("VARNEL_BENCH_SLOW_MS", -1);
  return ms;
}
int busyFrameMs() {
  static const int ms = envInt("VARNEL_BENCH_FRAME_MS", -1);
  return ms;
}

// Processor time of the calling thread, in ms.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Every top-level event the UI thread handles, timed: the longest is the longest step (input
// waits at least that long), and paints of a watched widget are noted.
struct Steps {
  bool on = false;
  int depth = 0;
  double longestMs = 0;
  double totalMs = 0;
  // The same in the UI thread's processor time, which a loaded machine does not stretch.
  double totalCpuMs = 0;
  QString longestWhat;                      // the event (and its receiver) of the longest step
  QHash<QString, double> longestByName;     // the longest step of each named receiver (a named timer)
  QHash<QString, double> longestCpuByName;  // and in processor time
  QPointer<QObject> paintTarget;
  // On `clock`: the end of the last step in which the watched widget was painted, that is of the
  // whole frame (every widget's paint and the flush to the screen), not of the widget's own paint.
  qint64 lastFrameNs = -1;
  bool targetPainted = false;  // in the current step
  qint64 paintedPx = 0;        // the area of the widget paints in the current step
  int paintedWidgets = 0;
  QStringList frameSteps;  // the steps of the current scroll frame (VARNEL_BENCH_FRAME_MS)
  QElapsedTimer clock;
  void reset() {
    longestMs = 0;
    totalMs = 0;
    totalCpuMs = 0;
    longestWhat.clear();
    longestByName.clear();
    longestCpuByName.clear();
    lastFrameNs = -1;
    clock.start();
  }
  void add(double ms, const char* what = "a call of the program's own") {
    totalMs += ms;
    if (ms <= longestMs) return;
    longestMs = ms;
    longestWhat = QString::fromLatin1(what);
  }
} steps;

class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint = event->type() == QEvent::Paint && receiver == steps.paintTarget;
    if (event->type() == QEvent::Paint && steps.on) {
      const QRect r = static_cast<QPaintEvent*>(event)->rect();
      steps.paintedPx += qint64(r.width()) * r.height();
      ++steps.paintedWidgets;
    }
    if (!steps.on || steps.depth > 0) {
      ++steps.depth;
      const bool r = QApplication::notify(receiver, event);
      --steps.depth;
      if (paint) {
        steps.targetPainted = true;
        if (steps.depth == 0) steps.lastFrameNs = steps.clock.nsecsElapsed();
      }
      return r;
    }
    // Taken before: the receiver may be gone afterwards.
    const char* cls = receiver->metaObject()->className();
    const char* owner = receiver->parent() ? receiver->parent()->metaObject()->className() : "nothing";
    const QString name = receiver->objectName();
    const int type = int(event->type());
    QElapsedTimer t;
    t.start();
    const double cpuStart = threadCpuMs();
    steps.paintedPx = 0;
    steps.paintedWidgets = 0;
    steps.targetPainted = paint;
    ++steps.depth;
    const bool r = QApplication::notify(receiver, event);
    --steps.depth;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = threadCpuMs() - cpuStart;
    steps.totalCpuMs += cpu;
    if (slowStepMs() >= 0 && ms > slowStepMs())
      std::printf("    slow step %7.2f ms: event %d to a %s in a %s \"%s\" (painted %lld kpx in %d widgets)\n", ms,
                  type, cls, owner, qPrintable(name), (long long)(steps.paintedPx / 1000), steps.paintedWidgets);
    if (busyFrameMs() >= 0 && std::max(ms, cpu) >= 0.3)
      steps.frameSteps.append(
          QStringLiteral("%1 ms (cpu %6) %2 %3%4 (%5 kpx)")
              .arg(ms, 0, 'f', 2)
              .arg(type)
              .arg(QString::fromLatin1(cls), name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name))
              .arg(steps.paintedPx / 1000)
              .arg(cpu, 0, 'f', 2));
    if (!name.isEmpty()) {
      double& named = steps.longestByName[name];
      named = std::max(named, ms);
      double& namedCpu = steps.longestCpuByName[name];
      namedCpu = std::max(namedCpu, cpu);
    }
    if (ms > steps.longestMs)
      steps.add(ms, qPrintable(QStringLiteral("event %1 to a %2%3")
                                   .arg(type)
                                   .arg(QString::fromLatin1(cls),
                                        name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name))));
    else
      steps.add(ms);
    if (steps.targetPainted) steps.lastFrameNs = steps.clock.nsecsElapsed();
    return r;
  }
};

// Work done outside an event (a call the program makes itself) counts as a step too.
template <typename F>
double timedCall(F&& f) {
  QElapsedTimer t;
  t.start();
  ++steps.depth;
  f();
  --steps.depth;
  const double ms = double(t.nsecsElapsed()) / 1e6;
  if (slowStepMs() >= 0 && ms > slowStepMs()) std::printf("    slow step %7.2f ms: a call of the program's own\n", ms);
  if (steps.on) steps.add(ms);
  return ms;
}

// Ends the program when one part holds the UI thread for too long.
class Watchdog {
 public:
  explicit Watchdog(QString what) : what_(std::move(what)) {
    const int limit = envInt("VARNEL_BENCH_LIMIT_S", 120);
    thread_ = std::thread([this, limit] {
      for (int i = 0; i < limit * 10 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (done_) return;
      std::printf("  %s: NOT FINISHED after %d s (the UI thread was still busy); stopped\n", qPrintable(what_), limit);
      std::fflush(stdout);
      std::_Exit(2);
    });
  }
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  QString what_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// ---- content --------------------------------------------------------------------------------

MessageModelPtr finishedTurn(int i, const QString& answer) {
  auto t = std::make_shared<MessageModel>(
      QStringLiteral("thread-1"), MessageModel::newContentKey(), MessageModel::newHeaderKey(), i,
      MessageModel::kNoFeedback, answer, QStringLiteral("Question number %1 about the trip").arg(i + 1), UserType::bot);
  return t;
}

// The answer cut into chunks of about `chunkBytes` bytes on the wire, as "message" events, then
// the closing events.
QByteArray streamBody(const QString& answer, int chunkBytes) {
  QByteArray body;
  const qsizetype step = std::max(1, chunkBytes - 24);  // "event: message\ndata: " and the quotes
  for (qsizetype at = 0; at < answer.size(); at += step) body += event("message", jsonString(answer.mid(at, step)));
  body += event("message_complete", "\"done\"");
  body += event("keywords", R"([{"keyword":"Central Park","url":"https://search.example.com/?q=__KEYWORD__"}])");
  body += event("ChatHistoryId", "\"bench-thread\"");
  return body;
}

// ---- the screen ------------------------------------------------------------------------------

// The chat screen, its viewport's paints watched.
struct Screen : ChatScreen {
  explicit Screen(int width = 1000, int height = 800) : ChatScreen(width, height) {
    steps.paintTarget = view->scrollArea()->viewport();
  }
};

// Frames busy for more than 16 ms.
int overFrame(const QList<double>& frames) {
  return int(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.0; }));
}

// The longest render step of the part, in wall and processor time.
void printRenderSteps() {
  std::printf("  the longest render step: %6.2f ms, in the UI thread's processor time %6.2f ms (budget %d ms)\n",
              steps.longestByName.value(QStringLiteral("answerRenderStep")),
              steps.longestCpuByName.value(QStringLiteral("answerRenderStep")), AnswerHtmlView::kRenderBudgetMs);
}

// Lists the steps of a scroll frame that was busy for long (VARNEL_BENCH_FRAME_MS).
double noteFrame(double busyMs, const QList<double>* cpuFrames) {
  const double cpuMs = cpuFrames && !cpuFrames->isEmpty() ? cpuFrames->last() : busyMs;
  if (busyFrameMs() >= 0 && cpuMs > busyFrameMs())
    std::printf("    frame busy %6.2f ms (cpu %6.2f ms): %s\n", busyMs, cpuMs,
                qPrintable(steps.frameSteps.join(QStringLiteral("; "))));
  steps.frameSteps.clear();
  return busyMs;
}

// ---- parts -----------------------------------------------------------------------------------

void threadOf(int turns) {
  Watchdog dog(QStringLiteral("thread of %1 turns").arg(turns));
  QList<MessageModelPtr> list;
  for (int t = 0; t < turns; ++t) {
    QString answer = QStringLiteral("<div class=\"answer\">");
    for (int s = 0; s < 1 + t % 4; ++s) answer += section(t + s);  // 1.5 KB to 6 KB
    list.append(finishedTurn(t, answer + QStringLiteral("</div>")));
  }
  // VARNEL_BENCH_WIDTH=n: the window n px wide (a narrow window wraps every answer on more lines).
  const int width = envInt("VARNEL_BENCH_WIDTH", 1000);
  setAppWindowWidthOverride(width);
  Screen screen(width, 800);
  idle(300);
  const double before = rssMb();
  steps.reset();
  steps.on = true;
  const double setMs = timedCall([&] { screen.controller->messages.set(list); });
  waitUntil([] { return steps.lastFrameNs >= 0; }, 600000);
  const double firstFrameMs = double(steps.lastFrameNs) / 1e6;
  const double openLongest = steps.longestMs;
  waitUntil([&] { return screen.settled(); }, 600000);
  idle(1200);  // tables shown, sizes settled
  steps.on = false;
  const double after = rssMb();

  QScrollBar* bar = screen.view->scrollArea()->verticalScrollBar();
  const int stepPx = std::max(200, bar->maximum() / 400);
  // The UI thread's work of a frame: every step of the event loop since the last frame, timers
  // included (the render steps, the margin's builds), painting and the flush.
  double markMs = 0, markCpuMs = 0;
  QList<double>* cpuFrames = nullptr;  // the frames' work in processor time
  const auto frameWork = [&] {
    const double ms = steps.totalMs - markMs;
    markMs = steps.totalMs;
    if (cpuFrames) cpuFrames->append(steps.totalCpuMs - markCpuMs);
    markCpuMs = steps.totalCpuMs;
    return ms;
  };
  QTimer step;
  step.setTimerType(Qt::PreciseTimer);
  step.setInterval(16);
  QList<double> perStep, perStepCpu;
  int frames = 0;
  QObject::connect(&step, &QTimer::timeout, [&] {
    if (frames > 0) perStep.append(noteFrame(frameWork(), cpuFrames));
    if (bar->value() >= bar->maximum()) {
      step.stop();
      return;
    }
    bar->setValue(bar->value() + stepPx);
    ++frames;
  });
  bar->setValue(0);
  idle(200);
  steps.reset();
  markMs = markCpuMs = 0;
  cpuFrames = &perStepCpu;
  steps.on = true;
  step.start();
  waitUntil([&] { return !step.isActive(); }, 600000);
  steps.on = false;
  const double fastLongestStep = steps.longestMs;
  const double fastRender = steps.longestByName.value(QStringLiteral("answerRenderStep"));
  const double fastRenderCpu = steps.longestCpuByName.value(QStringLiteral("answerRenderStep"));
  // The same speed for every size: 200 px a frame for at most 400 frames, from the middle of
  // the thread (the figure above moves by a 400th of the thread a frame, so a long thread flies).
  QList<double> evenStep, evenStepCpu;
  int evenFrames = 0;
  step.disconnect();
  QObject::connect(&step, &QTimer::timeout, [&] {
    if (evenFrames > 0) evenStep.append(noteFrame(frameWork(), cpuFrames));
    if (bar->value() >= bar->maximum() || evenFrames >= 400) {
      step.stop();
      return;
    }
    bar->setValue(bar->value() + 200);
    ++evenFrames;
  });
  bar->setValue(std::max(0, bar->maximum() / 2 - 40000));
  idle(600);
  if (busyFrameMs() >= 0) std::printf("    (the busy frames of the scroll from the middle)\n");
  steps.reset();
  markMs = markCpuMs = 0;
  cpuFrames = &evenStepCpu;
  steps.on = true;
  step.start();
  waitUntil([&] { return !step.isActive(); }, 600000);
  steps.on = false;
  std::printf("thread of %d turns (%d px tall, the window %d px wide, the list %d)\n", turns,
              bar->maximum() + bar->pageStep(), width, screen.view->turnList()->width());
  std::printf("  opening: first frame after %8.2f ms (the call itself %.2f ms, longest step %.2f ms)\n", firstFrameMs,
              setMs, openLongest);
  std::printf("  memory added: %7.1f MB (process %.1f MB)\n", after - before, after);
  std::printf(
      "  scrolling, %d steps of %d px at 60 a second: frame median %6.2f ms, longest %6.2f ms; "
      "longest step %6.2f ms\n",
      frames, stepPx, percentile(perStep, 0.5), percentile(perStep, 1.0), fastLongestStep);
  std::printf(
      "    in the UI thread's processor time: frame median %6.2f ms, longest %6.2f ms, %d over 16 ms; the longest "
      "render step %6.2f ms (%.2f ms in wall time; budget %d ms)\n",
      percentile(perStepCpu, 0.5), percentile(perStepCpu, 1.0), overFrame(perStepCpu), fastRenderCpu, fastRender,
      AnswerHtmlView::kRenderBudgetMs);
  std::printf(
      "  scrolling, %d steps of 200 px at 60 a second (from the middle): frame median %6.2f ms, longest %6.2f ms; "
      "longest step %6.2f ms\n",
      evenFrames, percentile(evenStep, 0.5), percentile(evenStep, 1.0), steps.longestMs);
  std::printf(
      "    in the UI thread's processor time: frame median %6.2f ms, longest %6.2f ms, %d over 16 ms; the longest "
      "render step %6.2f ms (%.2f ms in wall time)\n",
      percentile(evenStepCpu, 0.5), percentile(evenStepCpu, 1.0), overFrame(evenStepCpu),
      steps.longestCpuByName.value(QStringLiteral("answerRenderStep")),
      steps.longestByName.value(QStringLiteral("answerRenderStep")));
  setAppWindowWidthOverride(1000);  // the width the other parts run at
}

// Shows one finished turn on `screen` and waits until it has settled; the steps are recorded
// meanwhile. Returns the wall time in ms.
double renderFinished(Screen& screen, const MessageModelPtr& turn, double* setMs = nullptr) {
  steps.reset();
  steps.on = true;
  QElapsedTimer wall;
  wall.start();
  const double set = timedCall([&] { screen.controller->messages.set({turn}); });
  if (setMs) *setMs = set;
  waitUntil([&] { return screen.settled() && !screen.view->sections().isEmpty(); }, 600000);
  const double totalMs = double(wall.nsecsElapsed()) / 1e6;
  idle(100);
  steps.on = false;
  return totalMs;
}

void finishedAnswer(int kb) {
  Watchdog dog(QStringLiteral("finished answer of %1 KB").arg(kb));
  Screen screen;
  double setMs = 0;
  const double totalMs = renderFinished(screen, finishedTurn(0, answerOfSize(qsizetype(kb) * 1024)), &setMs);
  const int segments =
      screen.view->sections().isEmpty() ? 0 : screen.view->sections().first()->answerView()->segmentCount();
  std::printf(
      "finished answer of %d KB (%d segments): rendered in %8.2f ms, longest UI-thread step %7.2f ms (showing the "
      "turn %.2f ms)\n",
      kb, segments, totalMs, steps.longestMs, setMs);
  printRenderSteps();
  // What one frame of the whole window costs once everything is laid out and drawn before.
  QList<double> paints;
  for (int i = 0; i < 40; ++i) {
    QElapsedTimer t;
    t.start();
    screen.view->repaint();
    paints.append(double(t.nsecsElapsed()) / 1e6);
  }
  std::printf("  the whole window drawn again: median %6.2f ms, longest %6.2f ms\n", percentile(paints, 0.5),
              percentile(paints, 1.0));
}

// One finished answer that is a single paragraph of N KB (no block boundary between its
// sentences): the view has to cut the paragraph itself to keep each step within a frame.
void oneBlock(int kb) {
  Watchdog dog(QStringLiteral("one paragraph of %1 KB").arg(kb));
  Screen screen;
  QString text = QStringLiteral("<p>");
  for (int i = 0; text.size() < qsizetype(kb) * 1024; ++i)
    text += QStringLiteral("Sentence %1 of one long paragraph, with <b>bold</b> words and plain ones. ").arg(i);
  const double totalMs = renderFinished(screen, finishedTurn(0, text + QStringLiteral("</p>")));
  std::printf("one finished paragraph of %d KB: rendered in %8.2f ms, longest UI-thread step %7.2f ms\n", kb, totalMs,
              steps.longestMs);
  printRenderSteps();
}

// A controller whose stream comes from devserver, shown in the chat screen.
struct Streamed {
  double firstBytesMs = -1, firstTextMs = -1, endMs = -1;
};

Streamed streamThrough(devserver::Server& server, const QByteArray& body, Screen& screen,
                       const std::function<void()>& afterEnd = {}) {
  devserver::ReplyOverride reply;
  reply.method = "GET";
  reply.contentType = "text/event-stream";
  reply.body = body.toStdString();
  server.overrideReply("/search", reply);
  Streamed out;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(screen.controller, &ChatController::turnChanged, screen.view.get(),
                   [&](const MessageModelPtr& t, ChatController::TurnChanges what) {
                     if ((what & ChatController::answerChanged) && !t->answer.isEmpty() && out.firstTextMs < 0)
                       out.firstTextMs = double(clock.nsecsElapsed()) / 1e6;
                   });
  screen.controller->promptController.set(QStringLiteral("bench"));
  screen.controller->promptText.set(QStringLiteral("bench"));
  steps.reset();
  steps.on = true;
  auto task = screen.controller->handleSubmit();
  if (auto stream = screen.controller->streamingServices().current()) {
    QObject::connect(stream.get(), &StreamedResponse::stateChanged, screen.view.get(), [&out, &clock] {
      if (out.firstBytesMs < 0) out.firstBytesMs = double(clock.nsecsElapsed()) / 1e6;
    });
  }
  waitUntil([&] { return !screen.controller->isGenerating(); }, 600000);
  waitUntil([&] { return screen.settled(); }, 600000);
  out.endMs = double(clock.nsecsElapsed()) / 1e6;
  if (afterEnd) afterEnd();
  idle(100);
  steps.on = false;
  server.clearReplyOverrides();
  return out;
}

struct Backend {
  devserver::Server server;
  Backend() {
    server.start();
    qputenv("VARNEL_API_BASE_URL", server.baseUrl().c_str());
    qputenv("VARNEL_IP_ECHO_URL", server.ipEchoUrl().c_str());
    AppSettings::reload();
  }
};

void unpacedStream(int kb) {
  Watchdog dog(QStringLiteral("unpaced stream of %1 KB").arg(kb));
  Backend backend;
  Screen screen;
  const QByteArray body = streamBody(answerOfSize(qsizetype(kb) * 1024), 300);
  const Streamed r = streamThrough(backend.server, body, screen);
  std::printf(
      "unpaced stream of %d KB (%lld bytes on the wire, 300-byte events): first text %7.2f ms after the "
      "first bytes; longest stall %7.2f ms; all done after %8.2f ms\n",
      kb, (long long)body.size(), r.firstTextMs - r.firstBytesMs, steps.longestMs, r.endMs);
  // The reader's own turns (a batch of lines and what they lead to, the end of the answer among
  // them) and the publications of the growing answer (the answer view's update), apart.
  std::printf("  longest batch of lines %7.2f ms; longest publication %7.2f ms\n",
              steps.longestByName.value(QStringLiteral("streamNextBatch")),
              steps.longestByName.value(QStringLiteral("framePublish")));
}

void backToBackChunks(int count) {
  Watchdog dog(QStringLiteral("%1 back-to-back chunks").arg(count));
  Backend backend;
  Screen screen;
  QString answer;
  for (int i = 0; answer.size() < qsizetype(count) * 36; ++i)
    answer += (i % 12 == 0 ? QStringLiteral("</p><p>") : QString()) + QStringLiteral("word%1 <b>bold</b> ").arg(i);
  const QByteArray body = streamBody(answer, 60);
  const Streamed r = streamThrough(backend.server, body, screen);
  std::printf(
      "%d back-to-back chunks of 60 bytes (%lld KB answer): first text %7.2f ms after the first bytes; "
      "longest stall %7.2f ms; all done after %8.2f ms\n",
      count, (long long)(answer.size() / 1024), r.firstTextMs - r.firstBytesMs, steps.longestMs, r.endMs);
}

void deepAnswer(int depth) {
  Watchdog dog(QStringLiteral("answer %1 deep").arg(depth));
  Backend backend;
  Screen screen;
  QString answer =
      QStringLiteral("<div>").repeated(depth) + QStringLiteral("deep") + QStringLiteral("</div>").repeated(depth);
  QByteArray body = event("message", "\"<p>Before the nesting.</p>\"");
  body += event("message", "\"<p>More before it.</p>\"");
  body += event("message", jsonString(answer));
  body += event("message_complete", "\"done\"");
  body += event("ChatHistoryId", "\"bench-thread\"");
  const double before = rssMb();
  const Streamed r = streamThrough(backend.server, body, screen);
  const double after = rssMb();
  QString tail;
  if (!screen.controller->messages().isEmpty()) tail = screen.controller->messages().last()->answer.right(120);
  std::printf("one answer %d deep (%lld KB): longest stall %8.2f ms; all done after %8.2f ms; memory added %.1f MB\n",
              depth, (long long)(body.size() / 1024), steps.longestMs, r.endMs, after - before);
}

void endOfAnswer(int kb) {
  Watchdog dog(QStringLiteral("end of a %1 KB answer").arg(kb));
  Screen screen;
  FeedManager manager;
  FeedReply* reply = screen.ask(manager, QStringLiteral("bench"));
  if (!reply) {
    std::printf("end of a %d KB answer: no request was sent\n", kb);
    return;
  }
  idle(50);
  // The answer streams in, unmeasured, 2 KB every 16 ms.
  const QString answer = answerOfSize(qsizetype(kb) * 1024);
  for (qsizetype at = 0; at < answer.size(); at += 2000) {
    reply->push(event("message", jsonString(answer.mid(at, 2000))));
    idle(16);
  }
  waitUntil([&] { return screen.settled(); }, 600000);
  idle(600);
  // The end of the answer: the final clean, the keyword links over the whole answer, the final
  // render, measured from the closing event until everything has settled.
  steps.reset();
  steps.on = true;
  QElapsedTimer wall;
  wall.start();
  timedCall([&] { reply->push(event("message_complete", "\"done\"")); });
  idle(5);
  timedCall([&] {
    reply->push(event("keywords", R"([{"keyword":"Central Park","url":"https://search.example.com/?q=__KEYWORD__"},)"
                                  R"({"keyword":"Brooklyn Bridge","url":"https://search.example.com/?q=__KEYWORD__"},)"
                                  R"({"keyword":"subway","url":"https://search.example.com/?q=__KEYWORD__"}])"));
  });
  idle(5);
  timedCall([&] { reply->push(event("ChatHistoryId", "\"bench-thread\"")); });
  timedCall([&] { reply->end(); });
  waitUntil([&] { return !screen.controller->isGenerating(); }, 600000);
  // The final answer may be worked out off the UI thread: it is there once the keywords are linked.
  const auto linkedNow = [&] {
    return !screen.controller->messages().isEmpty() &&
           screen.controller->messages().last()->answer.contains(QStringLiteral("search.example.com"));
  };
  waitUntil(linkedNow, 60000);
  waitUntil([&] { return screen.settled(); }, 600000);
  const double totalMs = double(wall.nsecsElapsed()) / 1e6;
  idle(100);
  steps.on = false;
  const bool linked = linkedNow();
  std::printf(
      "end of a %d KB answer (final clean, keyword links, final render): settled after %8.2f ms, longest "
      "UI-thread step %7.2f ms%s\n",
      kb, totalMs, steps.longestMs, linked ? "" : " (KEYWORDS NOT LINKED)");
  printRenderSteps();
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir data;
  prepareChatEnvironment(data);
  TimedApp app(argc, argv);
  startChatClient();

  QStringList args = app.arguments().mid(1);
  if (args.isEmpty())
    args = QStringList{"thread", "10",  "100",    "1000", "answer", "6",    "60",    "600",  "end",
                       "60",     "600", "stream", "600",  "chunks", "3000", "10000", "deep", "100000"};
  QString part;
  for (const QString& a : args) {
    bool number = false;
    const int n = a.toInt(&number);
    if (!number) {
      part = a;
      continue;
    }
    if (part == QLatin1String("thread"))
      threadOf(n);
    else if (part == QLatin1String("answer"))
      finishedAnswer(n);
    else if (part == QLatin1String("block"))
      oneBlock(n);
    else if (part == QLatin1String("end"))
      endOfAnswer(n);
    else if (part == QLatin1String("stream"))
      unpacedStream(n);
    else if (part == QLatin1String("chunks"))
      backToBackChunks(n);
    else if (part == QLatin1String("deep"))
      deepAnswer(n);
    else {
      std::fprintf(stderr, "unknown part %s\n", qPrintable(part));
      return 1;
    }
    if (!steps.longestWhat.isEmpty()) std::printf("  (the longest step: %s)\n", qPrintable(steps.longestWhat));
    std::fflush(stdout);
  }
  return 0;
}
