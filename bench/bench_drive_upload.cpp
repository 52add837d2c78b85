// A 200 MB file uploaded into the drive the way "Upload File" sends it (the background batch, in
// the server's chunks), to devserver run as its own process from build/bin so that only the
// client's memory is measured: the longest stall of the UI thread's event loop meanwhile and the
// peak memory above the idle figure. Goals: no stall over 50 ms, under twice the chunk size
// (2 MiB chunks: 4 MB) above idle. Runs offscreen unless a platform is set.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/zur_uzire/controllers/drive_upload_batch.h"
#include "bench/support/bench_support.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/reactive/spawn.h"

using namespace bench;

namespace {
class OnePick : public plugins::FilePicker {
 public:
  QString path;
  QCoro::Task<std::optional<QString>> pickFile(QString, QStringList) override { co_return path; }
  QCoro::Task<QStringList> pickFiles(QString, QStringList) override { co_return QStringList{path}; }
};
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
  DevserverProcess server;
  const QString base = server.start();
  if (base.isEmpty()) return 1;
  server.dropLog();
  qputenv("VARNEL_API_BASE_URL", base.toUtf8());
  AppSettings::reload();
  initLogger();
  QCoro::waitFor(_Store::init());
  UserProvider::loadUser();
  ApiClient::initialize({{"Accept", "application/json"}},
                        {std::make_shared<AuthInterceptor>(), std::make_shared<LoggingInterceptor>()});
  const auto login = QCoro::waitFor(AuthRepository::login("demo@varnel.test", "varnel-demo"));
  if (!login) {
    std::printf("sign-in failed\n");
    return 1;
  }
  const QJsonObject signedIn = login->value("data").toObject();
  UserProvider::onLogin(UserEntity::fromJson(signedIn), AuthToken(signedIn.value("access_token").toString()),
                        RefreshToken(signedIn.value("refresh_token").toString()));

  constexpr qint64 kSize = 200LL * 1000 * 1000;
  auto picker = std::make_shared<OnePick>();
  picker->path = data.filePath("large.bin");
  {
    QFile f(picker->path);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    QByteArray block(1024 * 1024, 'v');
    for (qint64 left = kSize; left > 0; left -= block.size())
      f.write(block.constData(), std::min<qint64>(left, block.size()));
  }
  plugins::FilePicker::setInstance(picker);

  idle(200);
  const double before = rssMb();
  LoopMeter meter(1);
  QElapsedTimer clock;
  clock.start();
  bool done = false;
  int percentShown = 0;
  drive_upload::state().percent.listen(&app, [&](int p) { percentShown = std::max(percentShown, p); });
  auto upload = [&]() -> QCoro::Task<> {
    std::function<QCoro::Task<>()> afterLast;
    co_await drive_upload::pickAndUpload(std::nullopt, afterLast);
    done = true;
    app.quit();
  };
  meter.start();
  reactive::spawn(upload(), "upload");
  QTimer::singleShot(120000, &app, &QApplication::quit);
  app.exec();
  std::printf("drive upload: 200 MB in 2 MiB chunks, %s in %.1f s (progress reached %d%%)\n",
              done ? "sent" : "NOT sent", clock.nsecsElapsed() / 1e9, percentShown);
  std::printf("  peak memory above idle: %.1f MB (goal: under 4 MB, twice the chunk size)\n", meter.peakMb() - before);
  std::printf("  longest UI-thread stall: %.1f ms (goal: under 50 ms)\n", meter.longestGapMs());
  return done ? 0 : 1;
}
