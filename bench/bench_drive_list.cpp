// The drive's list with 1,000 and 10,000 files, its listing served by devserver in-process (the
// real reply put in place by an override): from the click on the tab to the first rows painted,
// the memory the listing added, and the slowest scroll frame over the whole list. Goals: 1,000
// files under 100 ms and 10,000 under 300 ms, under 10 MB per 1,000 rows, no scroll frame over
// 16 ms. Runs offscreen unless a platform is set.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "app/modules/zur_uzire/views/zur_uzire_view.h"
#include "app/modules/zur_uzire/widgets/drive_list_view.h"
#include "app/utils/app_utils.h"
#include "bench/support/bench_support.h"
#include "bench/support/client_bench.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

namespace {

// Times a drive tab holding generated files. The listing built here becomes the body of a reply
// override, so the view fetches, parses and shows it through the client's usual path. For each
// size, main makes a new window, controller and view, clocks the tab change up to the first
// drawing, reads the memory, then scrolls the list step by step. The exit code is 0 when both
// sizes meet their goals, 1 when one misses, and 2 when the server does not start.
std::string listingOf(int files) {
  QJsonArray list;
  for (int i = 0; i < files; ++i) {
    list.append(QJsonObject{{"id", QStringLiteral("fi-%1").arg(i)},
                            {"file_name", QStringLiteral("Quarterly report %1.pdf").arg(i)},
                            {"url", QStringLiteral("http://127.0.0.1/files/%1").arg(i)},
                            {"uploaded_at", "2025-01-05T10:00:00Z"},
                            {"filesize", "1.2 MB"},
                            {"owner", "demo@varnel.test"}});
  }
  // No folders are listed, so the model's row count can equal `files`, which main waits for.
  const QJsonObject reply{{"folders", QJsonArray{}}, {"files", list}};
  return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform while being constructed; a value
  // already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
  QApplication app(argc, argv);
  devserver::Server server;
  if (!server.start()) return 2;
  // The address is known only once the server has started, so it is set here, ahead of the
  // settings' reload.
  qputenv("VARNEL_API_BASE_URL", server.baseUrl().c_str());
  AppSettings::reload();
  initLogger();
  QCoro::waitFor(_Store::init());
  UserProvider::loadUser();
  themeService();
  setAppWindowWidthOverride(1280);
  ApiClient::initialize({{"Accept", "application/json"}}, {std::make_shared<AuthInterceptor>()});
  // No sign-in request is made: a made-up user and tokens go straight to UserProvider.
  UserEntity user;
  user.uid = "bench";
  user.userId = "1";
  UserProvider::onLogin(user, AuthToken("t"), RefreshToken("r"));

  bool allMet = true;
  for (const int files : {1000, 10000}) {
    devserver::ReplyOverride reply;
    reply.body = listingOf(files);
    server.overrideReply("/varnelbox/drive/list", reply);

    bench::PageWindow window(1280, 800);
    auto* controller = new ZurUzireController;
    auto* view = new ZurUzireView(controller, window.widget());
    view->resize(window.size());
    window.show();

    // The click on the tab: the listing is fetched with the loader, then shown.
    QElapsedTimer clock;
    clock.start();
    view->onTabChange(1);
    zur_uzire::DriveListView* list = view->listOf(1);
    // The loading flag alone does not show that the rows have reached the model, so the count is
    // checked too.
    bench::waitUntil([&] { return !controller->isMyDriveLoading() && list->model()->rowCount() == files; }, 30000);
    window.draw();
    const double firstRows = clock.nsecsElapsed() / 1e6;
    // Read before the scrolling, so that what the scrolled frames allocate stays out of this
    // figure.
    const double added = window.memoryAdded();

    QListView* items = list->itemsView();
    QScrollBar* bar = items->verticalScrollBar();
    // Allocated once, outside the timed loop, so no frame pays for its canvas.
    QPixmap frameCanvas(items->viewport()->size());
    double worst = 0;
    int frames = 0;
    QList<double> times;
    // Steps of at least 120 px, and at most about 400 of them: a range of 36,000 px gives 120 and
    // 301 frames, one of 480,000 px gives 1,200 and 401 frames.
    const int step = std::max(120, bar->maximum() / 400);
    for (int v = 0; v <= bar->maximum(); v += step) {
      QElapsedTimer t;
      t.start();
      bar->setValue(v);
      items->viewport()->render(&frameCanvas);
      // Inside the timing, so that events queued by the scroll count towards its frame.
      QCoreApplication::processEvents();
      const double ms = t.nsecsElapsed() / 1e6;
      worst = std::max(worst, ms);
      times << ms;
      ++frames;
    }
    const double firstGoal = files <= 1000 ? 100 : 300;
    // 10 MB for 1,000 files, 100 MB for 10,000.
    const double memoryGoal = 10.0 * files / 1000;
    std::printf(
        "%d files: click to first rows %.1f ms (goal %.0f), memory added %.1f MB (goal %.0f), "
        "%d scroll frames, slowest %.2f ms (goal 16), median %.2f ms, 99th percentile %.2f ms\n",
        files, firstRows, firstGoal, added, memoryGoal, frames, worst, bench::percentile(times, 0.5),
        bench::percentile(times, 0.99));
    // A missed goal does not stop the run, so the figures of both sizes are printed.
    allMet = allMet && firstRows < firstGoal && added < memoryGoal && worst < 16.0;
    // The view was built on the controller, so it goes first, and both go before the window leaves
    // scope.
    delete view;
    delete controller;
    server.clearReplyOverrides();
  }
  server.stop();
  return allMet ? 0 : 1;
}
