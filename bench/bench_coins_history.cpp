// The coins dashboard with 1,000 and 10,000 transactions and as many referred friends, its record
// served by devserver in-process (the real reply put in place by an override), wide (1280 px) and
// narrow (380 px): from the load's start to the first rows painted (the reply read, the page
// built and drawn), the memory the page added, and the slowest scroll frame over the whole page
// and the slowest work between two frames, on the transactions tab and then on the referral tab.
// Goals: 1,000 rows under 100 ms and 10,000 under 300 ms, under 10 MB per 1,000 rows, no scroll
// frame over 16 ms (in the UI thread's processor time, which a loaded machine does not inflate;
// the wall time is printed too). Runs offscreen unless a platform is set. With "--shots DIR" it
// only saves pictures of the page with 30 rows instead, in both looks, both widths and both tabs,
// to compare the page's looks before and after a change.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QDir>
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
#include "app/modules/coin/coins_history/coins_history_view.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/utils/app_utils.h"
#include "bench/support/bench_support.h"
#include "bench/support/client_bench.h"
#include "devserver/src/server.h"

namespace {

// Every third store links to its page, as the backend writes it (an anchor in the store's text);
// every other friend is still to be checked (a "Verify Email" button on the row).
std::string recordOf(int rows) {
  QJsonArray history, referrals;
  for (int i = 0; i < rows; ++i) {
    const QString store = i % 3 == 0 ? QStringLiteral("<a href=\"https://shop.example/%1\">Shop %1</a>").arg(i)
                                     : QStringLiteral("Corner store %1").arg(i);
    history.append(QJsonObject{{"store", store},
                               {"coins", QString::number(100 + i % 900)},
                               {"status", i % 4 == 0 ? "2" : "1"},
                               {"date", "2026-01-05T10:00:00Z"}});
    referrals.append(QJsonObject{{"email", QStringLiteral("friend%1@example.com").arg(i)},
                                 {"referred_user_id", QStringLiteral("u-%1").arg(i)},
                                 {"coins", "100"},
                                 {"status", i % 2 == 0 ? "0" : "1"},
                                 {"date", "2026-01-03T09:00:00Z"}});
  }
  const QJsonObject data{{"available_coins", 1500},      {"approved", 1500},     {"redeemed", 0},
                         {"redeemable", 1000},           {"joining_bonus", 500}, {"coins_history", history},
                         {"referral_history", referrals}};
  const QJsonObject reply{{"success", true}, {"message", "Coins data"}, {"data", data}};
  return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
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
    reply.body = recordOf(30);
    server.overrideReply("/app/get_coins_data", reply);
    for (const bool dark : {false, true}) {
      themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
      for (const int width : {1280, 380}) {
        setAppWindowWidthOverride(width);
        QWidget window;
        window.resize(width, 1000);
        auto* controller = new CoinsHistoryController;
        auto* view = new CoinsHistoryView(controller, &window);
        view->resize(window.size());
        window.show();
        QCoro::waitFor(controller->fetchCoinData());
        bench::idle(50);
        for (const int tab : {0, 1}) {
          view->tabBar()->setCurrentIndex(tab);
          bench::idle(50);
          for (const int at : {0, 1}) {
            view->scrollArea()->verticalScrollBar()->setValue(at ? 700 : 0);
            bench::idle(20);
            std::printf("coins %d px %s tab %d: the page scrolls over %d px\n", width, dark ? "dark" : "light", tab,
                        view->scrollArea()->verticalScrollBar()->maximum());
            window.grab().save(QDir(args[2]).filePath(QStringLiteral("coins-%1-%2-%3-%4.png")
                                                          .arg(width)
                                                          .arg(dark ? "dark" : "light")
                                                          .arg(tab ? "referral" : "transactions")
                                                          .arg(at ? "scrolled" : "top")));
          }
        }
        delete view;
        delete controller;
      }
    }
    return 0;
  }

  bool allMet = true;
  for (const int width : {1280, 380}) {
    for (const int rows : {1000, 10000}) {
      devserver::ReplyOverride reply;
      reply.body = recordOf(rows);
      server.overrideReply("/app/get_coins_data", reply);
      setAppWindowWidthOverride(width);

      bench::PageWindow window(width, 800);
      auto* controller = new CoinsHistoryController;
      auto* view = new CoinsHistoryView(controller, window.widget());
      view->resize(window.size());
      window.show();

      QElapsedTimer clock;
      clock.start();
      QCoro::waitFor(controller->fetchCoinData());
      const double replied = clock.nsecsElapsed() / 1e6;
      QCoreApplication::processEvents();
      window.draw();
      const double firstRows = clock.nsecsElapsed() / 1e6;
      if (controller->coinData().coinsHistory.size() != rows) {
        std::printf("the record did not load\n");
        return 2;
      }
      const double added = window.memoryAdded();
      const bench::Scroll transactions = bench::scrollThrough(view->scrollArea());

      QElapsedTimer tabClock;
      tabClock.start();
      view->tabBar()->setCurrentIndex(1);
      QCoreApplication::processEvents();
      window.draw();
      const double tabSwitch = tabClock.nsecsElapsed() / 1e6;
      const bench::Scroll referrals = bench::scrollThrough(view->scrollArea());

      const double firstGoal = rows <= 1000 ? 100 : 300;
      const double memoryGoal = 10.0 * rows / 1000;
      std::printf(
          "%d px, %d transactions and friends: load to first rows %.1f ms (the reply read in %.1f ms; goal %.0f), "
          "memory added %.1f MB (goal %.0f)\n",
          width, rows, firstRows, replied, firstGoal, added, memoryGoal);
      const auto printScroll = [](const char* what, const bench::Scroll& s) {
        std::printf(
            "  %s: %d scroll frames, slowest %.2f ms (goal 16), median %.2f ms, 99th percentile %.2f ms; slowest "
            "work between frames %.2f ms; in the UI thread's processor time the slowest frame %.2f ms, the slowest "
            "work between %.2f ms\n",
            what, s.frames, s.worst, s.median, s.p99, s.worstBetween, s.worstCpu, s.worstBetweenCpu);
      };
      printScroll("transactions", transactions);
      std::printf("  referral tab shown in %.1f ms\n", tabSwitch);
      printScroll("referrals", referrals);
      std::fflush(stdout);
      allMet = allMet && firstRows < firstGoal && added < memoryGoal && transactions.worstCpu < 16.0 &&
               referrals.worstCpu < 16.0 && transactions.worstBetweenCpu < 16.0 && referrals.worstBetweenCpu < 16.0 &&
               tabSwitch < firstGoal;
      delete view;
      delete controller;
      server.clearReplyOverrides();
    }
  }
  server.stop();
  return allMet ? 0 : 1;
}
