// The start of a bench of the client's own screens: the environment before the QApplication, then
// the data layer against a devserver of the bench's own with a signed-in bench user.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <ctime>
#include <memory>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/utils/app_texts_styles.h"
#include "bench/support/bench_support.h"
#include "devserver/src/server.h"

namespace bench {

// Offscreen unless a platform is named, the data in `data`, secrets in memory. Before the
// QApplication is made.
inline void prepareClientEnvironment(const QTemporaryDir& data) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
}

// The fonts as the client has them when any page opens: its own font files registered and a line
// of text drawn, as its first screen has (the font database read, the family loaded). A page's
// bench that skips it counts that once-a-process work (some 55 million instructions, tens of
// milliseconds and several MB) against the first page it opens, and draws in the system's fonts.
inline void loadClientFonts() {
  AppTextStyles::registerFonts();
  QLabel line(QStringLiteral("Varnel"));
  line.setFont(AppTextStyles::style16500Sans().font());
  line.adjustSize();
  QPixmap canvas(line.size());
  line.render(&canvas);
}

// The client's start for a page that makes no request: settings, store, theme and the fonts
// (loadClientFonts).
inline void startOfflineClient() {
  AppSettings::reload();
  QCoro::waitFor(_Store::init());
  themeService();
  loadClientFonts();
}

// The window a page's bench shows the page in, and the bench's picture of it. show() makes the
// picture and writes it once before it reads the memory the page's figure starts from: a fresh
// picture's memory is mapped at its first write, and is neither the page's memory nor its time.
class PageWindow {
 public:
  PageWindow(int width, int height) { window_.resize(width, height); }
  QWidget* widget() { return &window_; }
  QSize size() const { return window_.size(); }
  void show() {
    window_.show();
    QCoreApplication::processEvents();
    canvas_ = QPixmap(window_.size());
    canvas_.fill();
    before_ = rssMb();
  }
  // Draws the whole window, as a frame of it.
  void draw() { window_.render(&canvas_); }
  // The memory the process added since show().
  double memoryAdded() const { return rssMb() - before_; }

 private:
  QWidget window_;
  QPixmap canvas_;
  double before_ = 0;
};

// Starts `server` and points the client at it: settings, logger, store, theme, the fonts
// (loadClientFonts), the API client with its authorization, and a signed-in bench user. False
// when the server did not start.
inline bool startSignedInClient(devserver::Server& server) {
  if (!server.start()) return false;
  qputenv("VARNEL_API_BASE_URL", server.baseUrl().c_str());
  AppSettings::reload();
  initLogger();
  QCoro::waitFor(_Store::init());
  UserProvider::loadUser();
  themeService();
  loadClientFonts();
  ApiClient::initialize({{"Accept", "application/json"}}, {std::make_shared<AuthInterceptor>()});
  UserEntity user;
  user.uid = "bench";
  user.userId = "1";
  UserProvider::onLogin(user, AuthToken("t"), RefreshToken("r"));
  return true;
}

// The UI thread's own processor time in ms: what a step cost it, without the time the system gave
// to other programs (on a loaded machine the larger part of a step's wall time).
inline double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Scrolls the page from top to bottom in about 400 steps (or steps of 120 px, a wheel's notch,
// where those are fewer): each step moves the scroll bar and draws the viewport (the frame), then
// lets the event loop do what waits (the rows above and below the view built, those scrolled away
// deleted). The slowest frame, its median and 99th percentile, and the slowest work between two
// frames.
struct Scroll {
  double worst = 0, median = 0, p99 = 0, worstBetween = 0;
  double worstCpu = 0, medianCpu = 0, worstBetweenCpu = 0;  // the same in the UI thread's processor time
  int frames = 0;
};
inline Scroll scrollThrough(QScrollArea* scroll) {
  QScrollBar* bar = scroll->verticalScrollBar();
  bar->setValue(0);
  QCoreApplication::processEvents();
  // Filled once before the first frame: a fresh picture's memory is mapped at its first write,
  // which cost the first frame some 10 ms of the system's time that is no work of the page.
  QPixmap canvas(scroll->viewport()->size());
  canvas.fill();
  QList<double> times, cpuTimes;
  Scroll s;
  const int step = std::max(120, bar->maximum() / 400);
  for (int v = 0; v <= bar->maximum(); v += step) {
    QElapsedTimer t;
    t.start();
    double cpu = cpuMs();
    bar->setValue(v);
    scroll->viewport()->render(&canvas);
    const double ms = t.nsecsElapsed() / 1e6, msCpu = cpuMs() - cpu;
    s.worst = std::max(s.worst, ms);
    s.worstCpu = std::max(s.worstCpu, msCpu);
    times << ms;
    cpuTimes << msCpu;
    t.restart();
    cpu = cpuMs();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s.worstBetween = std::max(s.worstBetween, t.nsecsElapsed() / 1e6);
    s.worstBetweenCpu = std::max(s.worstBetweenCpu, cpuMs() - cpu);
  }
  s.frames = int(times.size());
  s.median = bench::percentile(times, 0.5);
  s.p99 = bench::percentile(times, 0.99);
  s.medianCpu = bench::percentile(cpuTimes, 0.5);
  return s;
}

// Screenshots of `window` with `bar`'s list at its top, 500 px down, and 500 px down again after a
// visit to its end (the items built again, or taken over from others): PREFIX-top.png,
// PREFIX-scrolled.png and PREFIX-back.png in `folder`.
inline void shootScrollPositions(QWidget& window, QScrollBar* bar, const QString& folder, const QString& prefix) {
  for (const int at : {0, 1, 2}) {
    if (at == 2) {
      bar->setValue(bar->maximum());
      idle(30);
    }
    bar->setValue(at ? 500 : 0);
    idle(30);
    const char* where = at == 0 ? "top" : at == 1 ? "scrolled" : "back";
    window.grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(where))));
  }
}

}  // namespace bench
