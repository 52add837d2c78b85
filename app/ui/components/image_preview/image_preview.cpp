/*
 * Shows one picture on a zoomable page and lets the user save or share it. Display and actions
 * take separate paths: _load() has the cache decode a size-bounded image for the screen, while
 * _imageBytes() gives the actions the encoded bytes, which a worker thread turns into JPEG. Bytes
 * given by the caller win over the address on both paths. The actions are coroutines that can
 * outlast the page, so they check that it still exists before they clear their busy flag.
 */
#include "app/ui/components/image_preview/image_preview.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/config/env_config.h"
#include "app/data/services/share_service.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/ui/components/full_window_page.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/common_toast.h"
#include "platform/plugins/file_saver/file_saver.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/gradient_spinner.h"
#include "platform/widgets/svg_icon.h"
#include "platform/widgets/svg_icon_button.h"
#include "platform/widgets/zoomable_image.h"

namespace {
// The largest side the page decodes a picture to: enough for three times the cover scale of a
// large window, without holding a huge picture whole.
constexpr int kMaxDecodeSide = 4096;

// Returned by reference so that the setter can replace it; while it is empty, _shareImage() goes
// through ShareService.
ImagePreview::FileShare& fileShareHook() {
  static ImagePreview::FileShare hook;
  return hook;
}

bool isJpeg(const QByteArray& bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

// The picture as JPEG bytes: JPEG bytes stay as they are, any other picture is encoded.
QByteArray asJpeg(const QByteArray& bytes) {
  // Passing JPEG through untouched avoids the quality loss of a second encoding.
  if (isJpeg(bytes)) return bytes;
  QImage image = QImage::fromData(bytes);
  if (image.isNull()) throw std::runtime_error("The picture could not be read");
  if (image.hasAlphaChannel()) {  // JPEG has no transparency: put the picture on white
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);  // not a screen colour: the file's backdrop
    // The temporary painter ends with this statement, so `flat` is no longer being painted on when
    // it is assigned below.
    QPainter(&flat).drawImage(0, 0, image);
    image = flat;
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", 92)) throw std::runtime_error("The picture could not be encoded");
  return out;
}

// The picture as JPEG bytes, encoded on a worker thread; empty when it is no picture.
QFuture<QByteArray> jpegOffThread(const QByteArray& bytes) {
  // QPromise cannot be copied; the shared pointer lets the lambda be copied and keeps the promise
  // alive until the worker is done.
  auto promise = std::make_shared<QPromise<QByteArray>>();
  QFuture<QByteArray> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, bytes] {
    QByteArray out;
    // An exception must not leave the pool's task. A failure becomes an empty result instead, and
    // the promise still finishes, so the waiting coroutine resumes and tests for empty bytes.
    try {
      out = asJpeg(bytes);
    } catch (const std::exception&) {
    }
    promise->addResult(out);
    promise->finish();
  });
  return future;
}

QString iconPath(const char* name) { return QStringLiteral(":/assets/svg/") + QLatin1String(name); }
}  // namespace

void ImagePreview::setFileShareForTests(FileShare share) { fileShareHook() = std::move(share); }

ImagePreview::ImagePreview(QString imageUrl, QByteArray imageBytes, QWidget* parent)
    : QWidget(parent), imageUrl_(std::move(imageUrl)), bytes_(std::move(imageBytes)) {
  setObjectName(QStringLiteral("imagePreview"));
  setAttribute(Qt::WA_StyledBackground);
  zoom_ = new widgets::ZoomableImage(this);
  zoom_->setScaleBounds(1.0, 3.0);

  bar_ = new QWidget(this);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(4);
  const auto button = [this](const char* icon, const QString& tip) {
    auto* b = new widgets::SvgIconButton(iconPath(icon), bar_);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIconPixelSize(QSize(22, 22));
    b->setFixedButtonSize(QSize(40, 40));
    b->setCornerRadius(-1);
    b->setCursor(Qt::PointingHandCursor);
    return b;
  };
  close_ = button("backIcon.svg", QStringLiteral("Back"));
  download_ = button("download.svg", QStringLiteral("Download"));
  share_ = button("share.svg", QStringLiteral("Share"));
  row->addWidget(close_);
  row->addStretch(1);
  row->addWidget(download_);
  row->addWidget(share_);
  connect(close_, &QAbstractButton::clicked, this, &ImagePreview::close);
  connect(download_, &QAbstractButton::clicked, this, [this] { reactive::spawn(_downloadImage(), "download image"); });
  connect(share_, &QAbstractButton::clicked, this, [this] { reactive::spawn(_shareImage(), "share image"); });

  auto* spinner = new widgets::GradientSpinner(this);
  spinner->setFixedSize(40, 40);
  spinner_ = spinner;
  broken_ = new QLabel(this);
  broken_->setFixedSize(48, 48);
  broken_->hide();
  followTheme(this, [this] { _applyTheme(); });
  _applyTheme();
  // Comes last because the load's callback uses the spinner, the broken-picture label and the zoom
  // view.
  _load();
}

ImagePreview* ImagePreview::open(QWidget* context, const QString& imageUrl, const QByteArray& imageBytes) {
  auto* preview = new ImagePreview(imageBytes.isEmpty() ? imageUrl : QString(), imageBytes);
  // Without a window push() has already deleted the preview, so the pointer must not be handed
  // out.
  return FullWindowPage::push(context, preview) ? preview : nullptr;
}

void ImagePreview::close() {
  // A pushed page closes through its holder, which also gives the focus back; a preview placed in
  // some other way just deletes itself.
  if (FullWindowPage* page = FullWindowPage::of(this))
    page->close();
  else
    deleteLater();
}

void ImagePreview::_applyTheme() {
  const QColor background = appTheme().previewBackground;
  const QColor ink = appTheme().previewInk;
  // The selector matches the object name set in the constructor and keeps the background off the
  // child widgets.
  setStyleSheet(QStringLiteral("#imagePreview { background: %1; }").arg(background.name()));
  for (auto* b : {close_, download_, share_}) b->setIconColor(ink);
  broken_->setPixmap(widgets::renderSvg(iconPath("broken_image.svg"), QSize(48, 48), ink, devicePixelRatioF()));
}

void ImagePreview::resizeEvent(QResizeEvent*) {
  zoom_->setGeometry(rect());
  bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
  // The picture fills the whole page, bar area included, so the bar has to be raised to stay
  // visible and clickable.
  bar_->raise();
  _placeStatus();
}

void ImagePreview::_placeStatus() {
  // No layout manages these two, so they are centred by hand: on a page 800 wide the 40-wide
  // spinner starts at x = 380.
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
  broken_->move((width() - broken_->width()) / 2, (height() - broken_->height()) / 2);
  spinner_->raise();
  broken_->raise();
}

void ImagePreview::_load() {
  // A null image is the sign of failure. The state is set before the signal goes out, so a slot
  // that reads state() sees the new value.
  const auto show = [this](const QImage& image) {
    spinner_->hide();
    if (image.isNull()) {
      state_ = State::failed;
      broken_->show();
    } else {
      state_ = State::shown;
      zoom_->setImage(image);
    }
    emit stateChanged(state_);
  };
  const QSize bound(kMaxDecodeSide, kMaxDecodeSide);
  if (!bytes_.isEmpty()) {
    NetworkImageCache::instance().decodeAsync(bytes_, bound, NetworkImageCache::Fit::contain, this, show);
    return;
  }
  NetworkImageCache::instance().load(QUrl(imageUrl_.trimmed()), bound, this, show, NetworkImageCache::Fit::contain);
}

QCoro::Task<QByteArray> ImagePreview::_imageBytes() {
  if (!bytes_.isEmpty()) {
    QByteArray copy = bytes_;  // the task's co_return moves from what it is given
    co_return copy;
  }
  try {
    co_return co_await NetworkImageCache::instance().bytesOf(QUrl(imageUrl_.trimmed()));
  } catch (const std::exception& e) {
    // Logged here and thrown on, so that the calling action can show its own toast.
    logD(QStringLiteral("Error fetching image ") + QString::fromUtf8(e.what()));
    throw;
  }
}

QString ImagePreview::downloadName(const QDateTime& clicked) {
  // Qt's "hh" is the 24-hour clock without an AM/PM marker, so the hour is put in by hand.
  const QTime t = clicked.time();
  // Hours 0 and 12 both become 12, and the rest wrap: 00:05:09 ends the name in 120509 and
  // 15:05:09 in 030509.
  const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
  return EnvConfig::appName() + u'_' + QLocale::c().toString(clicked.date(), QStringLiteral("MMddyyyy")) + u'_' +
         QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) + QLocale::c().toString(t, QStringLiteral("mmss"));
}

QCoro::Task<> ImagePreview::_downloadImage() {
  // The flag is tested and set before the first co_await, so a second click during a running
  // download does nothing.
  if (downloading.value()) co_return;
  downloading.set(true);
  QPointer<ImagePreview> self(this);
  // Taken before the waits, so the name carries the time of the click and not that of the finished
  // fetch.
  const QString name = downloadName(QDateTime::currentDateTime());
  try {
    const QByteArray bytes = co_await _imageBytes();
    const QByteArray jpeg = co_await jpegOffThread(bytes);
    // Joins the failure path of a failed fetch: both end in the catch below with the same toast.
    if (jpeg.isEmpty()) throw std::runtime_error("The picture could not be read");
    const std::optional<QString> written =
        co_await plugins::FileSaver::instance().saveFile(name, QStringLiteral("jpg"), plugins::FileKind::image, jpeg);
    // Only a file that was written is reported; a cancelled dialog says nothing.
    if (written) MyToast::myShowToast(QStringLiteral("Image saved"));
  } catch (const std::exception& e) {
    qDebug().noquote() << "Download image failed:" << e.what();
    MyToast::myShowToast(QStringLiteral("Failed to download image"));
  }
  // The page may have been closed during a wait, and its members with it. Caught failures also get
  // here, so the button works again after an error.
  if (self) downloading.set(false);
}

QCoro::Task<> ImagePreview::_shareImage() {
  if (sharing.value()) co_return;
  sharing.set(true);
  QPointer<ImagePreview> self(this);
  try {
    const QByteArray bytes = co_await _imageBytes();
    const QByteArray jpeg = co_await jpegOffThread(bytes);
    if (jpeg.isEmpty()) throw std::runtime_error("The picture could not be read");
    const QString path = QDir::tempPath() + QStringLiteral("/shared_image.jpg");
    // The file has to exist before the hand-over, since the receiver gets a path and not the
    // bytes.
    plugins::writeFile(path, jpeg);
    if (fileShareHook()) {
      fileShareHook()(path);
    } else {
      ShareService* service =
          reactive::Deps::isRegistered<ShareService>() ? reactive::Deps::find<ShareService>() : nullptr;
      // Lives in the coroutine's frame, so it stays valid while shareFile() is awaited; used when
      // no service is registered.
      ShareService fallback;
      co_await (service ? service : &fallback)->shareFile(path);
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << "Share image failed:" << e.what();
    MyToast::myShowToast(QStringLiteral("Failed to share image"));
  }
  if (self) sharing.set(false);
}
