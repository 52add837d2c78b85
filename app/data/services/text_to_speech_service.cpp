/*
 * Drives one speech engine and turns its reports into the observable `speaking` flag and an end
 * signal that callers can wait for. speak() prepares the engine through init(), stops a running
 * utterance, hands over the text and then suspends until the utterance is closed. `open_` marks an
 * utterance in progress: the engine's reports, stop() and the start timeout all close it through
 * _ended(), and the first of them wins. `utterance_` numbers the utterances so that a timer or a
 * waiting speak() recognises that a newer one has taken over.
 */
#include "app/data/services/text_to_speech_service.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/config/speech_settings.h"
#include "platform/speech/speech_module.h"

namespace {
QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }
}  // namespace

TextToSpeechService::TextToSpeechService(EngineFactory makeEngine, QObject* parent) : QObject(parent) {
  engine_ = makeEngine ? makeEngine(this) : new speech::ModuleTextToSpeechEngine(SpeechSettings::ttsEngine(), this);
  connect(engine_, &speech::TextToSpeechEngine::started, this, [this] {
    started_ = true;
    speaking.set(true);
    logD(QStringLiteral("TTS started"));
  });
  connect(engine_, &speech::TextToSpeechEngine::completed, this, [this] {
    speaking.set(false);
    logD(QStringLiteral("TTS completed"));
    _ended();
  });
  connect(engine_, &speech::TextToSpeechEngine::cancelled, this, [this] {
    speaking.set(false);
    logD(QStringLiteral("TTS cancelled"));
    _ended();
  });
  connect(engine_, &speech::TextToSpeechEngine::failed, this, [this](const QString& message) {
    logE(QStringLiteral("TTS Error: ") + message);
    // Set before _ended() emits, so whoever resumes on utteranceEnded already reads the failure.
    // An error with no utterance open leaves the flag alone.
    if (open_) failed_ = true;
    speaking.set(false);
    _ended();
  });
}

void TextToSpeechService::_ended() {
  if (!open_) return;
  // Closed before the signal goes out: a slot that calls back into the service must not find the
  // old utterance still open.
  open_ = false;
  emit utteranceEnded();
}

QCoro::Task<> TextToSpeechService::init() {
  if (initialised_) co_return;
  try {
    engine_->setLanguage(QStringLiteral("en-US"));
    engine_->setPitch(1.0);
    engine_->setSpeechRate(0.5);
    const QList<QVariantMap> voices = engine_->voices();
    if (!voices.isEmpty()) engine_->setVoice(voices.first());
    // Reached only when every setting went through; after a throw it stays false and the next
    // speak() tries again.
    initialised_ = true;
  } catch (const std::exception& e) {
    logE(QStringLiteral("TTS Init Error: ") + what(e) + QStringLiteral(", stackTrace: "));
  }
  co_return;
}

QCoro::Task<> TextToSpeechService::speak(QString text) {
  failed_ = false;
  // Blank text returns before stop(), so an utterance already running goes on.
  if (text.trimmed().isEmpty()) co_return;
  // The service can be destroyed while this coroutine is suspended, so the pointer is checked
  // after each wait before a member is used.
  QPointer<TextToSpeechService> self(this);
  co_await init();
  if (!self) co_return;
  if (speaking.value() || open_) co_await stop();
  if (!self) co_return;
  const int id = ++utterance_;
  try {
    open_ = true;
    started_ = false;
    failed_ = false;
    engine_->speak(text);
    // An engine that never starts (no audio output) would leave the caller waiting for ever.
    QTimer::singleShot(kStartTimeoutMs, this, [this, id] {
      // If utterance 3 gives way to 4 within the 5000 ms, the timer of 3 finds 3 != 4 and leaves 4
      // alone.
      if (id != utterance_ || started_ || !open_) return;
      logE(QStringLiteral("TTS Speak Error: the speech engine did not start, stackTrace: "));
      failed_ = true;
      engine_->stop();
      speaking.set(false);
      _ended();
    });
    while (self && open_ && id == utterance_) co_await qCoro(this, &TextToSpeechService::utteranceEnded);
  } catch (const std::exception& e) {
    logE(QStringLiteral("TTS Speak Error: ") + what(e) + QStringLiteral(", stackTrace: "));
    if (self) {
      failed_ = true;
      speaking.set(false);
      _ended();
    }
  }
}

QCoro::Task<> TextToSpeechService::stop() {
  try {
    engine_->stop();
  } catch (const std::exception& e) {
    logE(QStringLiteral("TTS Stop Error: ") + what(e) + QStringLiteral(", stackTrace: "));
  }
  speaking.set(false);
  // The running utterance is over for whoever waits for it, whatever the engine reports later.
  _ended();
  co_return;
}

QCoro::Task<> TextToSpeechService::dispose() {
  try {
    co_await stop();
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
  } catch (const std::exception& e) {
    logE(QStringLiteral("TTS Dispose Error: ") + what(e) + QStringLiteral(", stackTrace: "));
  }
}
