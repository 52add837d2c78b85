/*
 * Forwards the PdfModule calls to one shared LazyModule, constructed on first use, so a path set
 * here applies to the same module that renderer() loads from.
 */
#include "platform/pdf/pdf_module.h"

#include "platform/engine/lazy_module.h"

namespace pdf {

namespace {
engine::LazyModule& module() {
  static engine::LazyModule m("varnel_pdf", "the PDF module");
  return m;
}
}  // namespace

QString PdfModule::path() { return module().path(); }
void PdfModule::setPath(const QString& path) { module().setPath(path); }
bool PdfModule::isLoaded() { return module().isLoaded(); }
PdfRenderer* PdfModule::renderer(QString* error) { return module().as<PdfRenderer>(error, "renders no documents"); }

}  // namespace pdf
