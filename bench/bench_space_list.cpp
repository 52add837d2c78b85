// The "My Space" page with 1,000 and 10,000 spaces, wide (1280 px, the grid of tiles) and narrow
// (380 px, the column of cards under the app bar): from the list in hand to the first cards painted
// (the page built and drawn), the memory the page added, the slowest and the median scroll frame
// over the whole list and the slowest work between two frames, and whether the end of the list
// shows the last space. Goals: 1,000 spaces under 100 ms and 10,000 under 300 ms, under 10 MB per
// 1,000 spaces, no scroll frame over 16 ms (in the UI thread's processor time; the wall time is
// printed too). The list is put in the controller as a fetch leaves it. Runs offscreen unless a
// platform is set. With "--shots DIR" it only saves pictures of the page with 400 spaces instead, in
// both looks and at both widths, to compare its looks before and after a change.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/main/views/space_view.h"
#include "app/utils/app_utils.h"
#include "bench/support/bench_support.h"
#include "bench/support/client_bench.h"

namespace {

// Every other space private; the times far enough back that their age reads the same for a year.
GetSpacesResponse spacesOf(int count) {
  GetSpacesResponse r;
  r.success = true;
  for (int i = 0; i < count; ++i) {
    Space s;
    s.title = QStringLiteral("Space %1: notes for the trip").arg(i);
    s.description = QStringLiteral("What to see and where to stay");
    s.isPublic = i % 2 ? QStringLiteral("1") : QStringLiteral("0");
    s.spaceId = QStringLiteral("space-%1").arg(i);
    s.id = QString::number(i + 1);
    s.updatedAt = QStringLiteral("2020-0%1-1%2 10:00:00").arg(1 + i % 9).arg(i % 10);
    r.data << s;
  }
  return r;
}

QScrollArea* listScroll(SpaceView* view) { return view->findChild<QScrollArea*>(); }

// The card of the space titled `title` is built and within the scroll area's view.
bool showsSpace(SpaceView* view, const QString& title) {
  QScrollArea* scroll = listScroll(view);
  for (QWidget* card : view->cards()) {
    auto* label = card->findChild<QLabel*>(QStringLiteral("spaceTitle"));
    if (!label || label->accessibleName() != title || !card->isVisible()) continue;
    const QRect at(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
    if (scroll->viewport()->rect().contains(at)) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir data;
  bench::prepareClientEnvironment(data);
  QApplication app(argc, argv);
  bench::startOfflineClient();
  // The page only reads the list; no request is made.
  SpaceController controller(nullptr);

  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 3 && args[1] == QStringLiteral("--shots")) {
    controller.spacesResponse.set(spacesOf(400));
    for (const bool dark : {false, true}) {
      themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
      for (const int width : {1280, 380}) {
        setAppWindowWidthOverride(width);
        QWidget window;
        window.resize(width, 900);
        window.show();
        auto* view = new SpaceView(&controller, &window);
        view->resize(window.size());
        view->show();
        bench::idle(100);
        // At the top, scrolled a little, and scrolled back there from the end (the cards built
        // again, or taken over from others): the last two are the same picture.
        QScrollBar* bar = listScroll(view)->verticalScrollBar();
        bench::shootScrollPositions(window, bar, args[2],
                                    QStringLiteral("spaces-%1-%2").arg(width).arg(dark ? "dark" : "light"));
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
    }
    return 0;
  }

  bool allMet = true;
  for (const int width : {1280, 380}) {
    for (const int count : {1000, 10000}) {
      setAppWindowWidthOverride(width);
      const GetSpacesResponse spaces = spacesOf(count);
      controller.spacesResponse.set(spaces);
      bench::PageWindow window(width, 800);
      window.show();

      QElapsedTimer clock;
      clock.start();
      const double cpu = bench::cpuMs();
      auto* view = new SpaceView(&controller, window.widget());
      view->resize(window.size());
      view->show();
      QCoreApplication::processEvents();
      window.draw();
      const double first = clock.nsecsElapsed() / 1e6, firstCpu = bench::cpuMs() - cpu;
      const double added = window.memoryAdded();
      const int built = int(view->cards().size());

      const bench::Scroll sc = bench::scrollThrough(listScroll(view));
      QScrollBar* bar = listScroll(view)->verticalScrollBar();
      bar->setValue(bar->maximum());
      bench::idle(30);
      const bool end = showsSpace(view, spaces.data.last().title.value_or(QString()));
      const double firstGoal = count <= 1000 ? 100 : 300;
      const double memoryGoal = 10.0 * count / 1000;
      std::printf(
          "%d px, %d spaces: to first cards %.1f ms (goal %.0f; %.1f ms processor time), %d cards built, memory "
          "added %.1f MB (goal %.0f), %d scroll frames, slowest %.2f ms (goal 16), median %.2f ms, 99th percentile "
          "%.2f ms; slowest work between frames %.2f ms; in the UI thread's processor time the slowest frame %.2f "
          "ms, the median %.2f ms, the slowest work between %.2f ms; the end shows the last space: %s\n",
          width, count, first, firstGoal, firstCpu, built, added, memoryGoal, sc.frames, sc.worst, sc.median, sc.p99,
          sc.worstBetween, sc.worstCpu, sc.medianCpu, sc.worstBetweenCpu, end ? "yes" : "NO");
      std::fflush(stdout);
      allMet =
          allMet && end && first < firstGoal && added < memoryGoal && sc.worstCpu < 16.0 && sc.worstBetweenCpu < 16.0;
      delete view;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      // What the page freed goes back to the system, so that the next run's figure is its own.
      malloc_trim(0);
    }
  }
  return allMet ? 0 : 1;
}
