// A streamed answer of 2,000 "message" chunks (about 60 KB of answer HTML) through the chat
// controller: the time spent on the UI thread per chunk and in all, and the longest single stall
// of the UI thread (one chunk's handling, or one event such as a publication timer). The stream
// comes from an in-process reply fed by this program, so that the figures are the client's own.
//
// Runs: chunks arriving one per millisecond; chunks arriving in bursts of 100 every 16 ms; and,
// for comparison, cleaning the whole answer again at every chunk. "Total" is all UI-thread time
// of a run, the end of the answer included; "longest stall" is while the chunks arrive; the
// end-of-answer events (final cleaning, keyword links over the whole answer, thread id) are
// shown on their own.
//
// Then three hostile answers, each through the controller into an answer view on screen and in a
// process of its own (so that its peak memory is its own): 100,000 pictures in 1,000 chunks,
// 200,000 small chunks of plain text, and the same chunks as one paragraph (a <p> that never
// closes). For each: the UI thread's events over 100 ms and the
// longest, the peak memory above the process's at the start, and the pictures the turn and the
// view hold at the end (the bound of pictures, VARNEL_ANSWER_MAX_IMAGES, is 100).
#include <QApplication>
#include <QProcess>
#include <QWidget>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QCoroTask>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/keyword_linking.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/utils/html_cleaner.h"
#include "bench/support/bench_support.h"

using namespace bench;

namespace {

// UI-thread time spent in event handling while `measuring` is set.
struct Busy {
  bool measuring = false;
  int depth = 0;
  double totalMs = 0;
  double longestMs = 0;
  int over100 = 0;  // events that took more than 100 ms
  // The same in the UI thread's own CPU time, which a loaded machine does not stretch.
  double longestCpuMs = 0;
  int cpuOver100 = 0;
  double sinceMarkMs = 0;  // since the last take()
  double take() {
    const double v = sinceMarkMs;
    sinceMarkMs = 0;
    return v;
  }
  void add(double ms) {
    totalMs += ms;
    sinceMarkMs += ms;
    longestMs = std::max(longestMs, ms);
    over100 += ms > 100;
  }
  void addCpu(double ms) {
    longestCpuMs = std::max(longestCpuMs, ms);
    cpuOver100 += ms > 100;
  }
} busy;

// CPU time of the calling thread, in ms.
double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (!busy.measuring || busy.depth > 0) {
      ++busy.depth;
      const bool r = QApplication::notify(receiver, event);
      --busy.depth;
      return r;
    }
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    ++busy.depth;
    const bool r = QApplication::notify(receiver, event);
    --busy.depth;
    busy.add(t.nsecsElapsed() / 1e6);
    busy.addCpu(threadCpuMs() - cpu);
    return r;
  }
};

void spin(double ms) {
  QElapsedTimer t;
  t.start();
  while (t.nsecsElapsed() / 1e6 < ms) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The answer chunks as the backend sends them: JSON strings of HTML with \" and <\/ escapes.
std::vector<QByteArray> makeChunks(int count, QString* decodedText) {
  std::vector<QByteArray> chunks;
  for (int i = 0; i < count; ++i) {
    QByteArray c;
    if (i % 40 == 0) c = i == 0 ? "<p>" : "<\\/p>\\n<p>";
    c += QByteArray("word") + QByteArray::number(i) + " <b class=\\\"k\\\">bold<\\/b> ";
    if (i % 7 == 0) c += "and text, ";
    chunks.push_back(c);
    *decodedText += HtmlCleaner::decodeStreamChunk(QString::fromUtf8("\"" + c + "\""));
  }
  return chunks;
}

struct Run {
  double totalMs = 0, medianMs = 0, p99Ms = 0, longestStallMs = 0, endMs = 0;  // stall: while chunks arrive
  int publications = 0;
  bool identical = false;
  qsizetype answerBytes = 0;
};

Run streamThrough(const std::vector<QByteArray>& chunks, const QString& decodedText, int perPush, double spacingMs) {
  FeedManager manager;
  ChatController controller;
  controller.streamingServices().setNetworkAccessManager(&manager);
  int publications = 0;
  QObject::connect(&controller, &ChatController::turnChanged, &controller,
                   [&publications](const MessageModelPtr&, ChatController::TurnChanges what) {
                     if (what & ChatController::answerChanged) ++publications;
                   });
  controller.promptController.set("bench");
  controller.promptText.set("bench");
  auto request = controller.handleSubmit();
  spin(50);  // the request is sent and its stream is being read
  FeedReply* reply = manager.last;
  if (!reply) {
    std::fprintf(stderr, "no request was sent\n");
    std::exit(1);
  }

  std::vector<double> perChunk;
  busy = Busy{};
  busy.measuring = true;
  for (size_t i = 0; i < chunks.size(); i += size_t(perPush)) {
    QByteArray bytes;
    for (size_t k = i; k < std::min(chunks.size(), i + size_t(perPush)); ++k)
      bytes += event("message", "\"" + chunks[k] + "\"");
    QElapsedTimer t;
    t.start();
    reply->push(bytes);
    const double pushMs = t.nsecsElapsed() / 1e6;
    busy.add(pushMs);
    busy.take();
    spin(spacingMs);
    const double cost = pushMs + busy.take();
    for (int k = 0; k < perPush; ++k) perChunk.push_back(cost / perPush);
  }
  spin(2 * ChatController::kPublishIntervalMs);  // the last publication
  Run run;
  const MessageModelPtr turn = controller.messages().last();
  run.identical = turn->answer == HtmlCleaner::cleanStreamedHTML(decodedText);
  run.answerBytes = turn->answer.toUtf8().size();
  run.longestStallMs = busy.longestMs;

  // The end of the answer, one event at a time: the final cleaning, the keyword links over the
  // whole answer, the thread id.
  const QByteArray ending[] = {
      event("message_complete", "\"done\""),
      event(
          "keywords",
          R"([{"keyword":"word42","url":"https://search.example.com/?q=__KEYWORD__"},{"keyword":"bold text","url":"https://search.example.com/?q=__KEYWORD__"},{"keyword":"word1234","url":"https://search.example.com/?q=__KEYWORD__"}])"),
      event("ChatHistoryId", "\"bench-thread\"")};
  for (const QByteArray& e : ending) {
    QElapsedTimer t;
    t.start();
    reply->push(e);
    const double ms = t.nsecsElapsed() / 1e6;
    busy.add(ms);
    run.endMs = std::max(run.endMs, ms);
    spin(2);
  }
  reply->end();
  spin(50);
  busy.measuring = false;
  run.totalMs = busy.totalMs;
  run.publications = publications;

  std::sort(perChunk.begin(), perChunk.end());
  run.medianMs = perChunk[perChunk.size() / 2];
  run.p99Ms = perChunk[perChunk.size() * 99 / 100];
  return run;
}

Run wholeAnswerEveryChunk(const std::vector<QByteArray>& chunks) {
  std::vector<double> perChunk;
  QString buffer;
  Run run;
  for (const QByteArray& c : chunks) {
    QElapsedTimer t;
    t.start();
    buffer += HtmlCleaner::decodeStreamChunk(QString::fromUtf8("\"" + c + "\""));
    const QString answer = HtmlCleaner::cleanStreamedHTML(buffer);
    run.answerBytes = answer.size();
    perChunk.push_back(t.nsecsElapsed() / 1e6);
  }
  for (double v : perChunk) run.totalMs += v;
  std::sort(perChunk.begin(), perChunk.end());
  run.medianMs = perChunk[perChunk.size() / 2];
  run.p99Ms = perChunk[perChunk.size() * 99 / 100];
  run.longestStallMs = perChunk.back();
  return run;
}

// One hostile answer through the controller into an answer view on screen.
int hostileAnswer(const QString& kind) {
  const bool pictures = kind == QLatin1String("pictures");
  const bool paragraph = kind == QLatin1String("paragraph");
  FeedManager manager;
  ChatController controller;
  controller.streamingServices().setNetworkAccessManager(&manager);
  QWidget window;
  window.resize(900, 700);
  auto* view = new AnswerHtmlView(&window);
  view->setFixedWidth(860);
  window.show();
  MessageModelPtr turn;
  QObject::connect(&controller, &ChatController::turnChanged, &controller,
                   [&](const MessageModelPtr& t, ChatController::TurnChanges what) {
                     turn = t;
                     if (what & (ChatController::answerChanged | ChatController::loadingChanged))
                       view->setHtml(t->answer, t->isLoading);
                   });
  controller.promptController.set("bench");
  controller.promptText.set("bench");
  auto request = controller.handleSubmit();
  spin(50);
  FeedReply* reply = manager.last;
  if (!reply) {
    std::fprintf(stderr, "no request was sent\n");
    return 1;
  }
  const double baseMb = rssMb();
  double peakMb = baseMb;
  QElapsedTimer clock;
  clock.start();
  busy = Busy{};
  busy.measuring = true;
  // 1,000 pushes either way: 1,000 chunks of 100 pictures, or 1,000 bursts of 200 small chunks.
  for (int push = 0; push < 1000; ++push) {
    QByteArray bytes;
    if (pictures) {
      QByteArray chunk;
      for (int k = 0; k < 100; ++k)
        chunk += "<img src=\\\"http://127.0.0.1:9/p" + QByteArray::number(push * 100 + k) + ".png\\\"> ";
      bytes = event("message", "\"" + chunk + "\"");
    } else {
      // Each chunk a word and a space within it (a chunk's own ends are trimmed).
      for (int k = 0; k < 200; ++k)
        bytes += event("message", QByteArray(paragraph && push + k == 0 ? "\"<p>w" : "\"w") +
                                      QByteArray::number(push * 200 + k) + " and\"");
    }
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    reply->push(bytes);
    busy.add(t.nsecsElapsed() / 1e6);
    busy.addCpu(threadCpuMs() - cpu);
    spin(1);
    if (push % 10 == 0) peakMb = std::max(peakMb, rssMb());
  }
  reply->push(event("message_complete", "\"done\""));
  reply->end();
  bench::waitUntil([&] { return !controller.isGenerating() && view->isSettled(); }, 120000);
  spin(100);
  peakMb = std::max(peakMb, rssMb());
  busy.measuring = false;
  int viewPictures = 0;
  for (int i = 0; i < view->segmentCount(); ++i) viewPictures += view->segmentKind(i) == AnswerSegment::Kind::image;
  const int turnPictures = turn ? int(turn->answer.count(QLatin1String("<img"), Qt::CaseInsensitive)) : -1;
  std::printf(
      "%s: %.1f s; UI-thread events over 100 ms %d, longest %.1f ms (in its CPU time: %d, %.1f ms); peak "
      "memory +%.0f MB; pictures in the turn %d, in the view %d; answer %.1f KB\n",
      pictures    ? "100,000 pictures in 1,000 chunks"
      : paragraph ? "200,000 small chunks of one paragraph"
                  : "200,000 small chunks",
      clock.nsecsElapsed() / 1e9, busy.over100, busy.longestMs, busy.cpuOver100, busy.longestCpuMs, peakMb - baseMb,
      turnPictures, viewPictures, turn ? turn->answer.size() / 1024.0 : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TimedApp app(argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("varnel.chat.debug=false"));
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
  AppSettings::reload();
  initLogger();
  QCoro::waitFor(_Store::init());
  UserProvider::loadUser();
  if (argc > 2 && qstrcmp(argv[1], "--hostile") == 0) return hostileAnswer(QString::fromLatin1(argv[2]));

  // One-time set-up inside the keyword linking (its case-folding table), paid by the first
  // answer of a run; the runs below start after it.
  QElapsedTimer firstLink;
  firstLink.start();
  hyperlinkKeywordsInHtml(QStringLiteral("<p>a</p>"), {{QStringLiteral("a"), QStringLiteral("https://example.com/")}});
  const double firstLinkMs = firstLink.nsecsElapsed() / 1e6;

  constexpr int kChunks = 2000;
  QString decoded;
  const std::vector<QByteArray> chunks = makeChunks(kChunks, &decoded);

  const Run paced = streamThrough(chunks, decoded, 1, 1.0);
  const Run bursts = streamThrough(chunks, decoded, 100, 16.0);
  const Run naive = wholeAnswerEveryChunk(chunks);

  std::printf("streamed answer: %d chunks, %.1f KB of answer HTML\n", kChunks, paced.answerBytes / 1024.0);
  auto show = [](const char* name, const Run& r) {
    std::printf("%-34s total %7.2f ms   per chunk median %.4f ms, p99 %.4f ms   longest stall %6.2f ms", name,
                r.totalMs, r.medianMs, r.p99Ms, r.longestStallMs);
    if (r.publications)
      std::printf("   publications %d   longest end-of-answer event %.2f ms", r.publications, r.endMs);
    std::printf("\n");
  };
  show("one chunk per ms", paced);
  show("bursts of 100 chunks every 16 ms", bursts);
  show("whole answer cleaned every chunk", naive);
  std::printf("first keyword linking of a run (one-time set-up, not in the runs above): %.2f ms\n", firstLinkMs);
  std::printf("visible answer equals the whole text cleaned: %s\n", paced.identical && bursts.identical ? "yes" : "NO");
  const bool goal =
      paced.medianMs < 1.0 && bursts.medianMs < 1.0 && std::max(paced.longestStallMs, bursts.longestStallMs) <= 16.0;
  std::printf("goal while chunks arrive (median under 1 ms per chunk, no stall over 16 ms): %s\n",
              goal ? "met" : "MISSED");
  std::printf(
      "end of the answer, once (final cleaning, keyword links over the whole answer): longest event %.2f ms, %s\n",
      std::max(paced.endMs, bursts.endMs),
      std::max(paced.endMs, bursts.endMs) <= 16.0 ? "within a frame" : "OVER A FRAME");
  std::fflush(stdout);
  bool hostileRan = true;
  for (const char* kind : {"pictures", "plain", "paragraph"}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hostile"), QString::fromLatin1(kind)});
    hostileRan = child.waitForFinished(300000) && child.exitCode() == 0 && hostileRan;
  }
  return paced.identical && bursts.identical && hostileRan ? 0 : 1;
}
