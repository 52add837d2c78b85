// A module of the application: a Qt plugin file beside the library that uses it, loaded at its
// first use instead of at start, for what needs large libraries only some uses call for
// (platform/pdf/pdf_module.h). Loading is thread-safe; a loaded module stays for the process.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

namespace engine {

class LazyModule {
 public:
  // `fileName` is looked for in the folder of the library (or program) `anchor` (the address of a
  // function of it) is in.
  LazyModule(const char* fileName, const void* anchor);
  // The module's plugin object, loaded at the first call; nullptr (with the reason in `error`) when
  // the file is missing or is no plugin. A failure is not tried again until setPath.
  QObject* instance(QString* error = nullptr);
  bool isLoaded();
  QString path();
  // Another module file (tests); forgets an earlier failure. A module loaded already stays mapped
  // (what it made may still be in use), but the next instance() loads the new file.
  void setPath(const QString& path);

 private:
  QString pathLocked();
  QMutex mutex_;
  const char* fileName_;
  const void* anchor_;
  QString path_;
  QObject* instance_ = nullptr;
  QString failure_;  // why the last attempt failed (empty: not tried, or loaded)
};

}  // namespace engine
