// Reading answers aloud: ChatController::speak and ChatController::stopSpeaking over the shared
// TextToSpeechService.
//
// The read-aloud action marks its turn (the turn's `speaking`, the controller's `isSpeaking` and
// `speakingIndex`) and calls speak. The marks follow the utterance: they are cleared when it ends,
// whether it completed, failed or was stopped, so the action shows "Read aloud" again. One
// listener on the service's utterance end is held at a time and removed when it fires, and the
// turn is found by identity, never by a position in the list that may have shifted.
#include <QPointer>

#include "app/data/services/text_to_speech_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"

namespace {
TextToSpeechService* textToSpeech() {
  return reactive::Deps::isRegistered<TextToSpeechService>() ? reactive::Deps::find<TextToSpeechService>() : nullptr;
}
}  // namespace

void ChatController::_clearSpeakingMarks(const MessageModelPtr& turn) {
  if (turn) turn->speaking = false;
  isSpeaking.set(false);
}

QCoro::Task<> ChatController::speak(QString text, MessageModelPtr turn) {
  TextToSpeechService* tts = textToSpeech();
  if (!tts) co_return;
  QObject::disconnect(_speakingListener);
  _speakingTurn = turn;
  const int generation = ++_speechGeneration;
  QPointer<ChatController> self(this);
  std::weak_ptr<MessageModel> weak = turn;
  // Cleared when this utterance ends, however it ends; an utterance started later (by this chat
  // or by the voice mode) never marks the turn.
  _speakingListener = connect(tts, &TextToSpeechService::utteranceEnded, this, [this, generation, weak] {
    QObject::disconnect(_speakingListener);
    if (generation != _speechGeneration) return;
    _speakingTurn.reset();
    _clearSpeakingMarks(weak.lock());
  });
  co_await tts->speak(text);
  if (!self) co_return;
  // Not stopped, yet nothing was read: the user hears why, and the action is idle again.
  if (generation == _speechGeneration && tts->lastUtteranceFailed())
    MyToast::myShowToast(QStringLiteral("Audio output is not available"), 2);
  // A blank text or an engine that could not start ends here without an utterance.
  if (generation == _speechGeneration) {
    QObject::disconnect(_speakingListener);
    _speakingTurn.reset();
    _clearSpeakingMarks(weak.lock());
  }
}

QCoro::Task<> ChatController::stopSpeaking() {
  QPointer<ChatController> self(this);
  const MessageModelPtr turn = _speakingTurn.lock();
  ++_speechGeneration;
  QObject::disconnect(_speakingListener);
  _speakingTurn.reset();
  // A speech output nobody made yet has nothing to stop.
  if (TextToSpeechService* tts = reactive::Deps::findIfMade<TextToSpeechService>()) co_await tts->stop();
  if (!self) co_return;
  isSpeaking.set(false);
  // The turn that was being read, wherever it stands in the list now, and also when it has left
  // the thread (a new chat empties the list before it stops the reading).
  if (turn) _clearSpeakingMarks(turn);
}
