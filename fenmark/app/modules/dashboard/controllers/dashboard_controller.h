// The design dashboard's state and logic: the room photo (permission, picking, checks), the
// room type and theme, the design request, starting over, and saving the result.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/utils/latest_request.h"
#include "fenmark/app/modules/dashboard/models/image_design_model.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"
#include "platform/widgets/particle_reveal.h"

namespace fenmark {

struct RoomTheme {
  QString name;
  QString image;  // an asset of the module's package
  bool operator==(const RoomTheme&) const = default;
};

class DashboardController : public reactive::Controller {
  Q_OBJECT
 public:
  DashboardController();
  ~DashboardController() override;

  const QStringList roomTypes;
  const QList<RoomTheme> roomThemes;
  reactive::Rx<QString> selectedRoomType;
  reactive::Rx<QString> selectedRoomTheme;
  reactive::Rx<QString> pickedImage;  // the accepted photo's path; empty: none
  reactive::Rx<bool> isUploading{false};
  reactive::Rx<bool> isResultShown{false};
  reactive::Rx<bool> isGenerating{false};
  reactive::Rx<QString> generatedImageUrl;
  reactive::Rx<ImageDesignModel> designResult;
  // The cover of the result picture; replaced by onReDesign, so that the next result is covered again.
  reactive::Rx<widgets::SpoilerController*> spoilerController{nullptr};

  bool isTypeSelected() const { return !selectedRoomType().trimmed().isEmpty(); }
  bool isThemeSelected() const { return !selectedRoomTheme().trimmed().isEmpty(); }
  bool isImageSelected() const { return !pickedImage().isEmpty(); }

  void onInit() override;
  QCoro::Task<> uploadImage();
  QCoro::Task<> generateImage();
  void onReDesign();
  QCoro::Task<> downloadImage();
  // The screen reports that the result picture has loaded: the generating state ends 0.2 s later.
  void onImageLoaded(bool loaded);

  // The suggested name of a saved result: "Fenmark_" and the time as MMddyyyy_hhmmss, the hour on
  // the 12-hour clock without a marker.
  static QString saveName(const QDateTime& at);
  static constexpr qint64 kMaxPhotoBytes = 5LL * 1024 * 1024;
  static widgets::ParticleRevealSettings revealSettings();

 private:
  void _newSpoiler();
  std::unique_ptr<widgets::SpoilerController> spoiler_;
  bool downloading_ = false;  // a save is under way
  // Only the design asked last shows: a re-design drops the one on its way, and the answer to an
  // earlier request that arrives after a later one was asked belongs to nothing on screen.
  LatestRequest designs_;
};

// The bytes of the picture at `url` from the picture cache (fetched when it does not hold them);
// a failure is recorded in the debug output as "Error fetching image" and thrown again.
QCoro::Task<QByteArray> designImageBytes(QString url);

}  // namespace fenmark
