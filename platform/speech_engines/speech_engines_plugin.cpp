// The speech module's entry: the plugin object the application library loads at the first use of
// speech (platform/speech/speech_module.h), making the engines of this folder.
#include <QObject>

#include "platform/speech/speech_module.h"
#include "platform/speech_engines/pocketsphinx_recognizer.h"
#include "platform/speech_engines/qt_text_to_speech_engine.h"

namespace speech {

class SpeechEnginesPlugin : public QObject, public SpeechEngines {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VARNEL_SPEECH_ENGINES_IID)
  Q_INTERFACES(speech::SpeechEngines)

 public:
  TextToSpeechEngine* textToSpeech(const QString& engineName, QObject* parent) override {
    return new QtTextToSpeechEngine(engineName, parent);
  }
  SpeechRecognizer* recognizer(const QString& modelDir, AudioSourceFactory makeSource, QObject* parent) override {
    return new PocketsphinxRecognizer(modelDir, std::move(makeSource), parent);
  }
  AudioSource* microphone(QObject* parent) override { return new MicrophoneSource(parent); }
};

}  // namespace speech

#include "speech_engines_plugin.moc"
