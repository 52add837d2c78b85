// Cold start of varnelapp to its first painted frame, and its resident memory once idle.
// Runs the real program offscreen against an unreachable backend (start-up never waits on it).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {
long residentKb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString program = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../bin/varnelapp");
  const int runs = 5;
  QList<double> firstFrame;
  QList<long> rss;
  for (int i = 0; i < runs; ++i) {
    QTemporaryDir data;
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", env.value("QT_QPA_PLATFORM", "offscreen"));
    env.insert("VARNEL_REPORT_STARTUP", "1");
    env.insert("VARNEL_DATA_DIR", data.path());
    env.insert("VARNEL_INSTANCE_NAME",
               QStringLiteral("varnel_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(i));
    env.insert("VARNEL_API_BASE_URL", "http://127.0.0.1:9/");
    env.insert("VARNEL_IP_ECHO_URL", "http://127.0.0.1:9/ip");
    env.insert("VARNEL_SECRET_STORE", "file");
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program);
    QByteArray err;
    static const QRegularExpression re("first frame after (\\d+) ms");
    while (clock.elapsed() < 10000) {
      p.waitForReadyRead(50);
      err += p.readAllStandardError();
      if (re.match(QString::fromUtf8(err)).hasMatch()) break;
    }
    const double wall = clock.elapsed();
    if (!re.match(QString::fromUtf8(err)).hasMatch()) {
      std::fprintf(stderr, "run %d: no first frame reported\n%s\n", i, err.constData());
      return 1;
    }
    firstFrame << wall;
    QThread::msleep(1500);
    rss << residentKb(p.processId());
    p.kill();
    p.waitForFinished(3000);
  }
  std::sort(firstFrame.begin(), firstFrame.end());
  std::sort(rss.begin(), rss.end());
  std::printf("cold start to first frame: median %.0f ms, worst %.0f ms (%d runs; goal < 500 ms)\n",
              firstFrame[runs / 2], firstFrame.last(), runs);
  std::printf("idle resident memory: median %.1f MB, worst %.1f MB (goal < 80 MB)\n", rss[runs / 2] / 1024.0,
              rss.last() / 1024.0);
  return 0;
}
