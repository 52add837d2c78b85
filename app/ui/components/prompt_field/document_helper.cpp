/*
 * Gets a PDF from the user within a size limit, and turns the first page of a PDF into a small
 * picture. Picking is a coroutine that waits for the file dialog, checks and reads the file, then
 * replaces the caller's lists. For the thumbnail, the view starts a render on a pool thread and
 * spins until the future finishes; showPage() then stores the result and the next paint draws it.
 * Only the rendering runs off the GUI thread.
 */
#include "app/ui/components/prompt_field/document_helper.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <stdexcept>

#include "app/data/config/theme_service.h"
#include "app/data/config/app_themes.h"
#include "app/ui/components/prompt_field/prompt_field_parts.h"
#include "app/utils/common_toast.h"
#include "platform/pdf/pdf_module.h"
#include "platform/plugins/file_picker/file_picker.h"

DocumentHelper::FirstPage DocumentHelper::renderFirstPage(const QByteArray& pdf, const QColor& paper) {
  FirstPage out;
  // The status starts as `failed`, so this return and the one for a missing renderer both report a
  // failure.
  if (pdf.isEmpty()) return out;
  // Qt Pdf is in a module of its own, loaded here at the first document (platform/pdf/pdf_module.h).
  QString why;
  pdf::PdfRenderer* renderer = pdf::PdfModule::renderer(&why);
  if (!renderer) {
    qWarning().noquote() << why;
    return out;
  }
  pdf::FirstPage page = renderer->renderFirstPage(pdf, kMaxRenderSide);
  if (page.status != pdf::FirstPage::Status::rendered) {
    out.status =
        page.status == pdf::FirstPage::Status::undecodable ? FirstPage::Status::undecodable : FirstPage::Status::failed;
    return out;
  }
  // RGB32 has no transparency, so the paper colour shows wherever the page painted nothing.
  QImage onPaper(page.image.size(), QImage::Format_RGB32);
  onPaper.fill(paper);
  {
    // The inner block ends the painter before the image it paints on is moved out.
    QPainter p(&onPaper);
    p.drawImage(0, 0, page.image);
  }
  out.status = FirstPage::Status::rendered;
  out.image = std::move(onPaper);
  return out;
}

QFuture<DocumentHelper::FirstPage> DocumentHelper::renderFirstPageAsync(const QByteArray& pdf, const QColor& paper) {
  // QPromise can only be moved, while the pool's task has to be copyable, so the task holds the
  // promise through a shared pointer. The bytes and the colour are captured by value and outlive
  // the caller's.
  auto promise = std::make_shared<QPromise<FirstPage>>();
  QFuture<FirstPage> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, pdf, paper] {
    promise->addResult(renderFirstPage(pdf, paper));
    promise->finish();
  });
  return future;
}

QCoro::Task<std::optional<DocumentHelper::PickedPdf>> DocumentHelper::choosePdf() {
  const QStringList filters{QString::fromLatin1("PDF (*.pdf)")};
  const std::optional<QString> path =
      co_await plugins::FilePicker::instance().pickFile(QString::fromLatin1("Choose a PDF"), filters);
  if (!path) {
    MyToast::myShowToast(QString::fromLatin1("No file selected"));
    co_return std::nullopt;
  }
  // The size is known before anything is read: a larger file is never loaded.
  const QFileInfo info(*path);
  // A file that cannot be read is an exception, unlike a cancelled choice or one that is too
  // large, which give a toast and nullopt.
  if (!info.isFile()) throw std::runtime_error("the chosen file cannot be read");
  if (info.size() > kMaxPdfBytes) {
    MyToast::myShowToast(QString::fromLatin1("File size must be less than 2MB"));
    co_return std::nullopt;
  }
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
  PickedPdf pdf;
  // One byte over the limit is enough to notice a file that grew: 2097152 bytes pass, while a
  // result of 2097153 is refused, and no more than that is ever held in memory.
  pdf.bytes = file.read(kMaxPdfBytes + 1);
  pdf.path = *path;
  if (pdf.bytes.size() > kMaxPdfBytes) {  // it grew after it was chosen
    MyToast::myShowToast(QString::fromLatin1("File size must be less than 2MB"));
    co_return std::nullopt;
  }
  co_return pdf;
}

void DocumentHelper::_storePdfBytes(const PickedPdf& pdf, reactive::RxList<QByteArray>& bytes,
                                    reactive::RxList<QString>& paths) {
  bytes.set({pdf.bytes});
  paths.set({pdf.path});
  qDebug().noquote() << pdf.path;
}

// The lists are taken by reference and used only after the dialog closes, so they must live until
// this task has finished.
QCoro::Task<> DocumentHelper::pickPdfFile(reactive::RxList<QByteArray>& bytes, reactive::RxList<QString>& paths) {
  if (auto pdf = co_await choosePdf()) _storePdfBytes(*pdf, bytes, paths);
}

PdfThumbnailView* DocumentHelper::buildPdfThumbnail(const QByteArray& pdf, QWidget* parent) {
  return new PdfThumbnailView(pdf, parent);
}

PdfThumbnailView::PdfThumbnailView(const QByteArray& pdf, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdfThumbnail"));
  setFixedSize(85, 70);
  spin_.setStartValue(0.0);
  spin_.setEndValue(360.0);
  spin_.setDuration(900);
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  spin_.start();
  // A large page takes a while to render: the spinner turns meanwhile, the window stays live.
  connect(&render_, &QFutureWatcher<DocumentHelper::FirstPage>::finished, this,
          [this] { showPage(render_.future().result()); });
  // The watcher gets its future after the connection is made, so a quick result is not missed. The
  // paper colour is read here, on the GUI thread, and a later change of theme does not render the
  // page again.
  render_.setFuture(DocumentHelper::renderFirstPageAsync(pdf, appTheme().pdfPaper));
}

void PdfThumbnailView::showPage(DocumentHelper::FirstPage page) {
  switch (page.status) {
    case DocumentHelper::FirstPage::Status::rendered:
      state_ = State::rendered;
      page_ = std::move(page.image);
      break;
    case DocumentHelper::FirstPage::Status::undecodable:
      state_ = State::undecodable;
      break;
    case DocumentHelper::FirstPage::Status::failed:
      state_ = State::failed;
      break;
  }
  // The animation loops without end and asks for a repaint at every step, so it has to be stopped
  // for each outcome. The signal comes last: its receivers already see the new state.
  spin_.stop();
  update();
  emit finished(state_);
}

void PdfThumbnailView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal dpr = devicePixelRatioF();

  if (state_ == State::loading) {
    const QColor arc = appTheme().promptSpinner;
    QPen pen(arc, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF ring(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22);
    // Angles are in sixteenths of a degree and negative ones turn clockwise: at 90 degrees the arc
    // starts at -1440. Its length is three quarters of the ring.
    p.drawArc(ring, int(-spin_.currentValue().toDouble() * 16), 270 * 16);
    return;
  }

  QPainterPath frame;
  frame.addRoundedRect(box, 6, 6);
  if (state_ == State::rendered) {
    p.save();
    p.setClipPath(frame);
    // The fitted picture is kept between paints and made again only when the pixel ratio changes,
    // as on a move to another screen. The view's size is fixed, so it needs no check.
    if (cover_.isNull() || cover_.devicePixelRatio() != dpr)
      cover_ = prompt_field_detail::coverPixmap(page_, size(), dpr, Qt::AlignTop);
    p.drawPixmap(rect(), cover_);
    // The clip must be gone before the border is drawn, or the outer half of its line would be cut
    // off.
    p.restore();
  } else {
    const bool failed = state_ == State::failed;
    const QColor color = failed ? appTheme().error : appTheme().promptBrokenIcon;
    const QString asset =
        failed ? QStringLiteral("assets/svg/error.svg") : QStringLiteral("assets/svg/broken_image.svg");
    const QPixmap icon = prompt_field_detail::tintedIcon(asset, {28, 28}, color, dpr);
    p.drawPixmap(QPointF((width() - 28) / 2.0, (height() - 28) / 2.0), icon);
  }
  p.setPen(QPen(appTheme().promptCardBorder, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(frame);
}
