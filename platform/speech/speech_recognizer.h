// The platform's speech recognition behind an interface, so that tests can put a fake in its place.
// The real recogniser is pocketsphinx (US English) fed with 16 kHz mono 16-bit audio from an
// audio source: the microphone through Qt Multimedia, or a WAV file (tests, and machines without a
// microphone, through a setting). The recogniser and the microphone live in the speech module
// (platform/speech/speech_module.h), loaded at their first use.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace speech {

// Audio for the recogniser: 16 kHz mono signed 16-bit little-endian samples.
class AudioSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  static constexpr int kSampleRate = 16000;
  // Starts delivering audio; false (with the reason) when it cannot.
  virtual bool start(QString* error) = 0;
  virtual void stop() = 0;
  // Whether the user allowed the application to record (always true where nobody asks).
  virtual bool hasPermission() const { return true; }

 signals:
  void audio(const QByteArray& samples);
  // No more audio will come (the end of a file, or the device went away).
  void ended();
};

// Makes the audio source of one listen, owned by `parent`.
using AudioSourceFactory = std::function<AudioSource*(QObject* parent)>;

// A WAV file (PCM 16-bit, any rate, mono or stereo), converted and delivered in short chunks as
// fast as the event loop takes them.
class WavFileSource : public AudioSource {
  Q_OBJECT
 public:
  explicit WavFileSource(QString path, QObject* parent = nullptr);
  bool start(QString* error) override;
  void stop() override;
  // The samples of a WAV file at 16 kHz mono; throws with the reason when it is no such file.
  static QByteArray readAs16kMono(const QString& path);

 private:
  void _next();
  QString path_;
  QByteArray samples_;
  qsizetype at_ = 0;
  bool running_ = false;
};

class SpeechRecognizer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Sets the recogniser up; false when recognition is unavailable (no model, no audio).
  virtual bool initialize(QString* error) = 0;
  virtual bool hasPermission() = 0;
  virtual bool isListening() const = 0;
  // Listens for at most `listenForMs` of audio, ending earlier after `pauseForMs` of silence
  // following speech (0: no pause limit). Reports partial results while it listens, then one final
  // result or an error.
  virtual void listen(int listenForMs, int pauseForMs) = 0;
  // Ends listening now; what was heard is still recognised and reported.
  virtual void stop() = 0;
  // Ends listening now and drops what was heard.
  virtual void cancel() = 0;

 signals:
  // "listening", "notListening", "done".
  void status(const QString& status);
  // "error_no_match" when speech was heard but not recognised, "error_speech_timeout" when none
  // was heard, "error_audio" when the audio could not be recorded.
  void error(const QString& message);
  void result(const QString& words, bool final);
};

}  // namespace speech
