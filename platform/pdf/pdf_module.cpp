#include "platform/pdf/pdf_module.h"

#include "platform/engine/lazy_module.h"

namespace pdf {

namespace {
#if defined(Q_OS_WIN)
constexpr auto kModuleFile = "varnel_pdf.dll";
#else
constexpr auto kModuleFile = "libvarnel_pdf.so";
#endif

void anchor() {}

engine::LazyModule& module() {
  static engine::LazyModule m(kModuleFile, reinterpret_cast<const void*>(&anchor));
  return m;
}
}  // namespace

QString PdfModule::path() { return module().path(); }
void PdfModule::setPath(const QString& path) { module().setPath(path); }
bool PdfModule::isLoaded() { return module().isLoaded(); }

PdfRenderer* PdfModule::renderer(QString* error) {
  QString why;
  QObject* root = module().instance(&why);
  auto* renderer = qobject_cast<PdfRenderer*>(root);
  if (!renderer && error)
    *error = root ? QStringLiteral("the PDF module %1 renders no documents").arg(module().path()) : why;
  return renderer;
}

}  // namespace pdf
