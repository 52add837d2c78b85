// Qt Pdf (with the PDF engine it carries, a large library) is built into a module of its own
// beside the application library, loaded at the first document that is rendered: start-up does not
// map it. Without the module no document renders, as though none could be read.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtPlugin>

namespace pdf {

// The first page of a document.
struct FirstPage {
  enum class Status { rendered, undecodable, failed };
  Status status = Status::failed;
  // Rendered: the page's own size in points as pixels, scaled down to fit maxSide by maxSide. What
  // the page leaves unpainted is transparent.
  QImage image;
};

// What the PDF module does. Callable from any thread.
class PdfRenderer {
 public:
  virtual ~PdfRenderer() = default;
  // Opens the document from the bytes, renders page 1, closes it. Failed: the bytes are not a
  // document that opens, or it has no page; undecodable: it opens but its first page does not render.
  virtual FirstPage renderFirstPage(const QByteArray& pdf, int maxSide) = 0;
};

class PdfModule {
 public:
  // The module's renderer, loaded at the first call (from any thread); nullptr (with the reason in
  // `error`) when the module cannot be loaded. The module stays loaded for the rest of the process.
  static PdfRenderer* renderer(QString* error = nullptr);
  static bool isLoaded();
  // The module file: next to the library this code is linked into.
  static QString path();
  // Another module file (tests); forgets an earlier failure to load.
  static void setPath(const QString& path);
};

}  // namespace pdf

#define VARNEL_PDF_RENDERER_IID "ai.varnel.pdf.PdfRenderer/1.0"
Q_DECLARE_INTERFACE(pdf::PdfRenderer, VARNEL_PDF_RENDERER_IID)
