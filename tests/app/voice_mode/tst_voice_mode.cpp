// Voice mode, offscreen against devserver with fake speech engines: the introduction, the page's
// hint and sign-in state, listening and sending the words, what is spoken for a reply, and the
// cases where nothing is sent or spoken (blank words, a tap while a reply is read, a reply that
// comes back after the page closed, a failed request).
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/modules/voice_mode/controllers/voice_mode_controller.h"
#include "app/modules/voice_mode/views/voice_mode_intro_screen.h"
#include "app/modules/voice_mode/views/voice_mode_view.h"
#include "app/utils/app_texts_styles.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/speech/speech_recognizer.h"
#include "platform/speech/text_to_speech_engine.h"
#include "platform/widgets/svg_icon_button.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/theme_check.h"

using reactive::Deps;
using testing::visibleIn;

namespace {
// Stands in for the platform voice. It keeps the text handed to speak() and reports that reading
// has started, but never that it has finished. A reply therefore counts as being read until stop()
// emits cancelled(), which lets a test examine the speaking state for as long as it needs.
class FakeEngine : public speech::TextToSpeechEngine {
 public:
  using TextToSpeechEngine::TextToSpeechEngine;
  QStringList spoken;
  void setLanguage(const QString&) override {}
  void setPitch(double) override {}
  void setSpeechRate(double) override {}
  QList<QVariantMap> voices() const override { return {}; }
  void setVoice(const QVariantMap&) override {}
  void speak(const QString& text) override {
    spoken << text;
    // Queued, so started() arrives from the event loop after speak() has returned and tests have
    // to wait for the speaking state. With this as context, the call is dropped if the engine is
    // destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { emit started(); }, Qt::QueuedConnection);
  }
  void stop() override { emit cancelled(); }
};

// A microphone driven by the test: a session opened by listen() has no timer and stays open until
// hear(), stop() or cancel() closes it.
class FakeRecognizer : public speech::SpeechRecognizer {
 public:
  using SpeechRecognizer::SpeechRecognizer;
  int listens = 0;
  bool listening = false;
  bool initialize(QString*) override { return true; }
  bool hasPermission() override { return true; }
  bool isListening() const override { return listening; }
  // Ignores both numbers it is given. The count lets a test prove that a second tap opened no new
  // session.
  void listen(int, int) override {
    ++listens;
    listening = true;
    emit status("listening");
  }
  void stop() override {
    listening = false;
    emit status("notListening");
  }
  // Silent, unlike stop(): no status is emitted.
  void cancel() override { listening = false; }
  // Plays the end of an utterance. The flag falls before the first signal, so a slot asking
  // isListening() already gets false, and the words arrive between "notListening" and "done".
  void hear(const QString& words) {
    listening = false;
    emit status("notListening");
    emit result(words, true);
    emit status("done");
  }
};
}  // namespace

class TestVoiceMode : public testing::BackendTest {
  Q_OBJECT
  FakeEngine* engine = nullptr;
  // Like engine, a borrowed pointer filled in when the service calls its factory; init() registers
  // new services, so each test gets its own fakes.
  FakeRecognizer* recognizer = nullptr;
  QStringList& toasts = backend.toastTexts();

  // Matches part of the path, so "/app/get-prompt-response" and "//app/get-prompt-response" both
  // count.
  int voiceRequests() const {
    int n = 0;
    for (const auto& r : server->requests()) n += r.path.find("get-prompt-response") != std::string::npos;
    return n;
  }

 private slots:
  // Runs once; if the backend does not start, QtTest runs none of the tests.
  void initTestCase() { QVERIFY(backend.start(testing::Backend::Look::app)); }
  void init() {
    backend.reset();
    // The factory stores the fake as it creates it, which is how the tests reach the engine inside
    // the service.
    Deps::put(new TextToSpeechService([this](QObject* p) { return engine = new FakeEngine(p); }), {}, true);
    Deps::put(new SpeechToTextService([this](QObject* p) { return recognizer = new FakeRecognizer(p); }), {}, true);
  }
  // Widgets go first, so no page outlives the speech services removed after it.
  void cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->deleteLater();
    // deleteLater() only posts an event; this carries out the deletions now instead of at some
    // later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Deps::remove<TextToSpeechService>({}, true);
    Deps::remove<SpeechToTextService>({}, true);
    backend.clear(testing::Backend::Drop::none);
  }

  void theSpokenReplyJoinsItsPartsWithoutBlanks() {
    const QString s = VoiceModeView::spokenReply("Sunny.");
    QCOMPARE(s, QString("I'm Looking for the answer.Sunny.Thank you for a question, Let me know if you need anything "
                        "else."));
  }

  void theIntroductionSaysWhatVoiceModeDoes() {
    VoiceModeIntroScreen intro;
    intro.resize(1000, 700);
    intro.show();
    QStringList texts;
    for (auto* l : intro.findChildren<QLabel*>()) texts << l->text();
    QVERIFY(texts.contains("See What Voice Mode Can Really Pull Off"));
    QVERIFY(texts.contains("Built Around You"));
    QVERIFY(texts.contains("Voice mode may make errors - verify key info. Usage limits are subject to change"));
    QCOMPARE(intro.continueButton()->text(), QString("Continue"));
    // Depends on the resize above: 340 on both sides of a 1000 wide window leaves 320 between
    // them.
    QCOMPARE(intro.sideMargin(), 340);
  }

  void aThemeSwitchRecoloursTheIntroductionAndThePage_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("introduction") << "introduction";
    QTest::newRow("voice mode, signed out") << "signed out";
    QTest::newRow("voice mode, signed in") << "signed in";
  }
  void aThemeSwitchRecoloursTheIntroductionAndThePage() {
    QFETCH(QString, screen);
    // Signing in comes before the page is built, so the page starts out in that state.
    if (screen == "signed in") QVERIFY(backend.signInDemo());
    // Starts light so that the loop's first pass, dark, is a real switch; its second pass covers
    // the way back.
    testing::applyTheme(false);
    VoiceModeController controller;
    // Declared after the controller and so destroyed before it, since the view holds a pointer to
    // it.
    std::unique_ptr<QWidget> page;
    if (screen == "introduction") {
      page = std::make_unique<VoiceModeIntroScreen>();
    } else {
      page = std::make_unique<VoiceModeView>(&controller);
    }
    page->resize(1000, 700);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The filled button: Continue on the introduction, Login for a guest.
    QWidget* button = page->findChild<QWidget*>(screen == "introduction" ? "voiceIntroContinue" : "voiceSignInButton");
    QLabel* line = page->findChild<QLabel*>(screen == "introduction" ? "voiceIntroSmallPrint" : "voiceHint");
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      QCOMPARE(testing::pixelOf(page.get(), {2, -2}), t.pageBackground.rgb());
      if (screen != "signed in")
        QCOMPARE(testing::pixelOf(button, {10, button->height() / 2}), t.raisedBackground.rgb());
      if (screen == "introduction") {
        QCOMPARE(line->palette().color(QPalette::WindowText), t.secondaryText);
        // The cast is unchecked: this object name must stay on an SvgIconButton.
        QCOMPARE(static_cast<widgets::SvgIconButton*>(page->findChild<QWidget*>("voiceIntroClose"))->iconColor(),
                 std::optional<QColor>(t.icons));
      } else if (screen == "signed in") {
        auto* view = static_cast<VoiceModeView*>(page.get());
        QCOMPARE(line->palette().color(QPalette::WindowText), t.textColor);
        QCOMPARE(view->micButton()->iconColor(), std::optional<QColor>(t.icons));
        // Nothing is being read here, so Stop has the ordinary icon colour; during reading it
        // takes voiceStop instead.
        QCOMPARE(view->stopButton()->iconColor(), std::optional<QColor>(t.icons));
      }
    }
  }

  void aSignedOutUserSeesTheSignInState() {
    VoiceModeController controller;
    VoiceModeView view(&controller);
    view.show();
    QVERIFY(visibleIn(view.signInState()));
    QVERIFY(!visibleIn(view.micButton()));
  }

  void theWordsAreSentAndTheReplyIsSpoken() {
    QVERIFY(backend.signInDemo());
    VoiceModeController controller;
    VoiceModeView view(&controller);
    view.show();
    QVERIFY(!visibleIn(view.signInState()));
    QCOMPARE(view.hint()->text(), QString("Enable microphone access in settings.\nTap mic to speak (5s)"));
    view.micButton()->click();
    QTRY_COMPARE(recognizer->listens, 1);
    // The fake's count rises before it emits "listening", so this waits for the service itself to
    // register the session before hear() ends it.
    QTRY_VERIFY(controller.speechToText()->listening());
    recognizer->hear("what is the weather today");
    QTRY_COMPARE(engine->spoken.size(), 1);
    QVERIFY(engine->spoken[0].startsWith("I'm Looking for the answer. Today looks mild"));
    QVERIFY(engine->spoken[0].endsWith(" Thank you for a question, Let me know if you need anything else."));
    // While the reply is read, the microphone does nothing; Stop ends the reading.
    QTRY_VERIFY(controller.textToSpeech()->speaking());
    QCOMPARE(view.stopButton()->iconColor(), std::optional<QColor>(appTheme().voiceStop));
    view.micButton()->click();
    // Something that must not happen cannot be awaited, so a wrong second session gets 50 ms to
    // show up; the count must stay at 1 from the first tap.
    QTest::qWait(50);
    QCOMPARE(recognizer->listens, 1);
    view.stopButton()->click();
    QTRY_VERIFY(!controller.textToSpeech()->speaking());
    QCOMPARE(view.stopButton()->iconColor(), std::optional<QColor>(appTheme().icons));
  }

  void blankWordsSendNothing() {
    QVERIFY(backend.signInDemo());
    VoiceModeController controller;
    VoiceModeView view(&controller);
    view.micButton()->click();
    QTRY_COMPARE(recognizer->listens, 1);
    recognizer->hear("   ");
    QTest::qWait(100);
    QCOMPARE(voiceRequests(), 0);
  }

  void aReplyAfterThePageClosedIsDropped() {
    QVERIFY(backend.signInDemo());
    // On the heap, so the view can be destroyed in mid-request while the controller lives on until
    // the end.
    auto* controller = new VoiceModeController;
    auto* view = new VoiceModeView(controller);
    reactive::spawn(view->_callAPI("what is the weather today"));
    delete view;  // closed while the request runs
    QTRY_COMPARE(voiceRequests(), 1);
    // The server has the request by now; this leaves time for its answer to come back to a page
    // that is gone.
    QTest::qWait(300);
    QVERIFY(engine->spoken.isEmpty());
    delete controller;
  }

  // Each row answers with HTTP 200, so the failure lies in the body: a refusal carrying its own
  // message, a success lacking a status field, or nothing at all. An empty toast column means that
  // no toast may appear.
  void aFailedRequestIsToldAndNotSpoken_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << 200 << R"({"success":false,"message":"Voice is busy"})"
                             << "Voice is busy";
    QTest::newRow("success without status") << 200 << R"({"success":true,"reply":"x"})"
                                            << "";
    QTest::newRow("empty reply") << 200 << ""
                                 << "Something went wrong";
  }
  void aFailedRequestIsToldAndNotSpoken() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, toast);
    QVERIFY(backend.signInDemo());
    devserver::ReplyOverride o;
    o.status = status;
    o.contentType = "application/json";
    o.body = body.toStdString();
    // The client puts this path after the base address as it stands ("//app/..."), whatever the
    // server makes of the double slash.
    QVERIFY(server->overrideReply("//app/get-prompt-response", o));
    QVERIFY(server->overrideReply("/app/get-prompt-response", o));
    VoiceModeController controller;
    VoiceModeView view(&controller);
    testing::runTask(view._callAPI("hello"));
    // Cleared before the checks, because a failing check returns at once and would skip it.
    server->clearReplyOverrides();
    QVERIFY(engine->spoken.isEmpty());
    // Compares the whole list, so a surplus toast fails too.
    QCOMPARE(toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
  }

  // One controller serves both calls, which shows that the sign-in state is not fixed when it is
  // constructed.
  void theEndpointAnswersSignedInUsersOnly() {
    VoiceModeController controller;
    const auto reply = [&] {
      auto task = controller.callGetVoicePromptApi("hello");
      std::optional<QJsonObject> out;
      // Turns a task with a result into one without, for runTask(). The task is a parameter rather
      // than a capture, so the coroutine frame owns it; out is written through the pointer before
      // runTask() returns.
      auto wrap = [](QCoro::Task<std::optional<QJsonObject>> t, std::optional<QJsonObject>* o) -> QCoro::Task<> {
        *o = co_await t;
      };
      testing::runTask(wrap(std::move(task), &out));
      return out;
    };
    QVERIFY(!reply());  // a guest is refused
    QVERIFY(backend.signInDemo());
    const auto ok = reply();
    QVERIFY(ok);
    // The server echoes the prompt, which proves that the words reached it.
    QCOMPARE(ok->value("prompt").toString(), QString("hello"));
  }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output is included below; QtTest finds
// the test slots through it.
QTEST_MAIN(TestVoiceMode)
#include "tst_voice_mode.moc"
