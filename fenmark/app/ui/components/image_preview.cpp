/*
 * Shows one picture from an address on a page of its own and lets the user save or share it. The
 * constructor builds the widgets, colours them and starts loading at once; the load then ends in
 * either the shown or the failed state, announced by stateChanged. Saving and sharing are
 * coroutines that fetch the picture's bytes by address, independently of the decoded picture on
 * screen. Each has a reactive flag that is set while it runs and turns away a second start.
 */
#include "fenmark/app/ui/components/image_preview.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QKeyEvent>
#include <QUrl>

#include "app/data/services/share_service.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/common_toast.h"
#include "fenmark/app/fenmark_module.h"
#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"
#include "platform/plugins/file_saver/file_saver.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/gradient_spinner.h"
#include "platform/widgets/svg_icon.h"
#include "platform/widgets/svg_icon_button.h"
#include "platform/widgets/zoomable_image.h"

namespace fenmark {
namespace {
constexpr int kSuccessToast = 1, kPlainToast = 4;
constexpr int kMaxDecodeSide = 4096;
QString hostIcon(const char* name) { return QStringLiteral(":/assets/svg/") + QLatin1String(name); }
}  // namespace

ImagePreview::ImagePreview(QString imageUrl, QWidget* parent) : QWidget(parent), url_(std::move(imageUrl)) {
  setObjectName(QStringLiteral("designImagePreview"));
  // A QWidget subclass paints its style sheet background only with this attribute, and the page
  // colour is set through a style sheet.
  setAttribute(Qt::WA_StyledBackground);
  zoom_ = new widgets::ZoomableImage(this);
  // From the scale that fits the page up to three times the scale that covers it.
  zoom_->setScaleBounds(1.0, 3.0);
  setFocusPolicy(Qt::StrongFocus);  // so that Escape reaches it (keyPressEvent)

  bar_ = new QWidget(this);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  const auto button = [this](const QString& icon, const QString& tip, int side) {
    auto* b = new widgets::SvgIconButton(icon, bar_);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIconPixelSize(QSize(22, 22));
    b->setFixedButtonSize(QSize(side, side));
    b->setCornerRadius(-1);
    b->setCursor(Qt::PointingHandCursor);
    return b;
  };
  back_ = button(hostIcon("backIcon.svg"), QStringLiteral("Back"), 40);
  save_ = button(packageResource(QStringLiteral("assets/images/download.svg")), QStringLiteral("Save"), 48);
  share_ = button(hostIcon("share.svg"), QStringLiteral("Share"), 48);
  row->addWidget(back_);
  row->addStretch(1);
  row->addWidget(save_);
  row->addWidget(share_);
  connect(back_, &QAbstractButton::clicked, this, &ImagePreview::goBack);
  connect(save_, &QAbstractButton::clicked, this, [this] { reactive::spawn(save(), "fenmark save image"); });
  connect(share_, &QAbstractButton::clicked, this, [this] { reactive::spawn(share(), "fenmark share image"); });

  auto* spinner = new widgets::GradientSpinner(this);
  spinner->setFixedSize(40, 40);
  spinner_ = spinner;
  broken_ = new QLabel(this);
  broken_->setObjectName(QStringLiteral("designBrokenImage"));
  broken_->setFixedSize(48, 48);
  broken_->hide();
  followTheme(this, [this] { _applyTheme(); });
  _applyTheme();
  _load();
}

// Looks for the navigator before creating anything, so without one no preview is left over.
ImagePreview* ImagePreview::open(const QString& imageUrl) {
  reactive::Navigator* root = reactive::Navigator::root();
  if (!root) return nullptr;
  auto* preview = new ImagePreview(imageUrl);
  root->pushPage(QLatin1String(kPageName), preview);
  return preview;
}

void ImagePreview::goBack() {
  // Pops only while this preview is the current page. A second Escape or click once it has been
  // left would otherwise pop the page beneath it.
  if (reactive::Navigator* root = reactive::Navigator::root(); root && root->currentWidget() == this) root->back();
}

void ImagePreview::_applyTheme() {
  const AppTheme& t = appTheme();
  // The selector names this object, so the background does not spread to the child widgets.
  setStyleSheet(QStringLiteral("#designImagePreview { background: %1; }").arg(t.designPage.name()));
  back_->setBackground(t.iconButtonBackground);
  back_->setIconColor(t.designText);
  for (auto* b : {save_, share_}) {
    b->setBackground(t.designAccent);
    b->setIconColor(t.designOnAccent);
  }
  // The colour becomes part of the rendered pixmap, so a theme change needs a new rendering. The
  // device pixel ratio keeps the icon sharp on dense screens.
  broken_->setPixmap(
      widgets::renderSvg(hostIcon("broken_image.svg"), QSize(48, 48), t.designText, devicePixelRatioF()));
}

void ImagePreview::keyPressEvent(QKeyEvent* event) {
  // Escape leaves the preview, as it closes a dialog.
  if (event->key() == Qt::Key_Escape) {
    goBack();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ImagePreview::resizeEvent(QResizeEvent*) {
  zoom_->setGeometry(rect());
  bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
  // The zoomable picture fills the whole page, so the bar, the spinner and the broken picture icon
  // have to be stacked above it.
  bar_->raise();
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
  broken_->move((width() - broken_->width()) / 2, (height() - broken_->height()) / 2);
  spinner_->raise();
  broken_->raise();
}

void ImagePreview::_load() {
  NetworkImageCache::instance().load(
      QUrl(url_.trimmed()), QSize(kMaxDecodeSide, kMaxDecodeSide), this,
      [this](const QImage& image) {
        spinner_->hide();
        // A null picture means the load failed. The spinner goes in both cases, and state_ is set
        // before the signal so that a listener calling state() reads the new value.
        if (image.isNull()) {
          state_ = State::failed;
          broken_->show();
        } else {
          state_ = State::shown;
          zoom_->setImage(image);
        }
        emit stateChanged(state_);
      },
      NetworkImageCache::Fit::contain);
}

QCoro::Task<> ImagePreview::save() {
  if (downloading()) co_return;
  downloading.set(true);
  // The page can be closed while the coroutine is suspended. After the first co_await the code
  // therefore works on the local copies of name and address, and touches the object again only if
  // this pointer is still set.
  QPointer<ImagePreview> self(this);
  // The name is made before the download, so it carries the time of the click and not that of the
  // download's end.
  const QString name = DashboardController::saveName(QDateTime::currentDateTime());
  const QString url = url_;
  try {
    const QByteArray bytes = co_await designImageBytes(url);
    const std::optional<QString> written =
        co_await plugins::FileSaver::instance().saveFile(name, QStringLiteral("jpg"), plugins::FileKind::image, bytes);
    // A cancelled dialog says nothing.
    if (written && !written->isEmpty()) MyToast::myShowToast(QStringLiteral("Image saved"), kSuccessToast);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Save image failed:" << e.what();
    MyToast::myShowToast(QStringLiteral("Failed to download image"), kPlainToast);
  }
  // Reached after success, a cancelled dialog and a caught failure alike, so that the button works
  // again in each case.
  if (self) downloading.set(false);
}

QCoro::Task<> ImagePreview::share() {
  if (sharing()) co_return;
  sharing.set(true);
  // As in save(), the preview may be gone when the coroutine resumes, so members are left alone
  // after the first wait unless this is still set.
  QPointer<ImagePreview> self(this);
  const QString url = url_;
  try {
    const QByteArray bytes = co_await designImageBytes(url);
    const QString path = QDir::tempPath() + QStringLiteral("/shared_image.jpg");
    plugins::writeFile(path, bytes);
    ShareService* service = reactive::Deps::tryFind<ShareService>();
    // Declared outside the call so that it lives in the coroutine's frame until shareFile has
    // finished. It is used only when no service is registered.
    ShareService fallback;
    co_await (service ? service : &fallback)->shareFile(path);
  } catch (const std::exception& e) {
    qDebug().noquote() << e.what();
    MyToast::myShowToast(QStringLiteral("Failed to share image"), kPlainToast);
  }
  if (self) sharing.set(false);
}

}  // namespace fenmark
