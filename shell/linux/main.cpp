// varnelapp on Linux: creates the hidden main window, loads the application library from the
// folder "data" next to the executable, hands it the arguments and runs the event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QDir>
#include <QLibrary>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "platform/engine/session_bus.h"
#include "platform/engine/widget_host.h"

namespace {
// With VARNEL_REPORT_STARTUP set, tells on standard error when the window first painted.
class FirstFrameReporter : public QObject {
 public:
  FirstFrameReporter(const QElapsedTimer& clock, QWidget* window) : clock_(clock), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!reported_ && event->type() == QEvent::Paint && widget && widget->window() == window_) {
      reported_ = true;
      std::fprintf(stderr, "varnelapp: first frame after %lld ms\n", static_cast<long long>(clock_.elapsed()));
      std::fflush(stderr);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer& clock_;
  QWidget* window_;
  bool reported_ = false;
};
}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  // The arguments after the program name, as given (Qt takes its own options out of argv).
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  engine::neverAutolaunchASessionBus();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("varnelapp"));
  QApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));

  QWidget window;
  window.setWindowTitle(QStringLiteral("varnelapp"));
  window.setGeometry(10, 10, 1280, 720);
  if (!window.winId()) {
    std::fprintf(stderr, "varnelapp: the main window could not be created\n");
    return 1;
  }

  const QString libraryPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/libapp.so"));
  QLibrary library(libraryPath);
  if (!library.load()) {
    std::fprintf(stderr, "varnelapp: %s\n", qPrintable(library.errorString()));
    return 1;
  }
  auto entry = reinterpret_cast<engine::AppEntryPoint>(library.resolve(engine::kAppEntryPoint));
  if (!entry) {
    std::fprintf(stderr, "varnelapp: %s has no entry point\n", qPrintable(libraryPath));
    return 1;
  }

  FirstFrameReporter reporter(clock, &window);
  if (qEnvironmentVariableIsSet("VARNEL_REPORT_STARTUP")) app.installEventFilter(&reporter);

  engine::WidgetHost host(&window, arguments);
  // The window shows once the application has its first view; the application then sets its
  // size, position and title itself.
  host.whenReadyToShow([&window] {
    QTimer::singleShot(0, &window, [&window] {
      if (!window.isVisible()) window.show();
    });
  });
  if (entry(&host) != 0) return 1;
  return app.exec();
}
