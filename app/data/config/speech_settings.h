// Settings of the speech services, read from the environment with the shipped values as defaults.
#pragma once

#include <QString>

class SpeechSettings {
 public:
  // VARNEL_TTS_ENGINE: the Qt TextToSpeech engine, by name (default "flite").
  static QString ttsEngine();
  // VARNEL_SPEECH_MODEL_DIR: the pocketsphinx US English model folder (default: the Debian
  // package's).
  static QString modelDir();
  // VARNEL_SPEECH_INPUT_FILE: a WAV file the recogniser hears in place of the microphone (machines
  // without one; empty: the microphone).
  static QString inputFile();
};
