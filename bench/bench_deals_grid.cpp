// The deals page with 1,000 and 10,000 stores, the deals served by devserver in-process (the real
// reply put in place by an override), wide (1280 px, 5 columns) and narrow (380 px, 2 columns):
// from the page's opening to the first cards painted (the reply read, the grid built and drawn),
// the memory the page added, and the slowest scroll frame over the whole grid and the slowest work
// between two frames. Goals: 1,000 stores
// under 100 ms and 10,000 under 300 ms, under 10 MB per 1,000 cards, no scroll frame over 16 ms (in
// the UI thread's processor time; the wall time is printed too).
// The stores have no logo address (no picture is fetched: what is timed is the page's own work).
// Runs offscreen unless a platform is set. With "--shots DIR" it only saves pictures of the page
// with 400 stores instead, in both looks and at both widths, to compare its looks before and after
// a change.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/modules/settings/deals/controllers/deals_controller.h"
#include "app/modules/settings/deals/views/deals_view.h"
#include "app/utils/app_utils.h"
#include "bench/support/bench_support.h"
#include "bench/support/client_bench.h"
#include "devserver/src/server.h"

namespace {

// The stores in two categories, every other one with an offer (a badge on its card).
std::string dealsOf(int stores) {
  QJsonArray travel, fashion;
  for (int i = 0; i < stores; ++i) {
    const QString merchant = QStringLiteral("Store %1 Outlet").arg(i);
    const QString cashback = i % 2 == 0 ? QStringLiteral("%1%").arg(1 + i % 9) : QString();
    const QJsonObject deal{{"merchant", merchant},
                           {"cashback", cashback},
                           {"cashback_value", cashback},
                           {"redirect_link", QStringLiteral("https://shop.example/%1?sid={varnel-shopperid}").arg(i)},
                           {"image_url", ""},
                           {"brand_id", QString::number(i)},
                           {"store", merchant.toLower()},
                           {"txt_img", ""}};
    (i % 2 == 0 ? travel : fashion).append(deal);
  }
  const auto compact = [](const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); };
  return (QByteArray(R"({"status":true,"message":"Deals found","response":{"categories":["Travel","Fashion"],)") +
          R"("deals":{"Travel":)" + compact(travel) + R"(,"Fashion":)" + compact(fashion) + "}}}")
      .toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir data;
  bench::prepareClientEnvironment(data);
  QApplication app(argc, argv);
  devserver::Server server;
  if (!bench::startSignedInClient(server)) return 2;

  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 3 && args[1] == QStringLiteral("--shots")) {
    devserver::ReplyOverride reply;
    reply.body = dealsOf(400);
    server.overrideReply("/app/dealsData", reply);
    for (const bool dark : {false, true}) {
      themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
      for (const int width : {1280, 380}) {
        setAppWindowWidthOverride(width);
        QWidget window;
        window.resize(width, 900);
        window.show();
        auto* view = new DealsView(&window);
        view->resize(window.size());
        view->show();
        bench::waitUntil(
            [&] { return view->controller() && !view->controller()->isLoading() && !view->showsLoading(); }, 10000);
        bench::idle(100);
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("dealsGridScroll"));
        // At the top, scrolled a little, and scrolled back there from the end (the cards built
        // again, or taken over from others).
        bench::shootScrollPositions(window, scroll->verticalScrollBar(), args[2],
                                    QStringLiteral("deals-%1-%2").arg(width).arg(dark ? "dark" : "light"));
        delete view;
        QCoreApplication::processEvents();
      }
    }
    return 0;
  }

  bool allMet = true;
  for (const int width : {1280, 380}) {
    for (const int stores : {1000, 10000}) {
      devserver::ReplyOverride reply;
      reply.body = dealsOf(stores);
      server.overrideReply("/app/dealsData", reply);
      setAppWindowWidthOverride(width);

      bench::PageWindow window(width, 800);
      window.show();

      // The page registers its controllers and loads the deals.
      QElapsedTimer clock;
      clock.start();
      const double cpu = bench::cpuMs();
      auto* view = new DealsView(window.widget());
      view->resize(window.size());
      view->show();
      bench::waitUntil(
          [&] {
            DealsController* c = view->controller();
            return c && !c->isLoading() && c->filteredDeals().size() == stores && !view->showsLoading();
          },
          30000);
      QCoreApplication::processEvents();
      window.draw();
      const double firstCards = clock.nsecsElapsed() / 1e6, firstCpu = bench::cpuMs() - cpu;
      const double added = window.memoryAdded();
      if (view->controller()->filteredDeals().size() != stores) {
        std::printf("the deals did not load\n");
        return 2;
      }

      auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("dealsGridScroll"));
      const bench::Scroll sc = bench::scrollThrough(scroll);
      const double firstGoal = stores <= 1000 ? 100 : 300;
      const double memoryGoal = 10.0 * stores / 1000;
      std::printf(
          "%d px, %d stores: opening to first cards %.1f ms (goal %.0f; %.1f ms processor time), memory added %.1f MB "
          "(goal %.0f), "
          "%d scroll frames, slowest %.2f ms (goal 16), median %.2f ms, 99th percentile %.2f ms; slowest work "
          "between frames %.2f ms; in the UI thread's processor time the slowest frame %.2f ms, the slowest work "
          "between %.2f ms\n",
          width, stores, firstCards, firstGoal, firstCpu, added, memoryGoal, sc.frames, sc.worst, sc.median, sc.p99,
          sc.worstBetween, sc.worstCpu, sc.worstBetweenCpu);
      std::fflush(stdout);
      allMet =
          allMet && firstCards < firstGoal && added < memoryGoal && sc.worstCpu < 16.0 && sc.worstBetweenCpu < 16.0;
      delete view;
      QCoreApplication::processEvents();
      server.clearReplyOverrides();
    }
  }
  server.stop();
  return allMet ? 0 : 1;
}
