#include "platform/engine/lazy_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace engine {

namespace {
// A function of the library (or program) this code is linked into, for finding its folder.
void anchor() {}
}  // namespace

LazyModule::LazyModule(const char* name, const char* kind)
#if defined(Q_OS_WIN)
    : fileName_(QString::fromLatin1(name) + QStringLiteral(".dll")),
#else
    : fileName_(QStringLiteral("lib") + QString::fromLatin1(name) + QStringLiteral(".so")),
#endif
      kind_(QString::fromLatin1(kind)) {
}

QString LazyModule::pathLocked() {
  if (!path_.isEmpty()) return path_;
  QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
#if defined(Q_OS_UNIX)
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&anchor), &info) && info.dli_fname && *info.dli_fname)
    folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
  path_ = QDir(folder).filePath(fileName_);
  return path_;
}

QString LazyModule::lacking(const char* lacks) {
  return QStringLiteral("%1 %2 %3").arg(kind_, path(), QString::fromLatin1(lacks));
}

QString LazyModule::path() {
  QMutexLocker lock(&mutex_);
  return pathLocked();
}

void LazyModule::setPath(const QString& path) {
  QMutexLocker lock(&mutex_);
  path_ = path;
  failure_.clear();
  instance_ = nullptr;
}

bool LazyModule::isLoaded() {
  QMutexLocker lock(&mutex_);
  return instance_ != nullptr;
}

QObject* LazyModule::instance(QString* error) {
  QMutexLocker lock(&mutex_);
  if (!instance_ && failure_.isEmpty()) {
    const QString file = pathLocked();
    if (!QFileInfo::exists(file)) {
      failure_ = kind_ + QStringLiteral(" is missing: ") + file;
    } else {
      // Never unloaded: what it made may be in use on any thread.
      auto* loader = new QPluginLoader(file);
      loader->setLoadHints(QLibrary::PreventUnloadHint);
      instance_ = loader->instance();
      if (!instance_) {
        failure_ = kind_ + QStringLiteral(" could not be loaded: ") + loader->errorString();
      } else if (auto* app = QCoreApplication::instance(); app && instance_->thread() != app->thread()) {
        // Made on whichever thread asked first: it belongs to the application's thread, which
        // outlives the threads of the pool.
        instance_->moveToThread(app->thread());
      }
    }
  }
  if (!instance_ && error) *error = failure_;
  return instance_;
}

}  // namespace engine
