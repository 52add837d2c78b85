#include "platform/speech_engines/qt_text_to_speech_engine.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>
#include <stdexcept>

namespace speech {

QtTextToSpeechEngine::QtTextToSpeechEngine(const QString& engineName, QObject* parent)
    : TextToSpeechEngine(parent), engineName_(engineName) {}

QTextToSpeech* QtTextToSpeechEngine::engine() const {
  if (tts_) return tts_;
  auto* self = const_cast<QtTextToSpeechEngine*>(this);
  tts_ = engineName_.isEmpty() ? new QTextToSpeech(self) : new QTextToSpeech(engineName_, self);
  connect(tts_, &QTextToSpeech::stateChanged, self, [self](QTextToSpeech::State state) {
    switch (state) {
      case QTextToSpeech::Speaking:
        if (!self->speaking_) {
          self->speaking_ = true;
          emit self->started();
        }
        break;
      case QTextToSpeech::Ready:
        if (self->speaking_) {
          self->speaking_ = false;
          emit self->completed();
        }
        break;
      case QTextToSpeech::Paused:
        break;
      case QTextToSpeech::Error:
        self->speaking_ = false;
        emit self->failed(QStringLiteral("the speech engine failed"));
        break;
    }
  });
  return tts_;
}

void QtTextToSpeechEngine::setLanguage(const QString& bcp47) {
  if (engine()->state() == QTextToSpeech::Error) throw std::runtime_error("the speech engine is not available");
  tts_->setLocale(QLocale(bcp47));
}

void QtTextToSpeechEngine::setPitch(double pitch) {
  // Qt's pitch runs from -1 to 1 with 0 the voice's own; 1.0 here is the voice's own.
  engine()->setPitch(std::clamp(pitch - 1.0, -1.0, 1.0));
}

void QtTextToSpeechEngine::setSpeechRate(double rate) {
  // Qt's rate runs from -1 to 1 with 0 normal; 0.5 here is normal.
  engine()->setRate(std::clamp(rate * 2.0 - 1.0, -1.0, 1.0));
}

QList<QVariantMap> QtTextToSpeechEngine::voices() const {
  QList<QVariantMap> out;
  for (const QVoice& v : engine()->availableVoices())
    out.append(QVariantMap{{QStringLiteral("name"), v.name()}, {QStringLiteral("locale"), tts_->locale().name()}});
  return out;
}

void QtTextToSpeechEngine::setVoice(const QVariantMap& voice) {
  const QString name = voice.value(QStringLiteral("name")).toString();
  for (const QVoice& v : engine()->availableVoices())
    if (v.name() == name) {
      tts_->setVoice(v);
      return;
    }
}

void QtTextToSpeechEngine::speak(const QString& text) {
  if (engine()->state() == QTextToSpeech::Error) throw std::runtime_error("the speech engine is not available");
  tts_->say(text);
}

void QtTextToSpeechEngine::stop() {
  // Reported at once: whatever state change the engine still delivers for this utterance is no
  // longer news (and must not end the next one).
  const bool was = speaking_;
  speaking_ = false;
  if (tts_) tts_->stop();  // an engine never loaded has nothing to stop
  if (was) emit cancelled();
}

}  // namespace speech
