// varnelapp on Linux: creates the hidden main window, loads the application library from the
// folder "data" next to the executable, hands it the arguments and runs the event loop.
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "platform/engine/widget_host.h"

int main(int argc, char** argv) {
  // The arguments after the program name, as given (Qt takes its own options out of argv).
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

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
