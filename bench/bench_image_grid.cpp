// The Images tab of a turn with 100 image results from devserver (480 x 360 pictures) in a
// 1000 px wide window: the time until the first thumbnail is drawn and until all are, and the
// memory the grid added. Run offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/modules/chat/widgets/images/image_view.h"
#include "bench/support/bench_support.h"
#include "devserver/src/server.h"

using namespace bench;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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
  ImageView view(turn, ViewEnum::desktop, "default");
  view.resize(1000, 800);
  view.show();
  double first = -1, all = -1;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    int loaded = 0;
    for (const auto& c : view.cells()) loaded += c.image->state() != ChatImageWidget::State::loading;
    if (loaded > 0 && first < 0) first = clock.nsecsElapsed() / 1e6;
    if (loaded == view.cells().size()) {
      all = clock.nsecsElapsed() / 1e6;
      app.quit();
    }
  });
  poll.start();
  QTimer::singleShot(30000, &app, &QApplication::quit);
  app.exec();
  std::printf("image grid: %lld results\n", static_cast<long long>(view.cells().size()));
  std::printf("  first thumbnail: %.1f ms, all: %.1f ms\n", first, all);
  std::printf("  memory added: %.1f MB (goal: under 100 MB)\n", rssMb() - before);
  server.stop();
  return 0;
}
