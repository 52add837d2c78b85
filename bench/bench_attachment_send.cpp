// A question with a 2 MB PDF attached, sent as the multipart request to devserver (run as its own
// process from build/bin): the memory the client added while sending (peak resident size) and the longest stall of the
// UI thread's event loop meanwhile. Goals: under 8 MB added, no stall over 16 ms. Run offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "bench/support/bench_support.h"
#include "platform/reactive/spawn.h"

using namespace bench;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  initLogger();
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  DevserverProcess server;
  const QString base = server.start();
  if (base.isEmpty()) return 1;
  qputenv("VARNEL_API_BASE_URL", base.toUtf8());
  AppSettings::reload();

  const QString path = data.filePath("report.pdf");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    QByteArray block("%PDF-1.4\n");
    block.append(QByteArray(2 * 1024 * 1024 - block.size(), 'x'));
    f.write(block);
  }

  ChatController c;
  c.selectedPdfPaths.set({path});
  c.promptController.set(QStringLiteral("Summarise the report"));
  c.promptText.set(QStringLiteral("Summarise the report"));

  const double before = rssMb();
  LoopMeter meter(1);
  QElapsedTimer clock;
  clock.start();
  bool done = false;
  auto send = [&]() -> QCoro::Task<> {
    co_await c.handleSubmit();
    done = true;
    app.quit();
  };
  meter.start();
  reactive::spawn(send(), "send");
  QTimer::singleShot(30000, &app, &QApplication::quit);
  app.exec();
  const bool answered = done && !c.messages().isEmpty() && c.messages().first()->answer.contains("2097152 bytes");
  std::printf("attachment send: 2 MiB PDF, %s in %.1f ms\n", answered ? "answered" : "NOT answered",
              clock.nsecsElapsed() / 1e6);
  std::printf("  peak memory added: %.1f MB (goal: under 8 MB)\n", meter.peakMb() - before);
  std::printf("  longest UI-thread stall: %.1f ms (goal: under 16 ms)\n", meter.longestGapMs());
  return answered ? 0 : 1;
}
