// The PDF module's entry: the plugin object the application library loads at the first document
// it renders (platform/pdf/pdf_module.h), rendering with Qt Pdf.
#include <QBuffer>
#include <QObject>
#include <QPdfDocument>

#include "platform/pdf/pdf_module.h"

namespace pdf {

class PdfRendererPlugin : public QObject, public PdfRenderer {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VARNEL_PDF_RENDERER_IID)
  Q_INTERFACES(pdf::PdfRenderer)

 public:
  FirstPage renderFirstPage(const QByteArray& bytes, int maxSide) override {
    FirstPage out;
    if (bytes.isEmpty()) return out;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return out;
    QPdfDocument document;
    document.load(&buffer);
    // The bytes are all there, so the document is read at once; anything but ready is a failure.
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
      document.close();
      return out;
    }
    QSizeF points = document.pagePointSize(0);
    QSize size = points.toSize();
    if (size.width() > maxSide || size.height() > maxSide)
      size = points.scaled(maxSide, maxSide, Qt::KeepAspectRatio).toSize();
    if (size.isEmpty()) {
      document.close();
      out.status = FirstPage::Status::undecodable;
      return out;
    }
    QImage image = document.render(0, size);
    document.close();
    if (image.isNull()) {
      out.status = FirstPage::Status::undecodable;
      return out;
    }
    out.status = FirstPage::Status::rendered;
    out.image = std::move(image);
    return out;
  }
};

}  // namespace pdf

#include "pdf_engine_plugin.moc"
