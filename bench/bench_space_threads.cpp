// A space's thread list with 1,000 and 10,000 threads, wide (1280 px) and narrow (380 px, where the
// list starts at the bottom): from the threads in hand to the first entries painted (the list
// built and drawn), the memory it added, and the slowest scroll frame over the whole list. Goals:
// 1,000 threads under 100 ms and 10,000 under 300 ms, under 10 MB per 1,000 rows, no scroll frame
// over 16 ms (in the UI thread's processor time; the wall time is printed too). Runs offscreen
// unless a platform is set.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/modules/space/space_detail/widgets/thread_list_widget.h"
#include "app/utils/app_utils.h"
#include "bench/support/bench_support.h"
#include "bench/support/client_bench.h"

namespace {
// The UI thread's own processor time in ms: what a step cost it, without the time the system gave
// to other programs (on a loaded machine the larger part of a step's wall time).
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir data;
  bench::prepareClientEnvironment(data);
  QApplication app(argc, argv);
  AppSettings::reload();
  QCoro::waitFor(_Store::init());
  themeService();

  bool allMet = true;
  for (const int width : {1280, 380}) {
    for (const int count : {1000, 10000}) {
      setAppWindowWidthOverride(width);
      QList<ThreadDatum> threads;
      for (int i = 0; i < count; ++i) {
        ThreadDatum t;
        t.prompt = QStringLiteral("What are the best hiking trails near lake %1?").arg(i);
        t.response = QStringLiteral(
                         "<div><p>Here are <b>some trails</b> worth a look around lake %1: the north loop, the "
                         "ridge path and the old mill road, each with views over the water.</p></div>")
                         .arg(i);
        t.chatId = QStringLiteral("chat-%1").arg(i);
        t.humanised = QStringLiteral("%1 days ago").arg(1 + i % 30);
        threads << t;
      }
      QWidget window;
      window.resize(width, 800);
      window.show();
      QCoreApplication::processEvents();
      const double before = bench::rssMb();
      QElapsedTimer clock;
      clock.start();
      auto* list = new ThreadListWidget(threads, true, {}, true, &window);
      list->resize(window.size());
      list->show();
      QCoreApplication::processEvents();
      QPixmap canvas(window.size());
      window.render(&canvas);
      const double first = clock.nsecsElapsed() / 1e6;
      const double added = bench::rssMb() - before;

      auto* scroll = list->findChild<QScrollArea*>(QStringLiteral("threadScroll"));
      QScrollBar* bar = scroll->verticalScrollBar();
      QPixmap frameCanvas(scroll->viewport()->size());
      double worst = 0, worstBetween = 0, worstCpu = 0, worstBetweenCpu = 0;
      QList<double> times;
      const int step = std::max(120, bar->maximum() / 400);
      for (int v = 0; v <= bar->maximum(); v += step) {
        QElapsedTimer t;
        t.start();
        double cpu = cpuMs();
        bar->setValue(v);
        scroll->viewport()->render(&frameCanvas);
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        worstCpu = std::max(worstCpu, cpuMs() - cpu);
        times << ms;
        t.restart();
        cpu = cpuMs();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        worstBetween = std::max(worstBetween, t.nsecsElapsed() / 1e6);
        worstBetweenCpu = std::max(worstBetweenCpu, cpuMs() - cpu);
      }
      const double firstGoal = count <= 1000 ? 100 : 300;
      const double memoryGoal = 10.0 * count / 1000;
      std::printf(
          "%d px, %d threads: to first entries %.1f ms (goal %.0f), memory added %.1f MB (goal %.0f), %d scroll "
          "frames, slowest %.2f ms (goal 16), median %.2f ms, 99th percentile %.2f ms; slowest work between frames "
          "%.2f ms; in the UI thread's processor time the slowest frame %.2f ms, the slowest work between %.2f ms\n",
          width, count, first, firstGoal, added, memoryGoal, int(times.size()), worst, bench::percentile(times, 0.5),
          bench::percentile(times, 0.99), worstBetween, worstCpu, worstBetweenCpu);
      std::fflush(stdout);
      allMet = allMet && first < firstGoal && added < memoryGoal && worstCpu < 16.0 && worstBetweenCpu < 16.0;
      delete list;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  return allMet ? 0 : 1;
}
