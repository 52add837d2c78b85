/*
 * Puts one recogniser behind a callback and an observable flag. listen stores the callback, sets
 * the recogniser up if needed and starts it; the signals connected in the constructor then move
 * the flag and deliver the final words. dispose clears the set-up mark and the callback, after
 * which signals that still arrive have no effect.
 */
#include "app/data/services/speech_to_text_service.h"

#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/config/speech_settings.h"
#include "app/utils/common_toast.h"
#include "platform/speech/speech_module.h"

namespace {
// From the speech module, which is loaded when the recogniser is first set up.
speech::SpeechRecognizer* defaultRecognizer(QObject* parent) {
  return new speech::ModuleSpeechRecognizer(SpeechSettings::modelDir(), SpeechSettings::inputFile(), parent);
}
}  // namespace

SpeechToTextService::SpeechToTextService(RecognizerFactory makeRecognizer, QObject* parent) : QObject(parent) {
  recognizer_ = makeRecognizer ? makeRecognizer(this) : defaultRecognizer(this);
  connect(recognizer_, &speech::SpeechRecognizer::error, this, [this](const QString& error) {
    // Skips errors from outside the time between set-up and dispose; a failed set-up is logged by
    // init itself.
    if (!initialised_) return;
    logE(QStringLiteral("SpeechToText Error: ") + error);
    listening.set(false);
    // Speech that was not understood is the one error the user is told about; the others are only
    // logged.
    if (error == QLatin1String("error_no_match")) MyToast::myShowToast(QStringLiteral("Didn’t catch that, try again!"));
  });
  connect(recognizer_, &speech::SpeechRecognizer::status, this, [this](const QString& status) {
    if (!initialised_) return;
    logD(QStringLiteral("SpeechToText Status: ") + status);
    if (status == QLatin1String("listening"))
      listening.set(true);
    else if (status == QLatin1String("notListening") || status == QLatin1String("done"))
      listening.set(false);
  });
  connect(recognizer_, &speech::SpeechRecognizer::result, this, [this](const QString& words, bool final) {
    // Partial results are dropped; the final one goes to the caller of the listen it belongs to.
    if (!final || !onResult_) return;
    // The callback may call listen or dispose, which replace onResult_ while it runs; the copy
    // keeps the running function alive. The stored one is not cleared, so a further final result
    // reaches it as well.
    const auto callback = onResult_;
    callback(words);
  });
}

QCoro::Task<> SpeechToTextService::init() {
  // A failed set-up leaves the mark false, so the next listen tries again.
  if (initialised_) co_return;
  try {
    QString why;
    initialised_ = recognizer_->initialize(&why);
    if (!initialised_) logE(QStringLiteral("SpeechToText Init Error: ") + why);
  } catch (const std::exception& e) {
    logE(QStringLiteral("SpeechToText Init Error: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<bool> SpeechToTextService::hasPermission() {
  try {
    co_return recognizer_->hasPermission();
  } catch (const std::exception& e) {
    logE(QStringLiteral("SpeechToText Permission Error: ") + QString::fromUtf8(e.what()));
  }
  co_return false;
}

bool SpeechToTextService::isListening() const { return recognizer_->isListening(); }

QCoro::Task<> SpeechToTextService::listen(int listenForMs, std::function<void(const QString&)> onResult,
                                          std::optional<int> pauseForMs) {
  // Replaces the callback of an earlier listen at once, even when the set-up then fails.
  onResult_ = std::move(onResult);
  return _listen(listenForMs, pauseForMs);
}

QCoro::Task<> SpeechToTextService::_listen(int listenForMs, std::optional<int> pauseForMs) {
  co_await init();
  if (!initialised_) {
    logD(QStringLiteral("SpeechToText not initialized or unavailable"));
    co_return;
  }
  try {
    // Without a pause limit the recogniser is given 0.
    recognizer_->listen(listenForMs, pauseForMs.value_or(0));
    // Asks the recogniser instead of assuming success, so a start that failed without an exception
    // leaves the flag false.
    listening.set(recognizer_->isListening());
  } catch (const std::exception& e) {
    logE(QStringLiteral("SpeechToText Listen Error:") + QString::fromUtf8(e.what()) + QStringLiteral(", stackTrace: "));
    listening.set(false);
  }
}

QCoro::Task<> SpeechToTextService::stop() {
  try {
    recognizer_->stop();
  } catch (const std::exception& e) {
    logE(QStringLiteral("SpeechToText Stop Error: ") + QString::fromUtf8(e.what()));
  }
  // Runs after an exception too. The callback stays, so a final result that comes after the stop
  // is still delivered.
  listening.set(false);
  co_return;
}

QCoro::Task<> SpeechToTextService::dispose() {
  try {
    recognizer_->stop();
    recognizer_->cancel();
  } catch (const std::exception& e) {
    logE(QStringLiteral("SpeechToText Dispose Error: ") + QString::fromUtf8(e.what()));
  }
  listening.set(false);
  // Reached even when stopping threw. The recogniser object itself is kept, and the next init sets
  // up the same one.
  initialised_ = false;
  onResult_ = nullptr;
  co_return;
}
