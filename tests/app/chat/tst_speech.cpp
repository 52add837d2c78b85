// The speech services and the chat's reading aloud over fake engines: blank texts, a new
// utterance stopping the running one, set-up retried after a failure, final results only, the
// recogniser set up again after dispose, and the read-aloud marks following the utterance (one
// listener, the turn found by identity).
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/speech/speech_recognizer.h"
#include "platform/speech/text_to_speech_engine.h"
#include "tests/support/test_support.h"

using reactive::Deps;

namespace {
// Speaks instantly in its head: `finish()` ends the utterance as a completed one.
class FakeEngine : public speech::TextToSpeechEngine {
 public:
  using TextToSpeechEngine::TextToSpeechEngine;
  // setLanguage() stands for the whole set-up here: setups counts each call to it, failed ones
  // included, and failSetups says how many of the coming calls throw.
  int setups = 0, failSetups = 0;
  QStringList spoken;
  bool speaking = false;
  void setLanguage(const QString&) override {
    ++setups;
    if (failSetups > 0) {
      // Counted down before the throw, so failSetups = 1 fails the first set-up and lets the
      // second through, leaving setups at 2.
      --failSetups;
      throw std::runtime_error("no voice data");
    }
  }
  void setPitch(double) override {}
  void setSpeechRate(double) override {}
  QList<QVariantMap> voices() const override { return {{{"name", "kal"}}}; }
  void setVoice(const QVariantMap&) override {}
  void speak(const QString& text) override {
    spoken << text;
    speaking = true;
    // started() is queued, so it arrives after speak() has returned and the event loop has run.
    // The tests therefore wait for tts->speaking() instead of reading it straight after a speak.
    QMetaObject::invokeMethod(
        this, [this] { emit started(); }, Qt::QueuedConnection);
  }
  void stop() override {
    // Stopping an idle engine emits nothing; cancelled() comes once for a running utterance, from
    // inside stop() itself.
    if (!speaking) return;
    speaking = false;
    emit cancelled();
  }
  // Emits completed() within the call and does not look at speaking first, so a test calls it when
  // an utterance is under way.
  void finish() {
    speaking = false;
    emit completed();
  }
};

// A recogniser driven by hand: it ignores both time limits of listen() and hears what a test
// passes to hear(), so a session lasts until it is stopped or cancelled.
class FakeRecognizer : public speech::SpeechRecognizer {
 public:
  using SpeechRecognizer::SpeechRecognizer;
  int setups = 0;
  bool listening = false;
  bool initialize(QString*) override {
    ++setups;
    return true;
  }
  bool hasPermission() override { return true; }
  bool isListening() const override { return listening; }
  void listen(int, int) override {
    listening = true;
    // Emitted inside listen(), not queued, so the status has reached its listeners before the call
    // returns.
    emit status("listening");
  }
  void stop() override {
    listening = false;
    emit status("notListening");
  }
  // Unlike stop(), this emits no status, so whoever cancels gets no "notListening" to react to.
  void cancel() override { listening = false; }
  void hear(const QString& words, bool final) { emit result(words, final); }
};

// Each call takes new content and header keys, so two turns are distinct objects even with the
// same index; the index shows in the answer text and the question id.
MessageModelPtr turn(int index) {
  return std::make_shared<MessageModel>(QString("c"), MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                        index, MessageModel::kNoFeedback, QString("<p>Answer %1</p>").arg(index),
                                        QString("q%1").arg(index), UserType::user);
}
}  // namespace

// Every test gets new services over new fakes from init(), and cleanup() takes them out of Deps
// again, so set-up counts and spoken texts start from nothing each time.
class TestSpeech : public QObject {
  Q_OBJECT
  FakeEngine* engine = nullptr;
  FakeRecognizer* recognizer = nullptr;
  TextToSpeechService* tts = nullptr;
  SpeechToTextService* stt = nullptr;
  QStringList toasts;

 private slots:
  void initTestCase() {
    initLogger();
    MyToast::setSink([this](const QString& m, int) { toasts << m; });
  }
  void init() {
    // The factory stores the fake in engine as it hands it over. Tests use engine before any speak
    // (one sets failSetups on it first), so the factory must have run by the end of init().
    tts = new TextToSpeechService([this](QObject* parent) { return engine = new FakeEngine(parent); });
    stt = new SpeechToTextService([this](QObject* parent) { return recognizer = new FakeRecognizer(parent); });
    Deps::put(tts, {}, true);
    Deps::put(stt, {}, true);
    // The sink is installed once for the whole run and keeps adding to this list, so it is emptied
    // for each test.
    toasts.clear();
  }
  void cleanup() {
    Deps::remove<TextToSpeechService>({}, true);
    Deps::remove<SpeechToTextService>({}, true);
    Deps::remove<ChatController>("speech", true);
  }

  void blankTextIsNotSpokenAndSetsNothingUp_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral(" \n\t ");
  }
  void blankTextIsNotSpokenAndSetsNothingUp() {
    QFETCH(QString, text);
    // runTask() waits for the task to end. Nobody calls finish() here, so speak() must return by
    // itself for a blank text instead of waiting for an utterance.
    testing::runTask(tts->speak(text));
    QVERIFY(engine->spoken.isEmpty());
    QCOMPARE(engine->setups, 0);
    QVERIFY(!tts->initialised());
  }

  void speakCompletesWhenTheUtteranceEnds() {
    bool done = false;
    // The coroutine takes its state as parameters, which are copied into its frame; captures would
    // stay in the lambda object and be gone if that died before the coroutine resumed.
    auto run = [](TextToSpeechService* s, bool* d) -> QCoro::Task<> {
      co_await s->speak(QStringLiteral("Hello there"));
      *d = true;
    };
    reactive::spawn(run(tts, &done));
    QTRY_VERIFY(tts->speaking());
    QVERIFY(!done);
    engine->finish();
    QTRY_VERIFY(done);
    QVERIFY(!tts->speaking());
  }

  void aNewUtteranceStopsTheRunningOne() {
    // Spawned, not run to its end: this utterance gets no finish(), so what ends it is the stop
    // made by the second speak.
    reactive::spawn(tts->speak(QStringLiteral("first")));
    QTRY_VERIFY(tts->speaking());
    bool secondDone = false;
    auto run = [](TextToSpeechService* s, bool* d) -> QCoro::Task<> {
      co_await s->speak(QStringLiteral("second"));
      *d = true;
    };
    reactive::spawn(run(tts, &secondDone));
    QTRY_COMPARE(engine->spoken, (QStringList{"first", "second"}));
    QTRY_VERIFY(tts->speaking());
    QVERIFY(!secondDone);  // the first one's end did not end the second
    engine->finish();
    QTRY_VERIFY(secondDone);
  }

  void aFailedSetUpIsTriedAgainByTheNextSpeak() {
    engine->failSetups = 1;
    reactive::spawn(tts->speak(QStringLiteral("one")));
    QTRY_COMPARE(engine->spoken.size(), 1);  // spoken with the engine's own settings
    QVERIFY(!tts->initialised());
    // The first utterance is ended before the next speak, so that the second text meets an idle
    // engine and the test is about set-up alone.
    engine->finish();
    reactive::spawn(tts->speak(QStringLiteral("two")));
    QTRY_VERIFY(tts->initialised());
    // One set-up that threw and one that passed.
    QCOMPARE(engine->setups, 2);
    QTRY_VERIFY(engine->spoken.contains("two"));
    engine->finish();
  }

  void onlyFinalResultsReachTheCaller() {
    QStringList heard;
    // runTask() returns although no word has been heard: listen() ends once listening has begun,
    // and the words come later through the callback.
    testing::runTask(stt->listen(
        5000, [&](const QString& w) { heard << w; }, 5000));
    QVERIFY(stt->listening());
    recognizer->hear("what is", false);
    recognizer->hear("what is the", false);
    QVERIFY(heard.isEmpty());
    recognizer->hear("what is the weather", true);
    QCOMPARE(heard, QStringList{"what is the weather"});
  }

  void noMatchIsTheOneErrorTheUserSees_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("toast");
    QTest::newRow("no match") << "error_no_match" << true;
    QTest::newRow("silence") << "error_speech_timeout" << false;
  }
  void noMatchIsTheOneErrorTheUserSees() {
    QFETCH(QString, error);
    QFETCH(bool, toast);
    testing::runTask(stt->listen(
        5000, [](const QString&) {}, 5000));
    // The error is raised on the fake as an engine would raise it. The checks follow without a
    // wait, so the service must have handled it within the emit.
    emit recognizer->error(error);
    QVERIFY(!stt->listening());
    QCOMPARE(toasts, toast ? QStringList{QStringLiteral("Didn’t catch that, try again!")} : QStringList());
  }

  void afterDisposeTheNextListenSetsTheRecognizerUpAgain() {
    testing::runTask(stt->listen(5000, [](const QString&) {}));
    QCOMPARE(recognizer->setups, 1);
    testing::runTask(stt->dispose());
    QVERIFY(!stt->initialised());
    QVERIFY(!stt->listening());
    testing::runTask(stt->listen(5000, [](const QString&) {}));
    // The counter belongs to one fake, so 2 also shows that dispose() kept the recogniser object;
    // a new one would stand at 1.
    QCOMPARE(recognizer->setups, 2);
  }

  void readAloudMarksFollowTheUtterance() {
    auto* chat = new ChatController;
    Deps::put(chat, QStringLiteral("speech"), true);
    const MessageModelPtr t = turn(0);
    chat->messages.set({t});
    // The marks are set by hand before speak(), in place of the action that starts a reading; what
    // is tested is that they are cleared when the utterance ends.
    chat->isSpeaking.set(true);
    t->speaking = true;
    chat->speakingIndex.set(t->turnIndex);
    reactive::spawn(chat->speak(QStringLiteral("Answer 0"), t));
    QTRY_VERIFY(tts->speaking());
    engine->finish();
    // The utterance ended: the action reads "Read aloud" again.
    QTRY_VERIFY(!chat->isSpeaking());
    QVERIFY(!t->speaking);
    // A later utterance (the voice mode's) never marks the turn: no listener is left behind.
    reactive::spawn(tts->speak(QStringLiteral("voice reply")));
    QTRY_VERIFY(tts->speaking());
    QVERIFY(!chat->isSpeaking());
    QVERIFY(!t->speaking);
    engine->finish();
  }

  void stopSpeakingFindsTheTurnByIdentity() {
    auto* chat = new ChatController;
    Deps::put(chat, QStringLiteral("speech"), true);
    const MessageModelPtr a = turn(0), b = turn(1), c = turn(2);
    chat->messages.set({a, b, c});
    chat->isSpeaking.set(true);
    c->speaking = true;
    chat->speakingIndex.set(2);
    reactive::spawn(chat->speak(QStringLiteral("Answer 2"), c));
    QTRY_VERIFY(tts->speaking());
    // The turn c moves from index 2 to index 1 while speakingIndex still says 2. A lookup by index
    // would find nothing and leave c marked as speaking.
    chat->messages.set({b, c});  // the list shifted: index 2 is no turn any more
    testing::runTask(chat->stopSpeaking());
    QVERIFY(!chat->isSpeaking());
    QVERIFY(!c->speaking);
    QVERIFY(!tts->speaking());
  }

  void stopSpeakingWithNoTurnClearsOnlyTheFlag() {
    auto* chat = new ChatController;
    Deps::put(chat, QStringLiteral("speech"), true);
    const MessageModelPtr a = turn(0);
    a->speaking = true;  // a mark that is not this chat's reading
    chat->messages.set({a});
    chat->isSpeaking.set(true);
    // -1 means that no turn is being read, so there is no turn whose mark may be cleared.
    chat->speakingIndex.set(-1);
    testing::runTask(chat->stopSpeaking());
    QVERIFY(!chat->isSpeaking());
    QVERIFY(a->speaking);
  }

  // A new chat in the middle of a reading, a dictation and a pending quick-tool suggestion ends
  // all three: nothing of the old thread speaks, listens or fills the new prompt.
  void newChatStopsReadingDictationAndThePendingSuggestion() {
    auto* chat = new ChatController;
    Deps::put(chat, QStringLiteral("speech"), true);
    const MessageModelPtr t = turn(0);
    chat->messages.set({t});
    chat->isSpeaking.set(true);
    t->speaking = true;
    chat->speakingIndex.set(0);
    reactive::spawn(chat->speak(QStringLiteral("Answer 0"), t));
    QTRY_VERIFY(tts->speaking());
    QStringList heard;
    reactive::spawn(stt->listen(5000, [&heard](const QString& w) { heard << w; }));
    QTRY_VERIFY(stt->listening());
    QuickToolUtils::selectedQuickToolsItem().set(QuickToolUtils::config().first());
    QuickToolUtils::pendingSuggestionIndex() = 0;

    testing::runTask(chat->newChat());
    QVERIFY(!tts->speaking());
    QVERIFY(!chat->isSpeaking());
    QVERIFY(!t->speaking);
    QCOMPARE(chat->speakingIndex(), -1);
    QVERIFY(!stt->listening());
    // The fake's own flag is checked besides the service's: the recogniser itself must have been
    // ended, not just the service's state reset.
    QVERIFY(!recognizer->listening);
    QVERIFY(!QuickToolUtils::pendingSuggestionIndex());
    QVERIFY(QuickToolUtils::selectedQuickToolsItem().value().isEmpty());
    // A later ready chat has nothing to write into its prompt.
    chat->onReady();
    // That nothing happens cannot be waited for, so the event loop gets 20 ms in which a late
    // write to the prompt would show.
    QTest::qWait(20);
    QVERIFY(chat->promptText().isEmpty());
    QVERIFY(heard.isEmpty());
  }
};

QTEST_MAIN(TestSpeech)
#include "tst_speech.moc"
