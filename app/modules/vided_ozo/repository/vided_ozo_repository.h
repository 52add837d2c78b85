// The style request: the answers go to "app/redesignStyle" as one multipart form.
#pragma once

#include <QCoroTask>
#include <optional>

#include "app/modules/vided_ozo/models/style_models.h"

#include <stdexcept>

// The backend refused the request: a reply in the envelope with `success` false.
class StyleRequestRefused : public std::runtime_error {
 public:
  explicit StyleRequestRefused(const QString& message) : std::runtime_error(message.toStdString()), message(message) {}
  QString message;
};

class VidedOzoRepository {
 public:
  virtual ~VidedOzoRepository() = default;
  virtual QCoro::Task<std::optional<StyleResponseModel>> redesignStyle(StyleRequestModel request) = 0;
};

class VidedOzoRepositoryImpl : public VidedOzoRepository {
 public:
  // The men's form when the gender is "men", else the women's; nothing for an empty reply.
  // Throws on a failed send or a reply that does not read as a StyleResponseModel, and
  // StyleRequestRefused for a refusal (`success` false).
  QCoro::Task<std::optional<StyleResponseModel>> redesignStyle(StyleRequestModel request) override;
};
