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

int main(int argc, char** argv) {
  QTemporaryDir data;
  bench::prepareClientEnvironment(data);
  QApplication app(argc, argv);
  bench::startOfflineClient();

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
      bench::PageWindow window(width, 800);
      window.show();
      QElapsedTimer clock;
      clock.start();
      auto* list = new ThreadListWidget(threads, true, {}, true, window.widget());
      list->resize(window.size());
      list->show();
      QCoreApplication::processEvents();
      window.draw();
      const double first = clock.nsecsElapsed() / 1e6;
      const double added = window.memoryAdded();

      auto* scroll = list->findChild<QScrollArea*>(QStringLiteral("threadScroll"));
      const bench::Scroll sc = bench::scrollThrough(scroll);
      const double firstGoal = count <= 1000 ? 100 : 300;
      const double memoryGoal = 10.0 * count / 1000;
      std::printf(
          "%d px, %d threads: to first entries %.1f ms (goal %.0f), memory added %.1f MB (goal %.0f), %d scroll "
          "frames, slowest %.2f ms (goal 16), median %.2f ms, 99th percentile %.2f ms; slowest work between frames "
          "%.2f ms; in the UI thread's processor time the slowest frame %.2f ms, the slowest work between %.2f ms\n",
          width, count, first, firstGoal, added, memoryGoal, sc.frames, sc.worst, sc.median, sc.p99, sc.worstBetween,
          sc.worstCpu, sc.worstBetweenCpu);
      std::fflush(stdout);
      allMet = allMet && first < firstGoal && added < memoryGoal && sc.worstCpu < 16.0 && sc.worstBetweenCpu < 16.0;
      delete list;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  return allMet ? 0 : 1;
}
