#include "platform/speech/speech_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <stdexcept>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace speech {

namespace {
#if defined(Q_OS_WIN)
constexpr auto kModuleFile = "varnel_speech.dll";
#else
constexpr auto kModuleFile = "libvarnel_speech.so";
#endif

struct ModuleState {
  QString path;
  QPluginLoader* loader = nullptr;
  SpeechEngines* engines = nullptr;
  QString failure;  // why the last attempt failed (empty: not tried, or loaded)
};

ModuleState& state() {
  static ModuleState s;
  return s;
}

// The folder of the library (or program) this code was linked into.
QString ownFolder() {
#if defined(Q_OS_UNIX)
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) && info.dli_fname && *info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

std::runtime_error unavailable(const QString& why) {
  return std::runtime_error(("the speech engine is not available: " + why).toStdString());
}
}  // namespace

QString defaultModelDir() { return QStringLiteral("/usr/share/pocketsphinx/model/en-us"); }

QString SpeechModule::path() {
  ModuleState& s = state();
  if (s.path.isEmpty()) s.path = QDir(ownFolder()).filePath(QString::fromLatin1(kModuleFile));
  return s.path;
}

void SpeechModule::setPath(const QString& path) {
  ModuleState& s = state();
  s.path = path;
  s.failure.clear();
  // A module loaded already stays: the engines it made may still be alive.
  if (s.loader) s.engines = nullptr;
  s.loader = nullptr;
}

bool SpeechModule::isLoaded() { return state().engines != nullptr; }

SpeechEngines* SpeechModule::engines(QString* error) {
  ModuleState& s = state();
  if (!s.engines && s.failure.isEmpty()) {
    const QString file = path();
    if (!QFileInfo::exists(file)) {
      s.failure = QStringLiteral("the speech module is missing: ") + file;
    } else {
      s.loader = new QPluginLoader(file);
      // Never unloaded: the engines it made are owned by objects of the application.
      s.loader->setLoadHints(QLibrary::PreventUnloadHint);
      QObject* root = s.loader->instance();
      s.engines = qobject_cast<SpeechEngines*>(root);
      if (!s.engines)
        s.failure = root ? QStringLiteral("the speech module %1 makes no speech engines").arg(file)
                         : QStringLiteral("the speech module could not be loaded: ") + s.loader->errorString();
    }
  }
  if (!s.engines && error) *error = s.failure;
  return s.engines;
}

// ---- text to speech -----------------------------------------------------------------------------

ModuleTextToSpeechEngine::ModuleTextToSpeechEngine(QString engineName, QObject* parent)
    : TextToSpeechEngine(parent), engineName_(std::move(engineName)) {}

TextToSpeechEngine* ModuleTextToSpeechEngine::engine() const {
  if (engine_) return engine_;
  QString why;
  SpeechEngines* engines = SpeechModule::engines(&why);
  if (!engines) throw unavailable(why);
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

bool ModuleSpeechRecognizer::initialize(QString* error) {
  SpeechRecognizer* r = recognizer(error);
  return r && r->initialize(error);
}

bool ModuleSpeechRecognizer::hasPermission() {
  SpeechRecognizer* r = recognizer(nullptr);
  return r && r->hasPermission();  // without the module there is no way to record
}

bool ModuleSpeechRecognizer::isListening() const { return recognizer_ && recognizer_->isListening(); }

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
