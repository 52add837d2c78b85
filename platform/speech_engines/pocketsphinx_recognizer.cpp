/*
 * Records from the microphone and recognises speech with pocketsphinx on a thread of its own. The
 * recogniser queues begin, feed and finish calls to the decoder, which run there in that order,
 * and the decoder answers with signals delivered back on the recogniser's thread. Both sides carry
 * a session number, so late answers to a listen that was cancelled or replaced are dropped. Time
 * limits are counted in samples, with a timer as a backstop, and every way of ending a listen goes
 * through _endListening().
 */
#include "platform/speech_engines/pocketsphinx_recognizer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <pocketsphinx.h>

namespace speech {

// ---- audio sources ----------------------------------------------------------------------------

MicrophoneSource::~MicrophoneSource() { stop(); }

bool MicrophoneSource::hasPermission() const { return !QMediaDevices::defaultAudioInput().isNull(); }

bool MicrophoneSource::start(QString* error) {
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) {
    if (error) *error = QStringLiteral("no microphone");
    return false;
  }
  QAudioFormat format;
  format.setSampleRate(kSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) {
    if (error) *error = QStringLiteral("the microphone does not record 16 kHz mono");
    return false;
  }
  input_ = new QAudioSource(device, format, this);
  device_ = input_->start();
  if (!device_) {
    if (error) *error = QStringLiteral("the microphone could not be opened");
    // Cleared again so that a failed start leaves nothing for stop() to act on.
    delete input_;
    input_ = nullptr;
    return false;
  }
  connect(device_, &QIODevice::readyRead, this, [this] {
    const QByteArray bytes = device_->readAll();
    if (!bytes.isEmpty()) emit audio(bytes);
  });
  connect(input_, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
    // Only a stop caused by a device error counts as the end of the audio; an ordinary stop()
    // leaves no error and stays silent.
    if (state == QAudio::StoppedState && input_ && input_->error() != QAudio::NoError) emit ended();
  });
  return true;
}

void MicrophoneSource::stop() {
  if (!input_) return;
  input_->stop();
  // Deleted later because this can run inside one of the input's own signals, as when a device
  // error ends the listening.
  input_->deleteLater();
  input_ = nullptr;
  device_ = nullptr;
}

// ---- the decoder on its thread ------------------------------------------------------------------

class PocketsphinxRecognizer::Decoder : public QObject {
  Q_OBJECT
 public:
  explicit Decoder(QString modelDir) : modelDir_(std::move(modelDir)) {}
  // The two are checked apart, since the configuration can exist without a decoder when ps_init()
  // failed.
  ~Decoder() override {
    if (ps_) ps_free(ps_);
    if (config_) cmd_ln_free_r(config_);
  }

  void load() {
    if (ps_) return;
    const QByteArray hmm = QFile::encodeName(modelDir_ + QStringLiteral("/en-us"));
    const QByteArray lm = QFile::encodeName(modelDir_ + QStringLiteral("/en-us.lm.bin"));
    const QByteArray dict = QFile::encodeName(modelDir_ + QStringLiteral("/cmudict-en-us.dict"));
    // The argument list is variadic and ends at the null pointer; sending the log to /dev/null
    // keeps the library's output off the console.
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                          dict.constData(), "-logfn", "/dev/null", nullptr);
    if (config_) ps_ = ps_init(config_);
    emit loaded(ps_ != nullptr);
  }
  void begin(int session) {
    session_ = session;
    done_ = 0;
    if (ps_) ps_start_utt(ps_);
  }
  // Decodes one part of the utterance and reports how far it got. Audio for another session is
  // skipped, which includes audio arriving after finish().
  void feed(int session, const QByteArray& samples) {
    if (!ps_ || session != session_) return;
    ps_process_raw(ps_, reinterpret_cast<const int16*>(samples.constData()), size_t(samples.size() / 2), FALSE, FALSE);
    // Two bytes make a sample: a part of 3200 bytes adds 1600.
    done_ += samples.size() / 2;
    int32 score = 0;
    const char* hyp = ps_get_hyp(ps_, &score);
    emit processed(session, done_, ps_get_in_speech(ps_) != 0, hyp ? QString::fromUtf8(hyp) : QString());
  }
  void finish(int session, bool recognise) {
    if (session != session_) return;
    // No session is open from here on, so a second finish for the same number returns at the check
    // above.
    session_ = -1;
    if (!ps_) {
      emit finished(session, QString(), false);
      return;
    }
    ps_end_utt(ps_);
    int32 score = 0;
    const char* hyp = recognise ? ps_get_hyp(ps_, &score) : nullptr;
    emit finished(session, hyp ? QString::fromUtf8(hyp).trimmed() : QString(), recognise);
  }

 signals:
  void loaded(bool ok);
  // `samples`: processed in this session so far.
  void processed(int session, qint64 samples, bool inSpeech, const QString& partial);
  void finished(int session, const QString& words, bool recognised);

 private:
  QString modelDir_;
  cmd_ln_t* config_ = nullptr;
  ps_decoder_t* ps_ = nullptr;
  // -1 while no utterance is open.
  int session_ = -1;
  qint64 done_ = 0;
};

// ---- the recogniser ---------------------------------------------------------------------------

PocketsphinxRecognizer::PocketsphinxRecognizer(QString modelDir, SourceFactory makeSource, QObject* parent)
    : SpeechRecognizer(parent), modelDir_(std::move(modelDir)), makeSource_(std::move(makeSource)) {
  guard_ = new QTimer(this);
  guard_->setSingleShot(true);
  connect(guard_, &QTimer::timeout, this, [this] { _endListening(true); });
}

// Waiting matters: the QThread is a child of this object and must not be destroyed while it still
// runs.
PocketsphinxRecognizer::~PocketsphinxRecognizer() {
  if (thread_) {
    thread_->quit();
    thread_->wait();
  }
}

// Checks the model files and starts the decoder's thread once. It returns true before the model
// has loaded; a load that fails shows up as false from a later call, through modelState_.
bool PocketsphinxRecognizer::initialize(QString* error) {
  const QStringList needed = {QStringLiteral("/en-us/mdef"), QStringLiteral("/en-us.lm.bin"),
                              QStringLiteral("/cmudict-en-us.dict")};
  for (const QString& file : needed)
    if (!QFileInfo::exists(modelDir_ + file)) {
      if (error) *error = QStringLiteral("the speech model is missing: ") + modelDir_ + file;
      return false;
    }
  if (modelState_ == 0) {
    if (error) *error = QStringLiteral("the speech model could not be loaded");
    return false;
  }
  if (!thread_) {
    // The model takes a moment to load: it loads on the decoder's thread, ahead of any audio.
    thread_ = new QThread(this);
    // Made without a parent, since Qt cannot move an object that has one to another thread; the
    // thread's finished signal deletes it instead.
    decoder_ = new Decoder(modelDir_);
    decoder_->moveToThread(thread_);
    connect(thread_, &QThread::finished, decoder_, &QObject::deleteLater);
    connect(decoder_, &Decoder::loaded, this, [this](bool ok) { modelState_ = ok ? 1 : 0; });
    connect(decoder_, &Decoder::processed, this, &PocketsphinxRecognizer::_processed);
    connect(decoder_, &Decoder::finished, this, [this](int session, const QString& words, bool recognised) {
      if (session == session_ && recognised) _final(words);
    });
    thread_->start();
    // Queued ahead of any begin or feed, so audio that comes while the model loads waits its turn
    // in the decoder's queue.
    QMetaObject::invokeMethod(decoder_, &Decoder::load, Qt::QueuedConnection);
  }
  return true;
}

// Makes a source just to ask it and deletes it on return; it is never started.
bool PocketsphinxRecognizer::hasPermission() {
  std::unique_ptr<AudioSource> probe(makeSource_(nullptr));
  return probe && probe->hasPermission();
}

void PocketsphinxRecognizer::listen(int listenForMs, int pauseForMs) {
  // A listen still running is cancelled, not finished, so its words are not reported.
  if (listening_) _endListening(false);
  if (!decoder_ && !initialize(nullptr)) {
    emit error(QStringLiteral("error_audio"));
    return;
  }
  // The new number also drops the final result of an earlier listen that was stopped but is still
  // being decoded.
  const int session = ++session_;
  source_ = makeSource_(this);
  QString why;
  if (!source_ || !source_->start(&why)) {
    delete source_;
    source_ = nullptr;
    emit error(QStringLiteral("error_audio"));
    return;
  }
  listening_ = true;
  heardSpeech_ = false;
  lastSpeechAt_ = 0;
  samplesSent_ = 0;
  // Milliseconds become samples: 5000 ms is 80000 samples, a pause of 3000 ms is 48000.
  limitSamples_ = qint64(listenForMs) * AudioSource::kSampleRate / 1000;
  pauseSamples_ = qint64(pauseForMs) * AudioSource::kSampleRate / 1000;
  // Queued before the audio is connected, so the decoder opens the utterance ahead of its first
  // samples.
  QMetaObject::invokeMethod(
      decoder_, [d = decoder_, session] { d->begin(session); }, Qt::QueuedConnection);
  connect(source_, &AudioSource::audio, this, &PocketsphinxRecognizer::_audio);
  connect(source_, &AudioSource::ended, this, [this] { _endListening(true); });
  // The audio's own clock ends the listening; this ends it should the audio stall.
  guard_->start(listenForMs + 2000);
  emit status(QStringLiteral("listening"));
}

void PocketsphinxRecognizer::_audio(const QByteArray& samples) {
  if (!listening_) return;
  QByteArray part = samples;
  // Room is in bytes. With a limit of 80000 samples and 79000 sent, 2000 bytes remain, so a part
  // of 3200 is cut to 2000 and the limit is met exactly.
  const qint64 room = (limitSamples_ - samplesSent_) * 2;
  if (limitSamples_ > 0 && part.size() > room) part.truncate(std::max<qint64>(0, room));
  samplesSent_ += part.size() / 2;
  const int session = session_;
  if (!part.isEmpty())
    QMetaObject::invokeMethod(
        decoder_, [d = decoder_, session, part] { d->feed(session, part); }, Qt::QueuedConnection);
  // The finish is queued behind the last part, which is therefore still decoded.
  if (limitSamples_ > 0 && samplesSent_ >= limitSamples_) _endListening(true);
}

void PocketsphinxRecognizer::_processed(int session, qint64 samples, bool inSpeech, const QString& partial) {
  if (session != session_ || !listening_) return;
  if (inSpeech) {
    heardSpeech_ = true;
    lastSpeechAt_ = samples;
  }
  if (!partial.isEmpty()) emit result(partial, false);
  // Silence is measured in decoded audio, not in elapsed time, and counts only after speech was
  // heard. With a pause of 48000 samples and speech last seen at 32000, listening ends once 80000
  // are processed.
  if (heardSpeech_ && !inSpeech && pauseSamples_ > 0 && samples - lastSpeechAt_ >= pauseSamples_) _endListening(true);
}

void PocketsphinxRecognizer::_endListening(bool recognise) {
  if (!listening_) return;
  // Cleared first, so a call made again from the steps below returns at once.
  listening_ = false;
  guard_->stop();
  if (source_) {
    source_->disconnect(this);
    source_->stop();
    // This may be running inside the source's own audio or ended signal, so the source cannot be
    // deleted on the spot.
    source_->deleteLater();
    source_ = nullptr;
  }
  // Copied before the number moves on below, so finish names the session the decoder has open.
  const int session = session_;
  QMetaObject::invokeMethod(
      decoder_, [d = decoder_, session, recognise] { d->finish(session, recognise); }, Qt::QueuedConnection);
  emit status(QStringLiteral("notListening"));
  if (!recognise) ++session_;  // whatever the decoder still says about it is dropped
}

// Closes a listen that was to be recognised: the words or one error come first, then "done".
void PocketsphinxRecognizer::_final(const QString& words) {
  if (!words.isEmpty())
    emit result(words, true);
  else
    emit error(heardSpeech_ ? QStringLiteral("error_no_match") : QStringLiteral("error_speech_timeout"));
  emit status(QStringLiteral("done"));
}

// Returns before the words are known; they follow by signal once the decoder has worked through
// the queued audio.
void PocketsphinxRecognizer::stop() { _endListening(true); }

// Listeners get "notListening" but no final result, error or "done" for this listen.
void PocketsphinxRecognizer::cancel() { _endListening(false); }

}  // namespace speech

#include "pocketsphinx_recognizer.moc"
