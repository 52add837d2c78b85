// The chat screen while an answer streams in, as the user sees it: the real ChatView in a window
// (xcb when a display is there, as under Xvfb; offscreen otherwise; QT_QPA_PLATFORM decides when
// set), a question asked, and its answer fed to the client a chunk at a time at a steady rate.
//
//   bench_chat_screen [KB [updates-per-second [width [height]]]]     (default 60 50 1000 800)
//
// Prints the UI-thread work per update (all of it: reading the chunk, publishing the answer,
// rendering, layout, painting and the flush to the screen; the sum of the event loop's steps, timers
// included, between two updates), the repaints a second (a repaint is
// one pass of the window's painting, however many widgets it draws) and the area they cover.
// VARNEL_BENCH_DARK=1 streams in the dark theme. Not part of the tests.
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/data/config/theme_service.h"
#include "app/ui/components/theme_follow.h"
#include "bench/support/bench_support.h"
#include "bench/support/chat_screen.h"

using namespace bench;

namespace {

// The repaints: top-level steps of the event loop in which some widget was painted.
struct Paints {
  bool on = false;
  int depth = 0;
  int widgetsInStep = 0;
  qint64 pxInStep = 0;
  int repaints = 0;
  qint64 px = 0;                        // the area of all widget paints
  qint64 widgets = 0;                   // widget paints
  int inInterval = 0;                   // repaints since the last update was fed
  double msInInterval = 0;              // UI-thread time of the top-level steps since then
  QHash<QString, double> msByReceiver;  // UI-thread time of the top-level steps, by receiver
} paints;

class CountingApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (!paints.on) return QApplication::notify(receiver, event);
    if (event->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
        paints.pxInStep += qint64(r.width()) * r.height();
      ++paints.widgetsInStep;
    }
    if (paints.depth > 0) {
      ++paints.depth;
      const bool r = QApplication::notify(receiver, event);
      --paints.depth;
      return r;
    }
    const QString what = receiver->objectName().isEmpty() ? QString::fromLatin1(receiver->metaObject()->className())
                                                          : receiver->objectName();
    paints.widgetsInStep = 0;
    paints.pxInStep = 0;
    QElapsedTimer t;
    t.start();
    ++paints.depth;
    const bool r = QApplication::notify(receiver, event);
    --paints.depth;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    paints.msByReceiver[what] += ms;
    paints.msInInterval += ms;
    if (paints.widgetsInStep > 0) {
      ++paints.repaints;
      ++paints.inInterval;
      paints.px += paints.pxInStep;
      paints.widgets += paints.widgetsInStep;
    }
    return r;
  }
};

int arg(const QStringList& args, int i, int otherwise) {
  bool ok = false;
  const int v = args.value(i).toInt(&ok);
  return ok && v > 0 ? v : otherwise;
}

void streamAnswer(int kb, int rate, int width, int height) {
  ChatScreen screen(width, height);
  FeedManager manager;
  QPointer<FeedReply> reply = screen.ask(manager, QStringLiteral("Plan a week in New York"));
  if (!reply) {
    std::printf("no request was sent\n");
    return;
  }
  idle(400);  // the question scrolled to the top, the typing bars showing

  const QString answer = answerOfSize(qsizetype(kb) * 1024);
  // About 60 KB in 12 s at 50 a second: a chunk of a hundred characters, as a fast model writes.
  const qsizetype chunk = 100;
  const int updates = int((answer.size() + chunk - 1) / chunk);
  QList<double> perUpdate;
  QList<double> repaintsPerUpdate;
  int maxRepaintsPerUpdate = 0;
  QTimer feed;
  feed.setTimerType(Qt::PreciseTimer);
  feed.setInterval(1000 / rate);
  qsizetype at = 0;
  QObject::connect(&feed, &QTimer::timeout, [&] {
    if (at > 0) {
      perUpdate.append(paints.msInInterval);
      repaintsPerUpdate.append(paints.inInterval);
      maxRepaintsPerUpdate = std::max(maxRepaintsPerUpdate, paints.inInterval);
    }
    paints.inInterval = 0;
    paints.msInInterval = 0;
    if (at >= answer.size()) {
      feed.stop();
      return;
    }
    reply->push(event("message", jsonString(answer.mid(at, chunk))));
    at += chunk;
  });
  paints.on = true;
  QElapsedTimer wall;
  wall.start();
  feed.start();
  waitUntil([&] { return !feed.isActive(); }, 600000);
  const double seconds = double(wall.nsecsElapsed()) / 1e9;
  paints.on = false;

  double total = 0;
  for (double ms : perUpdate) total += ms;
  const int n = int(perUpdate.size());
  std::printf("%d KB answer at %d updates a second (%d updates of %lld characters), %s, %dx%d, %s theme\n", kb, rate,
              updates, (long long)chunk, qPrintable(QGuiApplication::platformName()), width, height,
              isDarkTheme() ? "dark" : "light");
  std::printf("  UI-thread work per update: mean %6.2f ms, median %6.2f ms, 95th %6.2f ms, longest %6.2f ms\n",
              n ? total / n : 0.0, percentile(perUpdate, 0.5), percentile(perUpdate, 0.95), percentile(perUpdate, 1.0));
  std::printf("  repaints: %6.1f a second (at most %d between two updates); %6.1f widgets and %7.1f kpx each\n",
              paints.repaints / seconds, maxRepaintsPerUpdate,
              paints.repaints ? double(paints.widgets) / paints.repaints : 0.0,
              paints.repaints ? double(paints.px) / paints.repaints / 1000 : 0.0);
  // The halves apart: at first the answer's end shows, later it is below the view.
  const QList<double> first = perUpdate.mid(0, n / 2), second = perUpdate.mid(n / 2);
  std::printf("  first half median %6.2f ms, second half median %6.2f ms\n", percentile(first, 0.5),
              percentile(second, 0.5));
  QList<QPair<double, QString>> by;
  for (auto it = paints.msByReceiver.cbegin(); it != paints.msByReceiver.cend(); ++it)
    by.append({it.value(), it.key()});
  std::sort(by.begin(), by.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::printf("  where it goes (ms per update):");
  for (int i = 0; i < std::min<qsizetype>(6, by.size()); ++i)
    std::printf(" %s %.2f;", qPrintable(by[i].second), n ? by[i].first / n : 0.0);
  std::printf("\n");

  if (!screen.view->sections().isEmpty()) {
    const AnswerHtmlView* shown = screen.view->sections().first()->answerView();
    std::printf("  at the end: %d segments, %lld characters of text, %d px tall\n", shown->segmentCount(),
                (long long)shown->plainText().size(), shown->height());
  }
  if (qEnvironmentVariableIsSet("VARNEL_BENCH_SHOT"))
    screen.view->grab().save(qEnvironmentVariable("VARNEL_BENCH_SHOT"));
  reply->push(event("message_complete", "\"done\""));
  reply->push(event("ChatHistoryId", "\"bench-thread\""));
  reply->end();
  waitUntil([&] { return !screen.controller->isGenerating() && screen.settled(); }, 600000);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir data;
  prepareChatEnvironment(data, qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  if (qEnvironmentVariableIntValue("VARNEL_BENCH_DARK") == 1) qputenv("VARNEL_SYSTEM_THEME", "dark");
  CountingApp app(argc, argv);
  startChatClient();
  const QStringList args = app.arguments().mid(1);
  streamAnswer(arg(args, 0, 60), arg(args, 1, 50), arg(args, 2, 1000), arg(args, 3, 800));
  return 0;
}
