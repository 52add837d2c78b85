#include "platform/speech/text_to_speech_engine.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>
#include <stdexcept>

namespace speech {

QtTextToSpeechEngine::QtTextToSpeechEngine(const QString& engineName, QObject* parent) : TextToSpeechEngine(parent) {
  tts_ = engineName.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(engineName, this);
  connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
    switch (state) {
      case QTextToSpeech::Speaking:
        if (!speaking_) {
          speaking_ = true;
          emit started();
        }
        break;
      case QTextToSpeech::Ready:
        if (speaking_) {
          speaking_ = false;
          emit completed();
        }
        break;
      case QTextToSpeech::Paused:
        break;
      case QTextToSpeech::Error:
        speaking_ = false;
        emit failed(QStringLiteral("the speech engine failed"));
        break;
    }
  });
}

void QtTextToSpeechEngine::setLanguage(const QString& bcp47) {
  if (tts_->state() == QTextToSpeech::Error) throw std::runtime_error("the speech engine is not available");
  tts_->setLocale(QLocale(bcp47));
}

void QtTextToSpeechEngine::setPitch(double pitch) {
  // Qt's pitch runs from -1 to 1 with 0 the voice's own; 1.0 here is the voice's own.
  tts_->setPitch(std::clamp(pitch - 1.0, -1.0, 1.0));
}

void QtTextToSpeechEngine::setSpeechRate(double rate) {
  // Qt's rate runs from -1 to 1 with 0 normal; 0.5 here is normal.
  tts_->setRate(std::clamp(rate * 2.0 - 1.0, -1.0, 1.0));
}

QList<QVariantMap> QtTextToSpeechEngine::voices() const {
  QList<QVariantMap> out;
  for (const QVoice& v : tts_->availableVoices())
    out.append(QVariantMap{{QStringLiteral("name"), v.name()}, {QStringLiteral("locale"), tts_->locale().name()}});
  return out;
}

void QtTextToSpeechEngine::setVoice(const QVariantMap& voice) {
  const QString name = voice.value(QStringLiteral("name")).toString();
  for (const QVoice& v : tts_->availableVoices())
    if (v.name() == name) {
      tts_->setVoice(v);
      return;
    }
}

void QtTextToSpeechEngine::speak(const QString& text) {
  if (tts_->state() == QTextToSpeech::Error) throw std::runtime_error("the speech engine is not available");
  tts_->say(text);
}

void QtTextToSpeechEngine::stop() {
  // Reported at once: whatever state change the engine still delivers for this utterance is no
  // longer news (and must not end the next one).
  const bool was = speaking_;
  speaking_ = false;
  tts_->stop();
  if (was) emit cancelled();
}

}  // namespace speech
