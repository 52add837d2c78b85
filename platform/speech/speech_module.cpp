#include "platform/speech/speech_module.h"

#include <stdexcept>

#include "platform/engine/lazy_module.h"

namespace speech {

namespace {
engine::LazyModule& module() {
  static engine::LazyModule m("varnel_speech", "the speech module");
  return m;
}

std::runtime_error unavailable(const QString& why) {
  return std::runtime_error(("the speech engine is not available: " + why).toStdString());
}
}  // namespace

QString defaultModelDir() { return QStringLiteral("/usr/share/pocketsphinx/model/en-us"); }

QString SpeechModule::path() { return module().path(); }
void SpeechModule::setPath(const QString& path) { module().setPath(path); }
bool SpeechModule::isLoaded() { return module().isLoaded(); }
SpeechEngines* SpeechModule::engines(QString* error) {
  return module().as<SpeechEngines>(error, "makes no speech engines");
}

// ---- text to speech -----------------------------------------------------------------------------

ModuleTextToSpeechEngine::ModuleTextToSpeechEngine(QString engineName, QObject* parent)
    : TextToSpeechEngine(parent), engineName_(std::move(engineName)) {}

// Makes the engine at the first call and returns the kept one afterwards. When loading fails
// engine_ stays null, so the next call asks the module again instead of remembering the failure
// here.
TextToSpeechEngine* ModuleTextToSpeechEngine::engine() const {
  if (engine_) return engine_;
  QString why;
  SpeechEngines* engines = SpeechModule::engines(&why);
  if (!engines) throw unavailable(why);
  // voices() is const yet may be the call that makes the engine, which needs a non-const parent
  // and receiver; hence the cast and the mutable engine_.
  auto* self = const_cast<ModuleTextToSpeechEngine*>(this);
  engine_ = engines->textToSpeech(engineName_, self);
  connect(engine_, &TextToSpeechEngine::started, self, &TextToSpeechEngine::started);
  connect(engine_, &TextToSpeechEngine::completed, self, &TextToSpeechEngine::completed);
  connect(engine_, &TextToSpeechEngine::cancelled, self, &TextToSpeechEngine::cancelled);
  connect(engine_, &TextToSpeechEngine::failed, self, &TextToSpeechEngine::failed);
  return engine_;
}

void ModuleTextToSpeechEngine::setLanguage(const QString& bcp47) { engine()->setLanguage(bcp47); }
void ModuleTextToSpeechEngine::setPitch(double pitch) { engine()->setPitch(pitch); }
void ModuleTextToSpeechEngine::setSpeechRate(double rate) { engine()->setSpeechRate(rate); }
QList<QVariantMap> ModuleTextToSpeechEngine::voices() const { return engine()->voices(); }
void ModuleTextToSpeechEngine::setVoice(const QVariantMap& voice) { engine()->setVoice(voice); }
void ModuleTextToSpeechEngine::speak(const QString& text) { engine()->speak(text); }

void ModuleTextToSpeechEngine::stop() {
  if (engine_) engine_->stop();  // nothing was made, so nothing speaks
}

// ---- speech recognition -------------------------------------------------------------------------

ModuleSpeechRecognizer::ModuleSpeechRecognizer(QString modelDir, QString inputFile, QObject* parent)
    : SpeechRecognizer(parent), modelDir_(std::move(modelDir)), inputFile_(std::move(inputFile)) {}

SpeechRecognizer* ModuleSpeechRecognizer::recognizer(QString* error) {
  if (recognizer_) return recognizer_;
  SpeechEngines* engines = SpeechModule::engines(error);
  if (!engines) return nullptr;
  // The factory is handed over and can run after this call, so it carries its own copy of the file
  // name and not a reference to this object.
  const QString file = inputFile_;
  recognizer_ = engines->recognizer(
      modelDir_,
      [engines, file](QObject* owner) -> AudioSource* {
        if (!file.isEmpty()) return new WavFileSource(file, owner);
        return engines->microphone(owner);
      },
      this);
  connect(recognizer_, &SpeechRecognizer::status, this, &SpeechRecognizer::status);
  connect(recognizer_, &SpeechRecognizer::error, this, &SpeechRecognizer::error);
  connect(recognizer_, &SpeechRecognizer::result, this, &SpeechRecognizer::result);
  return recognizer_;
}

// The reason in `error` comes from the loader when there is no module, otherwise from the real
// recogniser's own set-up.
bool ModuleSpeechRecognizer::initialize(QString* error) {
  SpeechRecognizer* r = recognizer(error);
  return r && r->initialize(error);
}

bool ModuleSpeechRecognizer::hasPermission() {
  SpeechRecognizer* r = recognizer(nullptr);
  return r && r->hasPermission();  // without the module there is no way to record
}

bool ModuleSpeechRecognizer::isListening() const { return recognizer_ && recognizer_->isListening(); }

// There is no return value to carry a failure, so a missing module is reported as an error signal,
// emitted before this call returns.
void ModuleSpeechRecognizer::listen(int listenForMs, int pauseForMs) {
  if (SpeechRecognizer* r = recognizer(nullptr))
    r->listen(listenForMs, pauseForMs);
  else
    emit error(QStringLiteral("error_audio"));
}

void ModuleSpeechRecognizer::stop() {
  if (recognizer_) recognizer_->stop();
}

void ModuleSpeechRecognizer::cancel() {
  if (recognizer_) recognizer_->cancel();
}

}  // namespace speech
