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

LazyModule::LazyModule(const char* fileName, const void* anchor) : fileName_(fileName), anchor_(anchor) {}

QString LazyModule::pathLocked() {
  if (!path_.isEmpty()) return path_;
  QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
#if defined(Q_OS_UNIX)
  Dl_info info{};
  if (dladdr(anchor_, &info) && info.dli_fname && *info.dli_fname)
    folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
  path_ = QDir(folder).filePath(QString::fromLatin1(fileName_));
  return path_;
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
      failure_ = QStringLiteral("the module is missing: ") + file;
    } else {
      // Never unloaded: what it made may be in use on any thread.
      auto* loader = new QPluginLoader(file);
      loader->setLoadHints(QLibrary::PreventUnloadHint);
      instance_ = loader->instance();
      if (!instance_) {
        failure_ = QStringLiteral("the module could not be loaded: ") + loader->errorString();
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
