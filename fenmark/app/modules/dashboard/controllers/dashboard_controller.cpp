/*
 * Runs the dashboard's flow: picking a room photo, asking for a design, showing it under a cover
 * and saving it. Each step writes reactive fields that the screen observes, and the boolean ones
 * also keep a second tap from starting the same work twice. The long steps are coroutines that may
 * resume after the controller is gone or the user has started over, so they check for that before
 * touching its state. onReDesign is the common way back to an empty dashboard, used for starting
 * over, for sign-out and for a failed design.
 */
#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/services/image_file_check.h"
#include "app/data/services/image_picker_service.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/utils/common_toast.h"
#include "fenmark/app/modules/dashboard/repository/dashboard_api_repo.h"
#include "fenmark/app/utils/logger.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/plugins/file_saver/file_saver.h"
#include "platform/plugins/photos_permission/photos_permission.h"

namespace fenmark {
namespace {
constexpr int kSuccessToast = 1, kErrorToast = 2, kInfoToast = 3, kPlainToast = 4;
}  // namespace

DashboardController::DashboardController()
    : roomTypes{QStringLiteral("Living Room"), QStringLiteral("Dining Room"),   QStringLiteral("Bedroom"),
                QStringLiteral("Bathroom"),    QStringLiteral("Office"),        QStringLiteral("Kitchen"),
                QStringLiteral("Basement"),    QStringLiteral("Outdoor Patio"), QStringLiteral("Gaming Room")},
      roomThemes{{QStringLiteral("Modern"), QStringLiteral("assets/images/modern.png")},
                 {QStringLiteral("Summer"), QStringLiteral("assets/images/summer.png")},
                 {QStringLiteral("Professional"), QStringLiteral("assets/images/professional.png")},
                 {QStringLiteral("Tropical"), QStringLiteral("assets/images/tropical.png")},
                 {QStringLiteral("Coastal"), QStringLiteral("assets/images/coastal.png")},
                 {QStringLiteral("Vintage"), QStringLiteral("assets/images/vintage.png")},
                 {QStringLiteral("Industrial"), QStringLiteral("assets/images/industrial.png")},
                 {QStringLiteral("Neoclassic"), QStringLiteral("assets/images/neoclassic.png")},
                 {QStringLiteral("Tribal"), QStringLiteral("assets/images/tribal.png")}} {}

DashboardController::~DashboardController() = default;

widgets::ParticleRevealSettings DashboardController::revealSettings() {
  widgets::ParticleRevealSettings s;
  s.density = 0.1;
  s.speed = 0.2;
  s.color = appTheme().designParticle;
  s.maxParticleSize = 1;
  s.fadeAnimation = true;
  s.fadeRadius = 10;
  s.enabledAtStart = true;
  s.revealOnTouch = false;
  s.maxWaves = 0;
  s.blurSigma = 10;
  return s;
}

void DashboardController::onInit() {
  reactive::Controller::onInit();
  // The cover pointer starts as null, so the first cover is made here.
  _newSpoiler();
  // The dashboard outlives its page (a design keeps going while the user is elsewhere), not the
  // session: whoever signs in next starts with an empty one.
  ::UserProvider::loggedInRx().listen(this, [this](const bool& signedIn) {
    // Only a sign-out clears the dashboard; a sign-in changes nothing.
    if (!signedIn) onReDesign();
  });
}

void DashboardController::_newSpoiler() {
  auto next = std::make_unique<widgets::SpoilerController>(revealSettings());
  // Published while spoiler_ still owns the old cover, so listeners never receive a pointer to a
  // deleted one.
  spoilerController.set(next.get());
  // The old cover goes only after its views have moved to the new one.
  if (spoiler_) spoiler_.release()->deleteLater();
  // spoiler_ is empty by now, because release() gave the old cover to deleteLater; this assignment
  // destroys nothing.
  spoiler_ = std::move(next);
}

// Goes from permission to file choice, size check and decoding check, and sets pickedImage only
// when all of them pass.
QCoro::Task<> DashboardController::uploadImage() {
  // One picker per tap: a second tap while a photo is being picked does nothing.
  if (isUploading()) co_return;
  // Becomes null if the controller is destroyed during a wait; members may be touched after a
  // co_await only once it has been checked.
  QPointer<DashboardController> self(this);
  // The earlier photo is dropped at the start, so a cancelled or refused pick leaves none
  // selected.
  pickedImage.set(QString());
  isUploading.set(true);
  try {
    auto& permission = plugins::PhotosPermission::instance();
    plugins::PermissionStatus status = co_await permission.status();
    if (status == plugins::PermissionStatus::denied) status = co_await permission.request();
    // The system no longer asks in this state, so the settings are opened instead. The pick does
    // not resume afterwards: the user has to tap again.
    if (status == plugins::PermissionStatus::permanentlyDenied) {
      co_await permission.openAppSettings();
      status = plugins::PermissionStatus::denied;
    }
    if (self && status == plugins::PermissionStatus::granted) {
      const QString title = QStringLiteral("Upload a photo of your room");
      const QStringList filters = ImagePickerService::imageNameFilters();
      const std::optional<QString> picked = co_await plugins::FilePicker::instance().pickFile(title, filters);
      if (self && picked && !picked->isEmpty()) {
        const QFileInfo info(*picked);
        // The size is compared in units of 1,048,576 bytes: a file of 5,242,880 bytes gives
        // exactly 5 and passes, one byte more is refused.
        if (double(info.size()) / 1048576.0 > 5) {
          MyToast::myShowToast(QStringLiteral("Image must be 5MB or less"), kInfoToast);
        } else {
          const bool decodes = co_await decodesAsImage(*picked);
          if (!self) co_return;
          if (!decodes)
            MyToast::myShowToast(QStringLiteral("Could not decode image"), kErrorToast);
          else
            pickedImage.set(*picked);
        }
      }
    }
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in uploadImage: ") + QString::fromUtf8(e.what()) + QStringLiteral("\n"));
    MyToast::myShowToast(QStringLiteral("Something went wrong while uploading image"), kErrorToast);
  }
  // Reached after success, cancellation and a caught error alike; otherwise the guard at the top
  // would block every later upload.
  if (self) isUploading.set(false);
}

// Needs a photo and a room type; the theme is optional. The ticket taken before the request tells,
// once the answer comes, whether it is still wanted.
QCoro::Task<> DashboardController::generateImage() {
  // One design per tap: a request on its way (a second click of a double click) asks for none more.
  if (isGenerating()) co_return;
  if (!isImageSelected()) {
    MyToast::myShowToast(QStringLiteral("Please choose an image to continue."), kInfoToast);
    co_return;
  }
  if (!isTypeSelected()) {
    MyToast::myShowToast(QStringLiteral("Room type must be selected."), kInfoToast);
    co_return;
  }
  const LatestRequest::Ticket ticket = designs_.start();
  isResultShown.set(true);
  isGenerating.set(true);
  // The inputs are copied before the wait, so later changes to the selection do not reach this
  // request. The names go out in lower case: "Living Room" is sent as "living room".
  const QString photo = pickedImage();
  const QString type = selectedRoomType().toLower();
  const std::optional<QString> theme =
      isThemeSelected() ? std::optional<QString>(selectedRoomTheme().toLower()) : std::nullopt;
  const std::optional<ImageDesignModel> model = co_await DashboardApiRepo::generateImage(photo, type, theme);
  // The page went, a re-design was pressed meanwhile or a later design was asked: this answer
  // belongs to nothing on screen.
  if (!ticket.current()) co_return;
  // A failed request clears the photo and the choices too, not just the result.
  if (!model) {
    onReDesign();
    co_return;
  }
  // isGenerating stays true here, because the answer holds just the picture's address.
  // onImageLoaded ends that state once the screen reports the picture.
  designResult.set(*model);
  generatedImageUrl.set(model->image.value_or(QString()));
}

void DashboardController::onReDesign() {
  // Comes first, so that a design still on its way finds its ticket outdated and can't write into
  // the emptied dashboard.
  designs_.supersede();
  selectedRoomType.set(QString());
  selectedRoomTheme.set(QString());
  generatedImageUrl.set(QString());
  pickedImage.set(QString());
  isGenerating.set(false);
  isResultShown.set(false);
  isUploading.set(false);
  designResult.set(ImageDesignModel{});
  _newSpoiler();
}

void DashboardController::onImageLoaded(bool loaded) {
  if (!loaded) {
    // The picture can't be shown: the generating state ends, so that the user can start over.
    if (!isGenerating()) return;
    isGenerating.set(false);
    MyToast::myShowToast(QStringLiteral("The redesigned image could not be loaded"), kErrorToast);
    return;
  }
  const QString url = generatedImageUrl();
  // The address is compared again when the timer fires: if the user started over within the 0.2 s,
  // this late call must not end the newer design's waiting state. With this as context, the timer
  // is dropped if the controller is destroyed.
  QTimer::singleShot(200, this, [this, url] {
    if (generatedImageUrl() == url) isGenerating.set(false);
  });
}

QString DashboardController::saveName(const QDateTime& at) {
  // Qt's "hh" is the 24-hour clock without a marker, so the hour is put in by hand.
  const QTime t = at.time();
  // Hours 0 and 12 both become 12, and 15 becomes 3. So 9 March 2024 at 15:04:05 gives
  // "Fenmark_03092024_030405". The C locale keeps the digits the same whatever the user's
  // language.
  const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
  return QStringLiteral("Fenmark_") + QLocale::c().toString(at.date(), QStringLiteral("MMddyyyy")) + u'_' +
         QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) + QLocale::c().toString(t, QStringLiteral("mmss"));
}

// The address is taken by value because a reference could dangle while the coroutine waits.
QCoro::Task<QByteArray> designImageBytes(QString url) {
  try {
    co_return co_await NetworkImageCache::instance().bytesOf(QUrl(url.trimmed()));
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error fetching image" << e.what();
    throw;
  }
}

QCoro::Task<> DashboardController::downloadImage() {
  // One save dialog per tap.
  if (downloading_) co_return;
  QPointer<DashboardController> self(this);
  downloading_ = true;
  // Name and address are fixed before the first wait, so starting over during the fetch does not
  // change what is saved or its name.
  const QString name = saveName(QDateTime::currentDateTime());
  const QString url = generatedImageUrl();
  try {
    const QByteArray bytes = co_await designImageBytes(url);
    const std::optional<QString> written =
        co_await plugins::FileSaver::instance().saveFile(name, QStringLiteral("jpg"), plugins::FileKind::image, bytes);
    // A cancelled dialog is the user's choice, not a failure: nothing to say.
    if (written && !written->isEmpty()) MyToast::myShowToast(QStringLiteral("Image saved"), kSuccessToast);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Failed to download image: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Failed to download image"), kPlainToast);
  }
  if (self) downloading_ = false;
}

}  // namespace fenmark
