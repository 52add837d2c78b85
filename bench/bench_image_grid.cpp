// The Images tab of a turn with 100 image results from devserver (480 x 360 pictures) in a
// 1000 x 800 window that scrolls, as the chat's page does: the time until the first thumbnail is
// drawn and until all are, the memory the grid added, and every single UI event while the
// pictures arrive and the page scrolls down 120 px a frame (the longest, and the events and
// frames over 16 ms; a frame is the step and the page drawn). Goal: no single UI event over 16 ms while pictures
// arrive. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/modules/chat/widgets/images/image_view.h"
#include "bench/support/bench_support.h"
#include "bench/support/timed_application.h"
#include "devserver/src/server.h"

using namespace bench;

int main(int argc, char** argv) {
  TimedApplication::useOffscreenByDefault();
  TimedApplication app(argc, argv);
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  devserver::Server server;
  if (!server.start()) return 1;
  themeService();
  QList<ImageModel> images;
  for (int i = 0; i < 100; ++i) {
    ImageModel m;
    m.position = i + 1;
    m.thumbnail = QString::fromStdString(server.baseUrl()) + QStringLiteral("pictures/grid-%1.png?w=480&h=360").arg(i);
    m.source = QStringLiteral("Site %1").arg(i);
    m.link = QStringLiteral("https://photos.example.com/%1").arg(i);
    images << m;
  }
  MessageModelOptions named;
  named.imageList = images;
  auto turn = std::make_shared<MessageModel>(QString("c"), MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                             0, 2, QString(), QString("pictures"), UserType::user, named);
  const double before = rssMb();
  QElapsedTimer clock;
  clock.start();
  QScrollArea page;
  page.setWidgetResizable(true);
  auto* view = new ImageView(turn, ViewEnum::desktop, "default");
  page.setWidget(view);
  page.resize(1000, 800);
  page.show();
  // The window's first layout and frame are not the pictures' cost.
  QCoreApplication::processEvents();
  QPixmap canvas(page.viewport()->size());
  page.viewport()->render(&canvas);
  app.measure();
  double first = -1, all = -1;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    int loaded = 0;
    for (const auto& c : view->cells()) loaded += c.image->state() != ChatImageWidget::State::loading;
    if (loaded > 0 && first < 0) first = clock.nsecsElapsed() / 1e6;
    if (loaded == view->cells().size()) {
      all = clock.nsecsElapsed() / 1e6;
      app.quit();
    }
  });
  poll.start();
  // The reader scrolls down through the results while they come in.
  QScrollBar* bar = page.verticalScrollBar();
  QTimer scroll;
  scroll.setInterval(16);
  QObject::connect(&scroll, &QTimer::timeout, [&] {
    bar->setValue(bar->value() + 120);
    app.frame([&] { page.viewport()->render(&canvas); });
  });
  scroll.start();
  QTimer::singleShot(30000, &app, &QApplication::quit);
  app.exec();
  std::printf("image grid: %lld results\n", static_cast<long long>(view->cells().size()));
  std::printf("  first thumbnail: %.1f ms, all: %.1f ms\n", first, all);
  app.print("while they arrive");
  std::printf("  memory added: %.1f MB (goal: under 100 MB)\n", rssMb() - before);
  server.stop();
  return app.figures().longest < 16.0 ? 0 : 1;
}
