// A grid of 50 answer-sized pictures of 2000 x 2000 px (JPEG from devserver) shown at 180 x 180 in
// a 1000 px wide window: the time to the first picture and to all, the memory the grid added with
// every picture decoded at its shown size, and the longest stall of the UI thread meanwhile.
// Every single UI event meanwhile is timed too (the longest, and the events and frames over 16 ms).
// Goal: under 100 MB added; no decoding on the UI thread, no single UI event over 16 ms while the
// pictures arrive. devserver runs as its own process, so that the pictures it draws are not
// counted. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/data/config/theme_service.h"
#include "app/ui/components/common_network_image/common_network_image.h"
#include "bench/support/bench_support.h"
#include "bench/support/timed_application.h"
#include <QProcess>
#include <QRegularExpression>

using namespace bench;

int main(int argc, char** argv) {
  TimedApplication::useOffscreenByDefault();
  TimedApplication app(argc, argv);
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  QProcess server;
  server.setProcessChannelMode(QProcess::MergedChannels);
  server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/devserver"), {});
  QString base;
  while (base.isEmpty() && server.waitForReadyRead(10000)) {
    const auto m = QRegularExpression(QStringLiteral("listening on (\\S+)")).match(QString::fromUtf8(server.readAll()));
    if (m.hasMatch()) base = m.captured(1);
  }
  if (base.isEmpty()) return 1;
  if (!base.endsWith(u'/')) base += u'/';
  themeService();
  const double before = rssMb();
  QElapsedTimer clock;
  clock.start();
  QWidget grid;
  auto* layout = new QGridLayout(&grid);
  QList<CommonNetworkImage*> cells;
  for (int i = 0; i < 50; ++i) {
    const QString url = base + QStringLiteral("pictures/big-%1.jpg?w=2000&h=2000").arg(i);
    auto* cell = new CommonNetworkImage(url, 180, 180, 10);
    layout->addWidget(cell, i / 5, i % 5);
    cells << cell;
  }
  grid.resize(1000, 2000);
  grid.show();
  // The window's first layout and frame are not the pictures' cost.
  QCoreApplication::processEvents();
  QPixmap canvas(grid.size());
  grid.render(&canvas);
  app.measure();
  double first = -1, all = -1, longestStall = 0;
  qint64 lastTick = clock.nsecsElapsed();
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    // From the first tick on: the window's first layout is not the pictures' cost.
    if (first >= 0) longestStall = std::max(longestStall, (now - lastTick) / 1e6);
    lastTick = now;
    int done = 0;
    for (auto* c : cells) done += c->state() != CommonNetworkImage::State::loading;
    if (done > 0 && first < 0) first = now / 1e6;
    if (done == cells.size()) {
      all = now / 1e6;
      app.quit();
    }
  });
  poll.start();
  // A frame every 16 ms: the grid drawn.
  QTimer frames;
  frames.setInterval(16);
  QObject::connect(&frames, &QTimer::timeout, [&] { app.frame([&] { grid.render(&canvas); }); });
  frames.start();
  QTimer::singleShot(120000, &app, &QApplication::quit);
  app.exec();
  int loaded = 0;
  for (auto* c : cells) loaded += c->state() == CommonNetworkImage::State::loaded;
  std::printf("picture grid: 50 pictures of 2000 x 2000 shown at 180 x 180, %d loaded\n", loaded);
  std::printf("  first picture: %.1f ms, all: %.1f ms\n", first, all);
  std::printf("  longest UI-thread stall after the first picture: %.1f ms\n", longestStall);
  app.print("while they arrive");
  std::printf("  memory added: %.1f MB (goal: under 100 MB)\n", rssMb() - before);
  server.terminate();
  server.waitForFinished(3000);
  return app.figures().longest < 16.0 ? 0 : 1;
}
