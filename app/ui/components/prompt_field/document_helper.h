// PDF documents: picking one (with its size limit) and the thumbnail of its first page.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <optional>
#include <QImage>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include "platform/reactive/rx.h"

class PdfThumbnailView;

class DocumentHelper {
 public:
  // The largest PDF that may be attached: 2 MiB, that size included.
  static constexpr qint64 kMaxPdfBytes = 2 * 1024 * 1024;

  // A chosen PDF.
  struct PickedPdf {
    QByteArray bytes;
    QString path;
  };

  // Lets the user choose one PDF and stores it: its contents in `bytes` and its path in `paths`,
  // each list emptied first. Cancelled: the toast "No file selected"; larger than kMaxPdfBytes:
  // "File size must be less than 2MB" and the lists stay as they were.
  static QCoro::Task<> pickPdfFile(reactive::RxList<QByteArray>& bytes, reactive::RxList<QString>& paths);
  // The choosing half of pickPdfFile (its toasts included): the PDF, or nothing. Throws when the
  // chosen file cannot be read.
  static QCoro::Task<std::optional<PickedPdf>> choosePdf();
  // The storing half of pickPdfFile.
  static void _storePdfBytes(const PickedPdf& pdf, reactive::RxList<QByteArray>& bytes,
                             reactive::RxList<QString>& paths);

  struct FirstPage {
    enum class Status { rendered, undecodable, failed };
    Status status = Status::failed;
    QImage image;
  };

  // A page wider or taller than this many pixels is rendered scaled down to it, so that a
  // document with a huge page size cannot exhaust the memory.
  static constexpr int kMaxRenderSide = 2048;

  // Opens the document from the bytes, renders page 1 at the page's own size, closes it. What the
  // page leaves unpainted (most documents paint no background) is `paper`, so the picture is opaque.
  // It touches no widget: it may run on any thread.
  static FirstPage renderFirstPage(const QByteArray& pdf, const QColor& paper);
  // renderFirstPage on a thread of the pool.
  static QFuture<FirstPage> renderFirstPageAsync(const QByteArray& pdf, const QColor& paper);

  // The view of the first page of the document; it renders on a thread of the pool and shows the
  // page when that is done.
  static PdfThumbnailView* buildPdfThumbnail(const QByteArray& pdf, QWidget* parent = nullptr);
};

// The thumbnail of a PDF's first page, 85 x 70: a spinner while the page renders, then the top of
// the page, or a broken-image icon when the page gave no picture, or an error icon when the
// document could not be opened or rendered.
class PdfThumbnailView : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, rendered, undecodable, failed };

  explicit PdfThumbnailView(const QByteArray& pdf, QWidget* parent = nullptr);
  State state() const { return state_; }
  QSize sizeHint() const override { return {85, 70}; }

 signals:
  void finished(PdfThumbnailView::State state);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showPage(DocumentHelper::FirstPage page);

  State state_ = State::loading;
  QImage page_;
  QPixmap cover_;  // page_ fitted to the box, at the ratio it was drawn with last
  QVariantAnimation spin_;
  // Dropped with the view: a page that is done after the view is gone is thrown away.
  QFutureWatcher<DocumentHelper::FirstPage> render_;
};
