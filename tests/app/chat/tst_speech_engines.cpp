// The real speech engines: flite through Qt TextToSpeech (into a PulseAudio null sink that the
// test's runner starts), and pocketsphinx hearing recordings that flite makes at test time, also
// through the prompt field's microphone. The services load them from the speech module at their
// first use; the tests of the engines themselves link them directly.
#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_startup.h"
#include "app/data/config/theme_service.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"
#include "platform/speech/speech_module.h"
#include "platform/speech_engines/pocketsphinx_recognizer.h"
#include "platform/speech_engines/qt_text_to_speech_engine.h"
#include "tests/support/test_support.h"
#include "tests/support/time_scale.h"

using reactive::Deps;

namespace {
const int kWaitMs = testing::scaledMs(30000);

// A 16 kHz mono 16-bit WAV file of `ms` of silence.
void writeSilence(const QString& path, int ms) {
  const quint32 bytes = quint32(16 * ms * 2);
  QByteArray wav("RIFF");
  const auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + bytes);
  wav.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(16000);
  u32(32000);
  u16(2);
  u16(16);
  wav.append("data");
  u32(bytes);
  wav.append(QByteArray(int(bytes), '\0'));
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(wav);
}
}  // namespace

class TestSpeechEngines : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  QString question;  // a flite recording of a short question
  QString silence;   // two seconds of nothing
  QStringList toasts;

  static speech::PocketsphinxRecognizer* recognizerOn(const QString& file, QObject* parent) {
    return new speech::PocketsphinxRecognizer(
        speech::defaultModelDir(),
        [file](QObject* owner) -> speech::AudioSource* { return new speech::WavFileSource(file, owner); }, parent);
  }

 private slots:
  void initTestCase() {
    initLogger();
    AppTextStyles::registerFonts();
    MyToast::setSink([this](const QString& m, int) { toasts << m; });
    themeService();
    question = dir.filePath("question.wav");
    QCOMPARE(QProcess::execute("flite", {"-voice", "slt", "-t", "what is the weather today", "-o", question}), 0);
    silence = dir.filePath("silence.wav");
    writeSilence(silence, 2000);
  }

  // Start-up registers speech without making it: a prompt field with a microphone makes neither
  // service; a service made loads the speech module only when it speaks or sets up, not when it
  // stops what never spoke; and the engine loads its voices at first use.
  void speechIsMadeOnFirstUse() {
    QVERIFY(!Deps::isRegistered<TextToSpeechService>());
    testing::runTask(_initServices());
    QVERIFY(Deps::isRegistered<TextToSpeechService>());
    QVERIFY(Deps::isRegistered<SpeechToTextService>());
    {
      PromptField::Options o;
      o.onSpeechResult = [](const QString&) {};
      PromptField field(o);
      field.show();
      QVERIFY(field.micButton());
    }
    QVERIFY(!Deps::findIfMade<TextToSpeechService>());
    QVERIFY(!Deps::findIfMade<SpeechToTextService>());
    TextToSpeechService* tts = Deps::find<TextToSpeechService>();
    SpeechToTextService* stt = Deps::find<SpeechToTextService>();
    testing::runTask(tts->stop());
    testing::runTask(stt->stop());
    QVERIFY(!stt->isListening());
    QVERIFY(!speech::SpeechModule::isLoaded());
    testing::runTask(tts->init());
    QVERIFY(tts->initialised());
    QVERIFY(speech::SpeechModule::isLoaded());
    speech::QtTextToSpeechEngine engine(QStringLiteral("flite"));
    engine.stop();
    QVERIFY(!engine.loaded());
    QVERIFY(!engine.voices().isEmpty());
    QVERIFY(engine.loaded());
    // The other tests put services of their own.
    Deps::remove<TextToSpeechService>({}, true);
    Deps::remove<SpeechToTextService>({}, true);
  }

  // Without the speech module, reading aloud and dictation end as they do without audio: the user
  // is told, nothing is left waiting or marked.
  void withoutTheModuleTheUserIsTold() {
    speech::SpeechModule::setPath(dir.filePath("missing/libvarnel_speech.so"));
    Deps::put(new TextToSpeechService, {}, true);
    Deps::put(new SpeechToTextService, {}, true);
    toasts.clear();
    auto* chat = new ChatController;
    Deps::put(chat, QStringLiteral("speech"), true);
    auto turn = std::make_shared<MessageModel>(QString("c"), MessageModel::newContentKey(),
                                               MessageModel::newHeaderKey(), 0, MessageModel::kNoFeedback,
                                               QString("<p>Answer</p>"), QString("q"), UserType::user);
    chat->messages.set({turn});
    turn->speaking = true;
    chat->isSpeaking.set(true);
    testing::runTask(chat->speak(QStringLiteral("Answer"), turn));
    QCOMPARE(toasts, QStringList{QStringLiteral("Audio output is not available")});
    QVERIFY(!chat->isSpeaking());
    QVERIFY(!turn->speaking);

    toasts.clear();
    PromptField::Options o;
    QStringList heard;
    o.onSpeechResult = [&heard](const QString& words) { heard << words; };
    PromptField field(o);
    field.show();
    field.micButton()->click();
    QTRY_COMPARE(toasts, QStringList{QStringLiteral("No microphone found")});
    QVERIFY(!Deps::find<SpeechToTextService>()->listening());
    QVERIFY(heard.isEmpty());

    Deps::remove<ChatController>(QStringLiteral("speech"), true);
    Deps::remove<TextToSpeechService>({}, true);
    Deps::remove<SpeechToTextService>({}, true);
    speech::SpeechModule::setPath({});
  }

  void fliteSpeaksAndTheUtteranceEnds() {
    TextToSpeechService tts;
    bool sawSpeaking = false;
    tts.speaking.listen(this, [&](const bool& on) { sawSpeaking |= on; });
    testing::runTask(tts.speak(QStringLiteral("Hello from the speech test.")));
    QVERIFY(tts.initialised());
    QVERIFY(sawSpeaking);
    QVERIFY(!tts.speaking());
  }

  void pocketsphinxHearsAFliteRecording() {
    auto* rec = recognizerOn(question, this);
    QString why;
    QVERIFY2(rec->initialize(&why), qPrintable(why));
    QString finalWords;
    QStringList statuses;
    connect(rec, &speech::SpeechRecognizer::result, this, [&](const QString& w, bool final) {
      if (final) finalWords = w;
    });
    connect(rec, &speech::SpeechRecognizer::status, this, [&](const QString& s) { statuses << s; });
    rec->listen(10000, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(statuses.contains("done"), kWaitMs);
    QVERIFY2(finalWords.contains("weather"), qPrintable(finalWords));
    QCOMPARE(statuses.first(), QString("listening"));
    delete rec;
  }

  void silenceGivesNoWords() {
    auto* rec = recognizerOn(silence, this);
    QVERIFY(rec->initialize(nullptr));
    QStringList errors, finals;
    connect(rec, &speech::SpeechRecognizer::error, this, [&](const QString& e) { errors << e; });
    connect(rec, &speech::SpeechRecognizer::result, this, [&](const QString& w, bool final) {
      if (final) finals << w;
    });
    rec->listen(5000, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kWaitMs);
    QCOMPARE(errors, QStringList{"error_speech_timeout"});
    QVERIFY(finals.isEmpty());
    delete rec;
  }

  void dictationPutsTheWordsInThePromptField() {
    Deps::put(new SpeechToTextService([this](QObject* p) { return recognizerOn(question, p); }), {}, true);
    PromptField::Options o;
    PromptField* field = nullptr;
    o.onSpeechResult = [&field](const QString& words) { field->setText(words); };
    PromptField f(o);
    field = &f;
    f.resize(600, 140);
    f.show();
    QVERIFY(f.micButton());
    f.micButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.text().contains("weather"), kWaitMs);
    Deps::remove<SpeechToTextService>({}, true);
  }
};

QTEST_MAIN(TestSpeechEngines)
#include "tst_speech_engines.moc"
