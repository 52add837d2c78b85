// Reading text aloud: the one speech output of the process, shared by the chat and the voice mode.
// `speak` completes once the utterance has ended (or was stopped); a new utterance stops the
// running one first, whoever started it. Nothing here throws: failures are logged and leave
// `speaking` false.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/reactive/rx.h"

namespace speech {
class TextToSpeechEngine;
}

class TextToSpeechService : public QObject {
  Q_OBJECT
 public:
  using EngineFactory = std::function<speech::TextToSpeechEngine*(QObject* parent)>;
  // `makeEngine` empty: Qt TextToSpeech with the engine of the settings ("flite"), from the speech
  // module, which is loaded at the first utterance.
  explicit TextToSpeechService(EngineFactory makeEngine = {}, QObject* parent = nullptr);

  reactive::Rx<bool> speaking{false};
  bool initialised() const { return initialised_; }
  // The last utterance failed (the engine reported an error, could not start it, or it never
  // started: no audio output), as opposed to completing or being stopped.
  bool lastUtteranceFailed() const { return failed_; }
  speech::TextToSpeechEngine* engine() const { return engine_; }

  // Applies the settings once (language "en-US", pitch 1.0, rate 0.5, the first voice).
  QCoro::Task<> init();
  QCoro::Task<> speak(QString text);
  QCoro::Task<> stop();
  // Stops, then waits 300 ms.
  QCoro::Task<> dispose();

  // How long an utterance may take to start before it counts as failed.
  static constexpr int kStartTimeoutMs = 5000;

 signals:
  // The utterance ended: completed, stopped or failed.
  void utteranceEnded();

 private:
  void _ended();

  speech::TextToSpeechEngine* engine_ = nullptr;
  bool initialised_ = false;
  bool open_ = false;  // an utterance was handed to the engine and has not ended
  bool started_ = false;
  bool failed_ = false;
  int utterance_ = 0;
};
