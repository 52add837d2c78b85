// The image library with 5,000 pictures served by devserver, in a 1280 x 800 window (four
// columns): the time to show the grid's first frame; then, while the pictures arrive, every
// single UI event (the longest, and the events and frames over 16 ms): first those of the first
// screen (the window's first exposure is part of opening it, not of these), then of a scroll of
// 120 px a frame over 1,000 pictures and back. Goal: no single UI event over 16 ms while pictures
// arrive; the cells stay a few dozen whatever the library's size.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/modules/library/controllers/library_controller.h"
#include "app/modules/library/views/library_view.h"
#include "app/modules/library/widgets/library_picture.h"
#include "app/utils/app_utils.h"
#include "bench/support/bench_support.h"
#include "bench/support/timed_application.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"

namespace {
// Notes the first exposure of the window it watches.
class ExposeWatch : public QObject {
 public:
  explicit ExposeWatch(bool* exposed) : exposed_(exposed) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Expose) *exposed_ = true;
    return false;
  }

 private:
  bool* exposed_;
};
}  // namespace

int main(int argc, char** argv) {
  bench::TimedApplication::useOffscreenByDefault();
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
  bench::TimedApplication app(argc, argv);
  AppSettings::reload();
  initLogger();
  QCoro::waitFor(_Store::init());
  UserProvider::loadUser();
  themeService();
  setAppWindowWidthOverride(1280);
  devserver::Server server;
  if (!server.start()) return 2;
  UserEntity user;
  user.uid = "bench";
  user.userId = "1";
  UserProvider::onLogin(user, AuthToken("t"), RefreshToken("r"));

  constexpr int kImages = 5000;
  QList<library::ImageModel> images;
  for (int i = 0; i < kImages; ++i) {
    library::ImageModel m;
    m.id = QString::number(i);
    m.prompt = QStringLiteral("picture %1").arg(i);
    m.s3Url = QString::fromStdString(server.baseUrl()) + QStringLiteral("library_files/bench-%1.png").arg(i);
    images.append(m);
  }
  auto* controller = reactive::Deps::put(new LibraryController);

  QElapsedTimer clock;
  clock.start();
  LibraryView view;
  view.resize(1280, 800);
  view.show();
  // The window's first exposure (it paints the whole window) is part of opening, not of the
  // pictures' arrival: it is delivered before the library has pictures to fetch.
  bool exposed = false;
  ExposeWatch watch(&exposed);
  view.windowHandle()->installEventFilter(&watch);
  bench::waitUntil([&] { return exposed; }, 5000);
  view.windowHandle()->removeEventFilter(&watch);
  controller->images.set(images);
  controller->status.set(LibraryStatus::success);
  QScrollArea* scroll = view.scrollArea();
  QPixmap canvas(scroll->viewport()->size());
  scroll->viewport()->render(&canvas);
  // And the window's repaint with the grid, asked for when the pictures were set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  const double open = clock.nsecsElapsed() / 1e6;

  // Every event of the UI thread is timed on its own from here on: the pictures of the first
  // screen arriving, then a scroll of 120 px a frame over the first 1,000 pictures and back while
  // the pictures of the rows that come into view arrive (those scrolled away are dropped).
  const auto settled = [&] {
    for (LibraryPicture* p : view.pictures())
      if (!p->isLoaded() && !p->failed()) return false;
    return true;
  };
  // A frame every 16 ms: the step of the scroll, when it runs, and the grid drawn.
  QScrollBar* bar = scroll->verticalScrollBar();
  const int bottom = std::min(bar->maximum(), 250 * 172);
  int step = 0;
  QTimer frames;
  frames.setInterval(16);
  QObject::connect(&frames, &QTimer::timeout, [&] {
    if (step != 0) {
      const int next = std::clamp(bar->value() + step, 0, bottom);
      if (next == bottom) step = -step;
      if (next == 0 && step < 0) step = 0;
      bar->setValue(next);
    }
    app.frame([&] { scroll->viewport()->render(&canvas); });
  });
  frames.start();
  app.measure();
  QElapsedTimer arrival;
  arrival.start();
  bench::waitUntil(settled, 60000);
  const double firstScreen = arrival.nsecsElapsed() / 1e6;
  std::printf("images: %d (each its own picture)\nopen and first frame: %.2f ms\n", kImages, open);
  std::printf("the first screen's %d pictures arrive in %.0f ms\n", int(view.pictures().size()), firstScreen);
  app.print("while they arrive");
  const bench::TimedApplication::Figures first = app.figures();

  app.measure();
  step = 120;
  bench::waitUntil([&] { return step == 0 && settled(); }, 120000);
  std::printf("scroll over %d px and back, 120 px a frame, then the screen filled again:\n", bottom);
  app.print("while scrolling");
  const bench::TimedApplication::Figures scrolled = app.figures();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int requests = 0;
  for (const devserver::Request& r : server.requests()) requests += r.path.rfind("/library_files/", 0) == 0;
  std::printf("picture requests the server saw: %d; cells alive at the end: %d\n", requests,
              int(view.pictures().size()));
  server.stop();
  return std::max(first.longest, scrolled.longest) < 16.0 ? 0 : 1;
}
