// The places map panned across 20 screens of tiles from devserver (a 1000 x 600 map, 20 px a
// frame, one frame every 16 ms): the longest time the UI thread spent on one event while tiles
// were fetched, decoded and drawn, the number of tile requests and cancellations, and the memory
// at the end against the tile cache's bound. Run offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "bench/support/bench_support.h"
#include "devserver/src/server.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_map_view.h"

using namespace bench;

namespace {

struct Stalls {
  bool measuring = false;
  int depth = 0;
  double longestMs = 0;
} stalls;

class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (!stalls.measuring || depth_++ > 0) {
      const bool r = QApplication::notify(receiver, event);
      if (stalls.measuring) --depth_;
      return r;
    }
    QElapsedTimer t;
    t.start();
    const bool r = QApplication::notify(receiver, event);
    --depth_;
    stalls.longestMs = std::max(stalls.longestMs, t.nsecsElapsed() / 1e6);
    return r;
  }

 private:
  int depth_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  TimedApp app(argc, argv);
  devserver::Server server;
  if (!server.start()) return 1;
  const double before = rssMb();
  map::TileLoader::Options o;
  o.urlTemplate = QString::fromStdString(server.baseUrl()) + "tiles/{z}/{x}/{y}.png";
  o.userAgent = "VarnelBench/1";
  map::TileLoader loader(o);
  map::TileMapView view(&loader);
  view.resize(1000, 600);
  view.setCamera({48.859, 2.362}, 15);
  view.show();
  QApplication::processEvents();

  const int screens = 20, step = 20;
  int frames = screens * view.width() / step;
  QTimer frame;
  frame.setTimerType(Qt::PreciseTimer);
  frame.setInterval(16);
  QElapsedTimer clock;
  QObject::connect(&frame, &QTimer::timeout, [&] {
    view.panBy(QPointF(-step, 0));
    view.repaint();
    if (--frames == 0) {
      frame.stop();
      QTimer::singleShot(500, &app, &QApplication::quit);  // the last tiles arrive
    }
  });
  stalls.measuring = true;
  clock.start();
  frame.start();
  app.exec();
  stalls.measuring = false;
  std::printf("map pan: %d screens in %.0f ms\n", screens, double(clock.elapsed()));
  std::printf("  longest UI-thread stall: %.2f ms (goal: under 16 ms)\n", stalls.longestMs);
  std::printf("  tile requests: %d, cancelled: %d\n", loader.requestsSent(), loader.cancelled());
  std::printf("  tile memory cache: %lld KB (bound %d KB)\n", loader.memoryCacheKB(), o.memoryCacheKB);
  std::printf("  resident memory: %.1f MB at start, %.1f MB at the end\n", before, rssMb());
  server.stop();
  return 0;
}
