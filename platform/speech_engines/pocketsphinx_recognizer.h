// The speech module's recogniser: pocketsphinx (US English) over an audio source, and the
// default microphone through Qt Multimedia as that source.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/speech/speech_recognizer.h"

class QAudioSource;
class QIODevice;
class QThread;
class QTimer;

namespace speech {

// The default microphone through Qt Multimedia.
class MicrophoneSource : public AudioSource {
  Q_OBJECT
 public:
  using AudioSource::AudioSource;
  ~MicrophoneSource() override;
  bool start(QString* error) override;
  void stop() override;
  bool hasPermission() const override;

 private:
  QAudioSource* input_ = nullptr;
  QIODevice* device_ = nullptr;
};

// pocketsphinx over an audio source made by `makeSource` for each listen. The decoding runs on a
// worker thread.
class PocketsphinxRecognizer : public SpeechRecognizer {
  Q_OBJECT
 public:
  using SourceFactory = AudioSourceFactory;
  // `modelDir`: the folder with the acoustic model "en-us", "en-us.lm.bin" and
  // "cmudict-en-us.dict" (speech::defaultModelDir() is the Debian package's).
  PocketsphinxRecognizer(QString modelDir, SourceFactory makeSource, QObject* parent = nullptr);
  ~PocketsphinxRecognizer() override;

  bool initialize(QString* error) override;
  bool hasPermission() override;
  bool isListening() const override { return listening_; }
  void listen(int listenForMs, int pauseForMs) override;
  void stop() override;
  void cancel() override;

 private:
  class Decoder;
  void _audio(const QByteArray& samples);
  void _processed(int session, qint64 samples, bool inSpeech, const QString& partial);
  void _endListening(bool recognise);
  void _final(const QString& words);

  QString modelDir_;
  SourceFactory makeSource_;
  QThread* thread_ = nullptr;
  Decoder* decoder_ = nullptr;
  AudioSource* source_ = nullptr;
  bool listening_ = false;
  int modelState_ = -1;  // -1 loading, 0 failed, 1 loaded
  qint64 samplesSent_ = 0, limitSamples_ = 0, pauseSamples_ = 0, lastSpeechAt_ = 0;
  bool heardSpeech_ = false;
  int session_ = 0;
  QTimer* guard_ = nullptr;
};

}  // namespace speech
