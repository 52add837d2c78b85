/*
 * Stretches test time bounds by one factor, worked out on the first call and kept, so later load
 * changes do not alter it.
 */
#include "tests/support/time_scale.h"

#include <QByteArray>
#include <QFile>
#include <QThread>
#include <algorithm>

namespace testing {

namespace {

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// The one-minute load average per core; 0 when it cannot be read.
double loadPerCore() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  bool ok = false;
  const double load = file.readLine().split(' ').value(0).toDouble(&ok);
  const int cores = std::max(1, QThread::idealThreadCount());
  return ok ? load / cores : 0;
}

double computeScale() {
  constexpr double kMost = 10;
  bool ok = false;
  const double set = qEnvironmentVariable("VARNEL_TEST_TIME_SCALE").toDouble(&ok);
  // An unset or non-numeric variable leaves ok false and falls through; 0.5 becomes 1 and 50
  // becomes 10.
  if (ok) return std::clamp(set, 1.0, kMost);
  const double build = sanitized() ? 3.0 : 1.0;
  // With sanitizers, load 8 on 4 cores gives 3 * 2 = 6; load 16 would give 12, cut to 10.
  return std::min(kMost, build * std::max(1.0, loadPerCore()));
}

}  // namespace

double timeScale() {
  static const double scale = computeScale();
  return scale;
}

int scaledMs(int ms) { return int(ms * timeScale()); }

int scaledMs(int ms, int cap) { return std::min(scaledMs(ms), cap); }

}  // namespace testing
