// The speech module's speech output: Qt TextToSpeech with an engine chosen by name.
#pragma once

#include <QString>

#include "platform/speech/text_to_speech_engine.h"

class QTextToSpeech;

namespace speech {

// Qt TextToSpeech with the engine of that name ("" for Qt's default). The engine and its voices
// are loaded at the first call that needs them, not when this is made.
class QtTextToSpeechEngine : public TextToSpeechEngine {
  Q_OBJECT
 public:
  explicit QtTextToSpeechEngine(const QString& engineName, QObject* parent = nullptr);
  void setLanguage(const QString& bcp47) override;
  void setPitch(double pitch) override;
  void setSpeechRate(double rate) override;
  QList<QVariantMap> voices() const override;
  void setVoice(const QVariantMap& voice) override;
  void speak(const QString& text) override;
  void stop() override;
  // Whether the engine was loaded (tests of what start-up does).
  bool loaded() const { return tts_ != nullptr; }

 private:
  QTextToSpeech* engine() const;
  QString engineName_;
  mutable QTextToSpeech* tts_ = nullptr;
  bool speaking_ = false;
};

}  // namespace speech
