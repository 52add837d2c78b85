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
  // `name` is the module's file without its platform's dressing ("varnel_pdf": libvarnel_pdf.so,
  // varnel_pdf.dll), looked for in the folder of the library (or program) this code is linked into;
  // `kind` names it in messages ("the PDF module").
  LazyModule(const char* name, const char* kind);
  // The module's plugin object, loaded at the first call; nullptr (with the reason in `error`) when
  // the file is missing or is no plugin. A failure is not tried again until setPath.
  QObject* instance(QString* error = nullptr);
  // The plugin object as the interface the module must offer; nullptr with the reason in `error`
  // when it is not loaded or offers another (`lacks` says what it lacks: "renders no documents").
  template <class Interface>
  Interface* as(QString* error, const char* lacks) {
    QString why;
    QObject* root = instance(&why);
    auto* offered = qobject_cast<Interface*>(root);
    if (!offered && error) *error = root ? lacking(lacks) : why;
    return offered;
  }
  bool isLoaded();
  QString path();
  // Another module file (tests); forgets an earlier failure. A module loaded already stays mapped
  // (what it made may still be in use), but the next instance() loads the new file.
  void setPath(const QString& path);

 private:
  QString pathLocked();
  QString lacking(const char* lacks);
  QMutex mutex_;
  QString fileName_;
  QString kind_;
  QString path_;
  QObject* instance_ = nullptr;
  QString failure_;  // why the last attempt failed (empty: not tried, or loaded)
};

}  // namespace engine
