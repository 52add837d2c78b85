// The platform's speech output behind an interface, so that tests can put a fake in its place.
// The real engine is Qt TextToSpeech with an engine chosen by name ("flite" here); it lives in the
// speech module (platform/speech/speech_module.h), loaded at its first use.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace speech {

class TextToSpeechEngine : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Throws with the reason when the setting cannot be applied.
  virtual void setLanguage(const QString& bcp47) = 0;
  virtual void setPitch(double pitch) = 0;      // 1.0 is the voice's own pitch
  virtual void setSpeechRate(double rate) = 0;  // 0.5 is the normal rate (0 slowest, 1 fastest)
  // The engine's voices, each a map with at least "name" and "locale".
  virtual QList<QVariantMap> voices() const = 0;
  virtual void setVoice(const QVariantMap& voice) = 0;
  // Starts speaking; the signals below tell how the utterance goes.
  virtual void speak(const QString& text) = 0;
  virtual void stop() = 0;

 signals:
  void started();
  void completed();
  void cancelled();
  void failed(const QString& message);
};

}  // namespace speech
