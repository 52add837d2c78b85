/*
 * Joins two optional speech services with one backend request. The services are looked up once, in
 * the constructor, and stay null when not registered, so each use checks them first. A request
 * ends either in an object or in nothing, and its failures are logged or shown as a toast here, so
 * a caller need not tell the user again.
 */
#include "app/modules/voice_mode/controllers/voice_mode_controller.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

VoiceModeController::VoiceModeController(QObject* parent) : reactive::Controller(parent) {
  using reactive::Deps;
  if (Deps::isRegistered<SpeechToTextService>()) stt_ = Deps::find<SpeechToTextService>();
  if (Deps::isRegistered<TextToSpeechService>()) tts_ = Deps::find<TextToSpeechService>();
}

// `onInit` cannot wait for a coroutine, so the start of the speech output runs on its own.
void VoiceModeController::onInit() { reactive::spawn(initServices(), "VoiceModeController.initServices"); }

QCoro::Task<> VoiceModeController::initServices() {
  if (tts_) co_await tts_->init();
}

QCoro::Task<std::optional<QJsonObject>> VoiceModeController::callGetVoicePromptApi(QString prompt) {
  try {
    ApiClient& client = ApiClient::instance();
    FormMap fields{{QStringLiteral("prompt"), prompt}};
    HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
    // This path begins with a slash and is put after the base address as it stands.
    // Named, not a temporary: g++ 12 destroys a temporary handed to a coroutine twice.
    auto send = [&client, fields, headers] {
      // The lambda holds its own copies of fields and headers, so it can be called more than once
      // with the same content.
      return client.post(QStringLiteral("/app/get-prompt-response"), ApiBody(fields), headers);
    };
    const QJsonValue reply = co_await withTokenRenewal(send);
    if (reply.isNull() || reply.isUndefined() || (reply.isString() && reply.toString().isEmpty())) {
      MyToast::myShowToast(QStringLiteral("Something went wrong"));
      co_return std::nullopt;
    }
    // A reply that is not an object becomes an empty one here, so it fails both checks below and
    // its text is logged instead.
    const QJsonObject object = reply.toObject();
    // Either sign of success is enough: `success` equal to true, or `status` equal to "success".
    if (object.value(QStringLiteral("success")) == QJsonValue(true) ||
        object.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("success")))
      co_return object;
    logE(reply.isObject() ? QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) : reply.toString());
    // A missing or non-text message reads as empty and gives way to the general wording.
    const QString message = object.value(QStringLiteral("message")).toString();
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Something went wrong") : message);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Exception in callGetPromptResponseApi: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Can't load this voice note"));
  }
  co_return std::nullopt;
}

QCoro::Task<> VoiceModeController::disposeServices() {
  if (stt_) co_await stt_->dispose();
  if (tts_) co_await tts_->dispose();
}
