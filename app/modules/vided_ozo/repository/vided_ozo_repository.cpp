/*
 * Posts the questionnaire's answers and turns the reply into a model or an exception. The parser
 * passed to the client does the checking, so a malformed or refused reply surfaces as a throw.
 */
#include "app/modules/vided_ozo/repository/vided_ozo_repository.h"

#include <stdexcept>

#include "app/data/remote/api_service/api_client.h"

QCoro::Task<std::optional<StyleResponseModel>> VidedOzoRepositoryImpl::redesignStyle(StyleRequestModel request) {
  ApiClient& client = ApiClient::instance();
  const ApiBody body(request.gender == QLatin1String("men") ? request.toMenJson() : request.toWomenJson());
  const HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
  const std::function<StyleResponseModel(const QJsonValue&)> parser = [](const QJsonValue& v) {
    if (!v.isObject()) throw std::runtime_error("style reply: not a JSON object");
    // A refusal carries no look: it is told, not shown as an empty result.
    if (v.toObject().value(QLatin1String("success")) == QJsonValue(false))
      throw StyleRequestRefused(v.toObject().value(QLatin1String("message")).toString());
    // Reached also when `success` is absent or is not a boolean, since neither equals
    // QJsonValue(false).
    return StyleResponseModel::fromJson(v.toObject());
  };
  std::optional<StyleResponseModel> reply =
      co_await client.post<StyleResponseModel>(QStringLiteral("app/redesignStyle"), body, parser, headers);
  co_return reply;
}
