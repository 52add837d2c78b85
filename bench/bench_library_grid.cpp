// The image library with 5,000 pictures served by devserver, in a 1280 x 800 window (four
// columns): the time to show the grid's first frame, then every frame of a scroll from top to
// bottom and back in 120 px steps (the slowest and the mean) and the cells alive at the end.
// Goal: no frame over 16 ms; the cells stay a few dozen whatever the library's size. Run
// offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/modules/library/controllers/library_controller.h"
#include "app/modules/library/views/library_view.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
  QApplication app(argc, argv);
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
    m.s3Url = QString::fromStdString(server.baseUrl()) + QStringLiteral("library_files/bench-%1.png").arg(i % 40);
    images.append(m);
  }
  auto* controller = reactive::Deps::put(new LibraryController);

  QElapsedTimer clock;
  clock.start();
  LibraryView view;
  view.resize(1280, 800);
  view.show();
  controller->images.set(images);
  controller->status.set(LibraryStatus::success);
  QScrollArea* scroll = view.scrollArea();
  QPixmap canvas(scroll->viewport()->size());
  scroll->viewport()->render(&canvas);
  const double open = clock.nsecsElapsed() / 1e6;

  QScrollBar* bar = scroll->verticalScrollBar();
  double worst = 0, total = 0;
  int frames = 0, over = 0;
  auto frame = [&](int value) {
    QElapsedTimer t;
    t.start();
    bar->setValue(value);
    scroll->viewport()->render(&canvas);
    // As the event loop does between frames: the replies of the pictures that came into view,
    // the cells that left it.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double ms = t.nsecsElapsed() / 1e6;
    worst = std::max(worst, ms);
    if (ms > 16.0) ++over;
    total += ms;
    ++frames;
  };
  for (int v = 0; v <= bar->maximum(); v += 120) frame(v);
  for (int v = bar->maximum(); v >= 0; v -= 120) frame(v);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::printf(
      "images: %d\nopen and first frame: %.2f ms\nscroll frames: %d, slowest %.3f ms, mean %.3f ms, over 16 ms: %d\n"
      "cells alive at the end: %d\n",
      kImages, open, frames, worst, total / frames, over, int(view.pictures().size()));
  server.stop();
  return worst < 16.0 ? 0 : 1;
}
