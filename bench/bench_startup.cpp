// Cold start of varnelapp to its first painted frame, and its memory once idle, beside the
// toolkit's floor (bench_floor_window: a Widgets window with one label), in interleaved runs of
// one sitting so that the ratios are read directly. Both run offscreen unless QT_QPA_PLATFORM
// says otherwise; varnelapp against an unreachable backend (start-up never waits on it). Also
// tells whether the idle client maps the browser engine, a GL driver, the speech or the PDF engine.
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
// A field of /proc/PID/status or smaps_rollup, in kB.
long procKb(qint64 pid, const char* file, const QByteArray& field) {
  QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(field.size()).simplified().split(' ').first().toLong();
  return -1;
}

QStringList heavyMappings(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
  QStringList found;
  if (!f.open(QIODevice::ReadOnly)) return found;
  const QByteArray maps = f.readAll();
  // The GL dispatch libraries come with the toolkit (the floor maps them too); the driver does not.
  for (const char* lib : {"libQt6WebEngineCore", "swrast_dri", "libgallium", "libLLVM", "libflite", "libpocketsphinx",
                          "libvarnel_speech", "libQt6TextToSpeech", "libQt6Multimedia", "libQt6Pdf"})
    if (maps.contains(lib)) found << QString::fromLatin1(lib);
  return found;
}

struct Sample {
  double firstFrameMs = 0;
  double rssMb = 0;
  double pssMb = 0;
  QStringList heavy;
};

bool runOnce(const QString& program, const QString& marker, int i, Sample* out) {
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
  const QRegularExpression re(marker + QStringLiteral(": first frame after \\d+ ms"));
  while (clock.elapsed() < 15000) {
    p.waitForReadyRead(20);
    err += p.readAllStandardError();
    if (re.match(QString::fromUtf8(err)).hasMatch()) break;
  }
  out->firstFrameMs = clock.elapsed();
  const bool ok = re.match(QString::fromUtf8(err)).hasMatch();
  if (!ok) std::fprintf(stderr, "%s run %d: no first frame reported\n%s\n", qPrintable(marker), i, err.constData());
  if (ok) {
    QThread::msleep(2000);  // idle: start-up's background steps are over
    out->rssMb = procKb(p.processId(), "status", "VmRSS:") / 1024.0;
    out->pssMb = procKb(p.processId(), "smaps_rollup", "Pss:") / 1024.0;
    out->heavy = heavyMappings(p.processId());
  }
  p.kill();
  p.waitForFinished(3000);
  return ok;
}

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QDir here(QCoreApplication::applicationDirPath());
  const QString client = here.absoluteFilePath("../bin/varnelapp");
  const QString floor = here.absoluteFilePath("bench_floor_window");
  const int runs =
      qEnvironmentVariableIntValue("VARNEL_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VARNEL_BENCH_RUNS") : 7;
  QList<double> frameApp, frameFloor, rssApp, rssFloor, pssApp, pssFloor;
  QStringList heavy;
  for (int i = 0; i < runs; ++i) {
    Sample a, f;
    // Interleaved, and the order flipped every run, so that a load that comes and goes is shared.
    const bool clientFirst = i % 2 == 0;
    if (clientFirst && !runOnce(client, "varnelapp", i, &a)) return 1;
    if (!runOnce(floor, "floor", i, &f)) return 1;
    if (!clientFirst && !runOnce(client, "varnelapp", i, &a)) return 1;
    frameApp << a.firstFrameMs;
    frameFloor << f.firstFrameMs;
    rssApp << a.rssMb;
    rssFloor << f.rssMb;
    pssApp << a.pssMb;
    pssFloor << f.pssMb;
    for (const QString& h : a.heavy)
      if (!heavy.contains(h)) heavy << h;
  }
  auto line = [](const char* what, double app, double floor, const char* unit, const char* goal) {
    std::printf("%-26s varnelapp %7.1f %s   floor %7.1f %s   ratio %.2fx (goal %s)\n", what, app, unit, floor, unit,
                floor > 0 ? app / floor : 0.0, goal);
  };
  std::printf("start-up, median of %d interleaved runs (%s):\n", runs,
              qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen")));
  line("start to first frame", median(frameApp), median(frameFloor), "ms", "<= 1.5x");
  line("idle resident (RSS)", median(rssApp), median(rssFloor), "MB", "<= 1.5x");
  line("idle proportional (PSS)", median(pssApp), median(pssFloor), "MB", "<= 2x");
  std::printf("mapped in the idle client: %s\n",
              heavy.isEmpty() ? "no browser engine, GL driver, voice or PDF engine" : qPrintable(heavy.join(", ")));
  return 0;
}
