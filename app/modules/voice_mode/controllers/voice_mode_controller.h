// The voice page's controller: it borrows the two long-lived speech services (listening drives
// the microphone button, speaking the stop button) and asks the backend's voice endpoint.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "platform/reactive/controller.h"

class SpeechToTextService;
class TextToSpeechService;

class VoiceModeController : public reactive::Controller {
  Q_OBJECT
 public:
  explicit VoiceModeController(QObject* parent = nullptr);

  const int listenSeconds = 5;
  SpeechToTextService* speechToText() const { return stt_; }
  TextToSpeechService* textToSpeech() const { return tts_; }

  void onInit() override;
  QCoro::Task<> initServices();
  // The reply of the voice endpoint for `prompt`, or nothing after telling the user why.
  QCoro::Task<std::optional<QJsonObject>> callGetVoicePromptApi(QString prompt);
  // Stops and releases recognition and output.
  QCoro::Task<> disposeServices();

 private:
  SpeechToTextService* stt_ = nullptr;
  TextToSpeechService* tts_ = nullptr;
};
