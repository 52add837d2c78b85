// The design request: the room photo with its type and theme, answered by the redesigned image's
// address and the matching products.
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "fenmark/app/modules/dashboard/models/image_design_model.h"

namespace fenmark {

class DashboardApiRepo {
 public:
  // The reply when the design succeeded; otherwise nothing, after a toast that says why. Never throws.
  static QCoro::Task<std::optional<ImageDesignModel>> generateImage(QString photoPath, QString roomType,
                                                                    std::optional<QString> theme);

  static constexpr const char* kInvalidImageReply = "Some error occured";
  static constexpr const char* kInvalidImageMessage =
      "Uploaded image is invalid or room type selected does not match the uploaded image type. Please try again "
      "with valid room image.";
  static constexpr const char* kFailedMessage = "Image generation failed! Please try again.";
};

}  // namespace fenmark
