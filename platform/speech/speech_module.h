// The real speech engines (Qt TextToSpeech, pocketsphinx and the microphone through Qt Multimedia)
// are built into a module of their own, a library beside the application library, so that their
// libraries are mapped only once speech is used: start-up does not pay for them. The module is
// loaded at the first call that needs an engine; the stand-ins below are what the application
// holds until then, and they fail the way an unavailable engine does when the module is missing.
#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>

#include "platform/speech/speech_recognizer.h"
#include "platform/speech/text_to_speech_engine.h"

namespace speech {

// The Debian package's pocketsphinx US English model folder.
QString defaultModelDir();

// What the speech module makes.
class SpeechEngines {
 public:
  virtual ~SpeechEngines() = default;
  // Qt TextToSpeech with the engine of that name ("" for Qt's default).
  virtual TextToSpeechEngine* textToSpeech(const QString& engineName, QObject* parent) = 0;
  // pocketsphinx with the model in `modelDir`, hearing a source made by `makeSource` per listen.
  virtual SpeechRecognizer* recognizer(const QString& modelDir, AudioSourceFactory makeSource, QObject* parent) = 0;
  // The default microphone.
  virtual AudioSource* microphone(QObject* parent) = 0;
};

class SpeechModule {
 public:
  // The module's engines, loaded at the first call; nullptr (with the reason in `error`) when the
  // module cannot be loaded. The module stays loaded for the rest of the process.
  static SpeechEngines* engines(QString* error = nullptr);
  static bool isLoaded();
  // The module file: next to the library this code is linked into.
  static QString path();
  // Another module file (tests); forgets an earlier failure to load.
  static void setPath(const QString& path);
};

// The module's text-to-speech, loaded at the first call that needs it. Without the module every
// call that would speak or set the voice up throws, as an engine in its error state does.
class ModuleTextToSpeechEngine : public TextToSpeechEngine {
  Q_OBJECT
 public:
  explicit ModuleTextToSpeechEngine(QString engineName, QObject* parent = nullptr);
  void setLanguage(const QString& bcp47) override;
  void setPitch(double pitch) override;
  void setSpeechRate(double rate) override;
  QList<QVariantMap> voices() const override;
  void setVoice(const QVariantMap& voice) override;
  void speak(const QString& text) override;
  void stop() override;
  // Whether the module's engine was made.
  bool made() const { return engine_ != nullptr; }

 private:
  TextToSpeechEngine* engine() const;  // throws when the module is missing
  QString engineName_;
  mutable TextToSpeechEngine* engine_ = nullptr;
};

// The module's recogniser over the microphone, or over `inputFile` when one is given, loaded at
// the first call that needs it. Without the module it cannot be set up and has no microphone.
class ModuleSpeechRecognizer : public SpeechRecognizer {
  Q_OBJECT
 public:
  ModuleSpeechRecognizer(QString modelDir, QString inputFile, QObject* parent = nullptr);
  bool initialize(QString* error) override;
  bool hasPermission() override;
  bool isListening() const override;
  void listen(int listenForMs, int pauseForMs) override;
  void stop() override;
  void cancel() override;
  bool made() const { return recognizer_ != nullptr; }

 private:
  SpeechRecognizer* recognizer(QString* error);
  QString modelDir_;
  QString inputFile_;
  SpeechRecognizer* recognizer_ = nullptr;
};

}  // namespace speech

#define VARNEL_SPEECH_ENGINES_IID "ai.varnel.speech.SpeechEngines/1.0"
Q_DECLARE_INTERFACE(speech::SpeechEngines, VARNEL_SPEECH_ENGINES_IID)
