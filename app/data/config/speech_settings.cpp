/*
 * Looks up the speech settings in the environment at each call, keeping no copy.
 */
#include "app/data/config/speech_settings.h"

#include "platform/speech/speech_module.h"

namespace {
// A variable set to empty text counts as unset and gives the fallback.
QString env(const char* name, const QString& fallback) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}
}  // namespace

QString SpeechSettings::ttsEngine() { return env("VARNEL_TTS_ENGINE", QStringLiteral("flite")); }
QString SpeechSettings::modelDir() { return env("VARNEL_SPEECH_MODEL_DIR", speech::defaultModelDir()); }
QString SpeechSettings::inputFile() { return qEnvironmentVariable("VARNEL_SPEECH_INPUT_FILE"); }
