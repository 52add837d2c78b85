// From pressing "Sign In" to the first frame of the page it opens (the navigation shell), against
// the local backend, in the real start-up of the client (offscreen). Also the first frame of the
// chat page alone and of the shell page alone for a signed-in user, and their difference.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>

#include "app/data/config/app_startup.h"
#include "app/data/local/user_provider.h"
#include "app/modules/login/views/login_view.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/utils/app_navigation.h"
#include "devserver/src/server.h"
#include "platform/engine/widget_host.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/routes.h"

namespace {

constexpr int kRuns = 7;
constexpr int kLimitMs = 10000;

void spin() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

// The time from `clock`'s start to the first paint inside the page on top of the root navigator
// once that page is `route`.
class FirstFrame : public QObject {
 public:
  FirstFrame(QString route, const QElapsedTimer& clock) : route_(std::move(route)), clock_(clock) {
    qApp->installEventFilter(this);
  }
  ~FirstFrame() override { qApp->removeEventFilter(this); }
  // Milliseconds, or -1 when no such frame came within the limit.
  double wait() {
    QElapsedTimer limit;
    limit.start();
    while (ms_ < 0 && limit.elapsed() < kLimitMs) spin();
    return ms_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (ms_ < 0 && event->type() == QEvent::Paint) {
      auto* nav = reactive::Navigator::root();
      QWidget* page = nav ? nav->currentWidget() : nullptr;
      auto* w = qobject_cast<QWidget*>(watched);
      if (page && w && nav->currentRoute() == route_ && (w == page || page->isAncestorOf(w)))
        ms_ = clock_.nsecsElapsed() / 1e6;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QString route_;
  const QElapsedTimer& clock_;
  double ms_ = -1;
};

bool waitForRoute(const QString& route) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < kLimitMs) {
    if (auto* nav = reactive::Navigator::root(); nav && nav->currentRoute() == route) return true;
    spin();
  }
  return false;
}

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? -1 : v[v.size() / 2];
}

// Opens `route` alone (every other page removed) and times its first frame.
double openAlone(const QString& route) {
  QElapsedTimer clock;
  FirstFrame frame(route, clock);
  clock.start();
  reactive::Navigator::root()->offAllNamed(route);
  return frame.wait();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  devserver::Server server;
  if (!server.start()) {
    std::fprintf(stderr, "devserver did not start\n");
    return 1;
  }
  QTemporaryDir data;
  qputenv("VARNEL_API_BASE_URL", server.baseUrl().c_str());
  qputenv("VARNEL_IP_ECHO_URL", server.ipEchoUrl().c_str());
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
  qputenv("VARNEL_INSTANCE_NAME", ("varnel_bench_" + QUuid::createUuid().toString(QUuid::Id128).left(12)).toUtf8());

  QWidget window;
  window.setWindowTitle("varnelapp");
  engine::WidgetHost host(&window, {});
  auto started = appMain(&host, {});
  window.show();
  if (!waitForRoute(AppRoutes::chat)) {
    std::fprintf(stderr, "the client did not reach the chat\n");
    return 1;
  }
  const bool shellBuilt = reactive::RouteTable::resolve(AppRoutes::responsiveNavBar) != nullptr;
  if (!shellBuilt)
    std::printf("this build has no \"%s\" page: nothing opens after the sign-in\n",
                qPrintable(AppRoutes::responsiveNavBar));

  QList<double> signIn, chatAlone, shellAlone;
  for (int i = 0; i < kRuns; ++i) {
    AppNavigation::openLogin();
    if (!waitForRoute(AppRoutes::login)) return 1;
    auto* view = qobject_cast<LoginView*>(reactive::Navigator::root()->currentWidget());
    view->emailField()->setText("demo@varnel.test");
    view->passwordField()->setText("varnel-demo");
    QElapsedTimer clock;
    FirstFrame frame(AppRoutes::responsiveNavBar, clock);
    clock.start();
    view->signInButton()->click();
    double ms = -1;
    if (shellBuilt) {
      ms = frame.wait();
    } else {
      // No page opens: the end of the sign-in sequence is the session stored and the loader gone.
      while (clock.elapsed() < kLimitMs && !(UserProvider::isLoggedIn() && !Loader::isShowing())) spin();
      if (UserProvider::isLoggedIn()) ms = clock.nsecsElapsed() / 1e6;
    }
    if (ms < 0) {
      std::fprintf(stderr, "run %d: no frame of the shell after the sign-in\n", i);
      return 1;
    }
    signIn << ms;
    // The pages alone, signed in: the chat, then the shell that hosts it.
    chatAlone << openAlone(AppRoutes::chat);
    if (shellBuilt) shellAlone << openAlone(AppRoutes::responsiveNavBar);
    UserProvider::onLogout();
    reactive::Navigator::root()->offAllNamed(AppRoutes::chat);
    waitForRoute(AppRoutes::chat);
  }
  const double chat = median(chatAlone), shell = median(shellAlone);
  std::printf("\"Sign In\" to %s: median %.1f ms, worst %.1f ms (%d runs)\n",
              shellBuilt ? "the shell's first frame" : "the session stored (no shell page in this build)",
              median(signIn), *std::max_element(signIn.begin(), signIn.end()), kRuns);
  if (!shellBuilt) {
    std::printf("first frame of the chat alone: median %.1f ms\n", median(chatAlone));
    return 0;
  }
  std::printf("first frame of the chat alone: median %.1f ms; of the shell alone: median %.1f ms\n", chat, shell);
  std::printf("the shell's first frame over the chat's: %.1f ms (goal: at most one frame, 16.7 ms)\n", shell - chat);
  return 0;
}
