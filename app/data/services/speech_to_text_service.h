// Turning the user's speech into text: the one recogniser of the process, shared by the prompt
// field's dictation and the voice mode. Only final results reach the caller. Nothing here throws:
// failures are logged and leave `listening` false.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/reactive/rx.h"

namespace speech {
class SpeechRecognizer;
}

class SpeechToTextService : public QObject {
  Q_OBJECT
 public:
  using RecognizerFactory = std::function<speech::SpeechRecognizer*(QObject* parent)>;
  // `makeRecognizer` empty: pocketsphinx on the microphone (or on the WAV file of the settings).
  explicit SpeechToTextService(RecognizerFactory makeRecognizer = {}, QObject* parent = nullptr);

  reactive::Rx<bool> listening{false};
  bool initialised() const { return initialised_; }
  speech::SpeechRecognizer* recognizer() const { return recognizer_; }

  QCoro::Task<> init();
  QCoro::Task<bool> hasPermission();
  // The recogniser's own listening state.
  bool isListening() const;
  // Listens for at most `listenForMs`, ending earlier after `pauseForMs` of silence; the final
  // words go to `onResult`.
  QCoro::Task<> listen(int listenForMs, std::function<void(const QString&)> onResult,
                       std::optional<int> pauseForMs = std::nullopt);
  QCoro::Task<> stop();
  // Stops and cancels; the next use sets the recogniser up again.
  QCoro::Task<> dispose();

 private:
  // The listening itself; `listen` has stored the callback first (a callable handed to a
  // coroutine as a temporary is destroyed twice by g++ 12).
  QCoro::Task<> _listen(int listenForMs, std::optional<int> pauseForMs);

  speech::SpeechRecognizer* recognizer_ = nullptr;
  bool initialised_ = false;
  std::function<void(const QString&)> onResult_;
};
