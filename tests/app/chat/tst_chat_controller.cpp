// The chat controller against the local backend: the query of a question, what each scripted
// answer leaves in the turn whatever the chunk boundaries, re-asking short answers, Stop, the
// ways a request can fail, the stopping events, the history reload, the tool selection, the
// per-turn update signals, and the rule for opening backend links.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QJsonObject>
#include <QTest>
#include <optional>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat/controllers/answer_finisher.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/frame_throttle.h"
#include "app/modules/chat/controllers/streamed_answer_buffer.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/login/controllers/account_session.h"
#include "app/utils/html_cleaner.h"
#include "app/utils/link_policy.h"
#include "app/utils/string_ext.h"
#include "devserver/src/server.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

using testing::runTask;

// Needed because the query test keeps its space id in a std::optional<QString> data column, and
// QTest::addColumn and QFETCH work through Qt's meta-type system. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Upper bound for the waits on a condition. Such a wait ends as soon as its condition holds, so a
// large value costs time only in a run that is going to fail.
const int kWaitMs = testing::scaledMs(15000);

// Everything a turn shows, for comparing two turns.
struct TurnView {
  // Held by value, so a view taken before a controller is removed can still be compared
  // afterwards. chatId is stored but differenceTo does not look at it: equal turns of two
  // different threads count as equal.
  QString answer, chatId, sourceHtml, allsourceHtml, shoppingBannerHtml;
  QStringList followUps;
  QList<ImageModel> images;
  QList<MapData> places;
  bool isLoading = false, isDeepResearch = false, isCanvas = false;

  explicit TurnView(const MessageModel& m)
      : answer(m.answer),
        chatId(m.chatId),
        sourceHtml(m.sourceHtml.value_or("<none>")),
        allsourceHtml(m.allsourceHtml.value_or("<none>")),
        shoppingBannerHtml(m.shoppingBannerHtml.value_or("<none>")),
        followUps(m.followUpQuestions.value_or(QStringList{"<none>"})),
        images(m.imageList.value_or(QList<ImageModel>())),
        places(m.mapList.value_or(QList<MapData>())),
        isLoading(m.isLoading),
        isDeepResearch(m.isDeepResearch),
        isCanvas(m.isCanvas) {}

  // Returns an empty string when the turns agree, which is what callers test for, and otherwise
  // one entry per differing part. Answers and follow-ups are printed in full because their text
  // explains the failure; the other parts are only named.
  QString differenceTo(const TurnView& o) const {
    QStringList d;
    if (answer != o.answer) d << "answer:\n" + answer + "\n<->\n" + o.answer;
    if (sourceHtml != o.sourceHtml) d << "sourceHtml";
    if (allsourceHtml != o.allsourceHtml) d << "allsourceHtml";
    if (shoppingBannerHtml != o.shoppingBannerHtml) d << "shoppingBannerHtml";
    if (followUps != o.followUps) d << "followUps: " + followUps.join('|') + " <-> " + o.followUps.join('|');
    if (images != o.images) d << "images";
    if (places != o.places) d << "places";
    if (isLoading != o.isLoading || isDeepResearch != o.isDeepResearch || isCanvas != o.isCanvas) d << "flags";
    return d.join("\n");
  }
};

// Stands in for the history service so that a test can count the reloads the chat controller asks
// for, without any request being made.
class FakeHistory : public ChatHistoryController {
 public:
  // The counter belongs to the test and must outlive this object. It lets the test read the count
  // without keeping a pointer to what it registered in Deps.
  explicit FakeHistory(int* calls) : calls_(calls) {}
  QCoro::Task<> fetchUserChatHistory() override {
    ++*calls_;
    co_return;
  }

 private:
  int* calls_;
};

// A controller whose saved-thread look-up answers from the test.
class SavedAnswerController : public ChatController {
 public:
  using ChatController::SavedAnswerInfo;
  // Left empty, it plays the case where the thread has no saved report or document.
  std::optional<SavedAnswerInfo> saved;
  // One entry per look-up, in order, so a test can check both which thread was asked for and that
  // it was asked for once.
  QStringList askedFor;

 protected:
  // Finishes without waiting for anything. The tool is ignored here, so the titles for both tools
  // are in the same answer and the controller has to pick the one that fits.
  QCoro::Task<std::optional<SavedAnswerInfo>> _getChatById(QString chatId, ToolTypesEnum tool) override {
    Q_UNUSED(tool);
    askedFor << chatId;
    co_return saved;
  }
};

// Keeps the order in which the query is stored, so comparing the result with an expected list
// checks the order of the keys as well as their presence.
QStringList keysOf(const devserver::Request& r) {
  QStringList keys;
  for (const auto& [k, v] : r.query) keys << QString::fromStdString(k);
  return keys;
}

QString valueOf(const devserver::Request& r, const char* key) { return QString::fromStdString(r.queryValue(key)); }

}  // namespace

// The scenarios are written once and the backend started; every row then gets fresh state from
// init(). A prompt doubles as the choice of the scripted answer: asking "three" plays the scenario
// of that name, and words after it, as in "short recover_at=2", are its options.
class TestChatController : public testing::BackendTest {
  Q_OBJECT
  testing::ScenarioFolder& scenarios = backend.scenarios();
  // A reference to the backend's own list, not a copy: toasts raised later show up here, and
  // clearing it clears the backend's. The first half of each pair is the text shown.
  QList<QPair<QString, int>>& toasts = backend.toasts();

  QString base() const { return QString::fromStdString(server->baseUrl()); }
  // Both variables are set before the reload, so the settings pick up the new pair together. Call
  // it before the request it is meant for. The default idle timeout is long enough to stay out of
  // the way; tests about silence pass a few hundred milliseconds instead.
  void pointAt(const QString& baseUrl, int idleTimeoutMs = 60000) {
    qputenv("VARNEL_API_BASE_URL", baseUrl.toUtf8());
    qputenv("VARNEL_STREAM_IDLE_TIMEOUT_MS", QByteArray::number(idleTimeoutMs));
    AppSettings::reload();
  }
  // A QVERIFY in a helper leaves only the helper. A failed write is recorded as a test failure,
  // but the caller carries on with its next statement.
  void writeScenario(const QString& name, const QByteArray& text) { QVERIFY(scenarios.write(name, text)); }
  QByteArray shipped(const QString& name) { return scenarios.read(name); }
  // A long answer (more than the finisher takes at once) in escaped chunks, then its end and keywords.
  static QStringList longAnswerChunks() {
    // Sixty chunks of twenty paragraphs, numbered straight through: chunk 2, paragraph 3 is number
    // 2 * 20 + 3 = 43, and the last is 1199. At nearly 80 characters each this makes more than
    // 90,000 characters. Quotes and closing slashes are escaped as they are inside a JSON string.
    QStringList chunks;
    for (int i = 0; i < 60; ++i) {
      QString chunk;
      for (int k = 0; k < 20; ++k)
        chunk += QString("<p class=\\\"n\\\">Paragraph %1: a walk in Central Park.Then the subway home.<\\/p>")
                     .arg(i * 20 + k);
      chunks << chunk;
    }
    return chunks;
  }
  // `oneChunk`: all but the first two chunks in a single message event (an answer of two chunks or
  // fewer is asked again).
  static QByteArray longAnswerScenario(bool oneChunk = false) {
    QByteArray text;
    QStringList chunks = longAnswerChunks();
    // Gives exactly three messages, the fewest that are accepted without asking again. The third
    // holds the remaining 58 chunks, 1160 paragraphs, so it alone is longer than 64 * 1024
    // characters.
    if (oneChunk) chunks = QStringList{chunks[0], chunks[1], chunks.mid(2).join(QString())};
    for (const QString& chunk : chunks) text += "event: message\ndata: \"" + chunk.toUtf8() + "\"\n\n";
    // The keywords follow the end of the answer, so linking has to wait for, or build on, the
    // final clean. longAnswerFinal() applies the two in the same order.
    text += "event: message_complete\ndata: \"done\"\n\n";
    text += "event: keywords\ndata: " + longAnswerKeywords() + "\n\n";
    text += "event: ChatHistoryId\ndata: \"long-1\"\n\n";
    return text;
  }
  // One url has the __KEYWORD__ placeholder and the other has none, so both kinds of link are
  // made. longAnswerFinal() repeats these two entries and has to be changed together with them.
  static QByteArray longAnswerKeywords() {
    return R"([{"keyword":"Central Park","url":"https://k.example/?q=__KEYWORD__"},{"keyword":"subway","url":"https://k.example/s"}])";
  }
  // What the turn holds at the end of that answer: the final clean, then the keyword links.
  static QString longAnswerRaw() {
    // Each chunk is put back in quotes, as it stands on its data line, and decoded separately,
    // because the stream is decoded one message at a time too.
    QString raw;
    for (const QString& chunk : longAnswerChunks()) raw += HtmlCleaner::decodeStreamChunk("\"" + chunk + "\"");
    return raw;
  }
  static QString longAnswerFinal() {
    // The expected text comes from the same cleaning and linking functions the application uses,
    // run in place on the whole answer. The long-answer tests therefore check the route off the UI
    // thread, not the cleaning rules themselves.
    const QList<KeywordLink> links{
        KeywordLink::fromJson(QJsonObject{{"keyword", "Central Park"}, {"url", "https://k.example/?q=__KEYWORD__"}}),
        KeywordLink::fromJson(QJsonObject{{"keyword", "subway"}, {"url", "https://k.example/s"}})};
    return ChatController::hyperlinkKeywordsInHtml(HtmlCleaner::cleanHtmlContent(longAnswerRaw()), links);
  }
  // Every transform off the UI thread done and its result handed over.
  static void drainFinisher() {
    // One round is not enough: a result is handed over through the event loop, and a transform
    // queued behind it starts from that result, which puts new work in the pool. Each round
    // finishes the running work and then delivers it. Twenty leaves ample room for the two steps
    // of a long answer.
    for (int i = 0; i < 20; ++i) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }
  // The id u-42 is what the query tests expect back as uid.
  void signIn() { backend.fakeSignIn("u-42", "ana@example.com", "token", "refresh"); }
  // The controller holds the field's content and the prompt text separately, and typing would
  // change both. Setting only one would leave a state the user cannot produce.
  static void setPrompt(ChatController& c, const QString& text) {
    c.promptController.set(text);
    c.promptText.set(text);
  }
  // Returns when the submit has ended, re-asked attempts included, so the requests can be counted
  // straight away. For a long answer the final clean may still be on its way; see drainFinisher().
  // Use it only on an idle controller, since submitting while one is generating means Stop.
  static void ask(ChatController& c, const QString& text, std::optional<QString> spaceId = std::nullopt) {
    setPrompt(c, text);
    runTask(c.handleSubmit(std::move(spaceId)));
  }
  // The nt values in the order the requests reached the server. A question starts at 0 and each
  // automatic repeat counts one up, so {0, 1, 2} reads as one question asked three times, and {0,
  // 0} as two questions asked once each.
  QList<int> ntsSent() const {
    QList<int> nts;
    for (const auto& r : server->requestsTo("/search")) nts << valueOf(r, "nt").toInt();
    return nts;
  }
  // Compares the whole text, so a toast that merely contains the wording does not count.
  bool toasted(const QString& text) const {
    for (const auto& t : toasts)
      if (t.first == text) return true;
    return false;
  }
  bool anyTurnContains(const ChatController& c, const QString& text) const {
    for (const auto& m : c.messages())
      if (m->answer.contains(text)) return true;
    return false;
  }

 private slots:
  void initTestCase() {
    QVERIFY(scenarios.isValid());
    // The rich answer cut into pieces of N bytes, wherever they fall.
    QByteArray rich = shipped("rich");
    // The pace line would only slow the pieces down. The placeholder is fixed to "rich" because
    // the answer quotes its prompt: asked as "richbytes1" it would otherwise quote that name and
    // differ from the reference for a reason that has nothing to do with chunks.
    rich.replace("@pace 15\n", "").replace("{{prompt}}", "rich");
    // Size 1 splits everything that can be split, including event names, escapes and the two UTF-8
    // bytes of an é. Size 1000 does the opposite and puts many lines into one piece.
    for (int n : {1, 2, 3, 7, 64, 1000})
      writeScenario(QString("richbytes%1").arg(n), "@chunks bytes " + QByteArray::number(n) + "\n" + rich);
    writeScenario("richlines", "@chunks line\n" + rich);
    writeScenario("longend", longAnswerScenario());
    writeScenario("longone", longAnswerScenario(true));
    // Exactly the number of messages that is accepted without a repeat. It sends neither an end
    // event nor a thread id, which the tool selection test relies on for its row without a thread
    // id.
    writeScenario("three",
                  "event: message\ndata: \"<p>One \"\n\nevent: message\ndata: \"two \\\"2\\\"\"\n\n"
                  "event: message\ndata: \"three<\\/p>\"\n\n");
    // The pause after the first message is the window in which tests act: they wait until the
    // answer shows only the first word, then press Stop or replace the thread.
    writeScenario("slow",
                  "event: message\ndata: \"<p>one\"\n\n@delay 700\nevent: message\ndata: \" two\"\n\n"
                  "event: message\ndata: \" three</p>\"\n\nevent: message_complete\ndata: \"done\"\n");
    // No blank lines separate the events, so only the next event line ends the one before. The
    // follow-up list breaks off inside its second string, and the keyword list starts with a bare
    // string instead of an object. Although the answer contains the word "two", the expected text
    // has no link for it.
    writeScenario("framing",
                  "data: \"before any event\"\n"
                  "event:message\n"
                  "data: \"<p>not a message</p>\"\n"
                  "event: message\n"
                  "data: \"<p>One \"\n"
                  "data: \"two \"\n"
                  "data: \"three</p>\"\n"
                  "data:\"kept prefix\"\n"
                  "data: \n"
                  ": a comment\n"
                  "id: 7\n"
                  "event: message_complete\n"
                  "data: \"done\"\n"
                  "event: followUpQuestions\n"
                  "data: [\"First question?\",\"Second que\n"
                  "event: keywords\n"
                  "data: [\"One\", {\"keyword\":\"two\",\"url\":\"https://k.example/?q=__KEYWORD__\"}]\n"
                  "event: ChatHistoryId\n"
                  "data: \"abc\"\n"
                  "event: ChatHistoryId\n"
                  "data: \"\"\n"
                  "event: somethingNew\n"
                  "data: whatever\n");
    QVERIFY(backend.start());
  }
  // Runs before every data row as well as every plain test. It undoes the address and timeout a
  // previous test may have set, and empties the log so that searches in it see only the current
  // row.
  void init() {
    backend.reset(testing::Backend::Client::none);
    pointAt(base());
    AppLog::instance().clear();
  }
  void cleanup() {
    reactive::Deps::reset();
    // The link test installs an opener that refers to a local list. It has to be taken out before
    // another test could call it, and doing so here also covers a test that stopped at a failed
    // check.
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    backend.clear(testing::Backend::Drop::none);
  }

  // --- the question and its query ---

  void blankPromptSendsNothing() {
    ChatController c;
    // Spaces, tabs and line breaks alone count as no question. The check comes before anything is
    // changed: no turn appears and the controller does not start generating.
    ask(c, "  \t\n ");
    QVERIFY(c.messages().isEmpty());
    QVERIFY(!c.isGenerating());
    QVERIFY(server->requestsTo("/search").empty());
  }

  void queryFollowsTheFixedOrder_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<int>("tool");
    QTest::addColumn<std::optional<QString>>("spaceId");
    QTest::addColumn<QStringList>("keys");
    // Three cases have to be told apart: no space, a named space, and a space id that is present
    // but empty.
    const std::optional<QString> noSpace;
    const std::optional<QString> space("sp-1");
    // The form for guests and for temporary chats. It leaves out what ties a question to an
    // account: the user id, the current thread and the two tool flags.
    const QStringList shortForm{"prompt",        "nt", "key", "auth", "is_image", "image_url", "source_link_res",
                                "request_source"};
    // The signed-in form has the same keys in the same order, with the user and thread inserted
    // after auth and the tool flags after is_image.
    const QStringList fullForm{"prompt",
                               "nt",
                               "key",
                               "auth",
                               "uid",
                               "currentChatId",
                               "is_image",
                               "is_canvas",
                               "is_deep_research",
                               "image_url",
                               "source_link_res",
                               "request_source"};
    QTest::newRow("guest") << false << false << int(ToolTypesEnum::none) << noSpace
                           << shortForm + QStringList{"temp_sess_id"};
    // Fixes the order of the two optional keys: the space comes before the guest's session id,
    // which stays last.
    QTest::newRow("guest in a space") << false << false << int(ToolTypesEnum::none) << space
                                      << shortForm + QStringList{"space_id", "temp_sess_id"};
    QTest::newRow("signed in") << true << false << int(ToolTypesEnum::none) << noSpace << fullForm;
    // An empty space id is treated as no space: the key is left out rather than sent without a
    // value.
    QTest::newRow("signed in, empty space id")
        << true << false << int(ToolTypesEnum::none) << std::optional<QString>("") << fullForm;
    QTest::newRow("signed in, space") << true << false << int(ToolTypesEnum::none) << space
                                      << fullForm + QStringList{"space_id"};
    // A temporary chat drops the account's keys even though the user is signed in. It does not
    // turn into a guest request either, as there is no temp_sess_id.
    QTest::newRow("temporary chat") << true << true << int(ToolTypesEnum::none) << noSpace << shortForm;
    QTest::newRow("canvas") << true << false << int(ToolTypesEnum::canvas) << noSpace << fullForm;
    QTest::newRow("deep research") << true << false << int(ToolTypesEnum::deepResearch) << noSpace << fullForm;
  }
  void queryFollowsTheFixedOrder() {
    QFETCH(bool, signedIn);
    QFETCH(bool, temporary);
    QFETCH(int, tool);
    QFETCH(std::optional<QString>, spaceId);
    QFETCH(QStringList, keys);
    if (signedIn) signIn();
    ChatController c;
    // The query is built from the controller's state at the moment of submitting, so everything
    // that shapes it has to be set before ask().
    c.isTemporaryChat.set(temporary);
    c.selectedTool.set(ToolTypesEnum(tool));
    c.globalChatId.set("thread-7");
    ask(c, "  How are you?  ", spaceId);

    const auto sent = server->requestsTo("/search");
    QCOMPARE(int(sent.size()), 1);
    const devserver::Request& r = sent.front();
    QCOMPARE(keysOf(r), keys);
    // The surrounding blanks are removed for the request only; the end of this test checks that
    // the turn still has them.
    QCOMPARE(valueOf(r, "prompt"), QString("How are you?"));
    QCOMPARE(valueOf(r, "nt"), QString("0"));
    QCOMPARE(valueOf(r, "key"), GeneralProvider::encryptedIpAddress());
    // The expected value is worked out afresh here, so the check depends on equal input giving
    // equal encrypted text.
    QCOMPARE(valueOf(r, "auth"), StringExt::encrypted(signedIn ? "1" : "0"));
    QCOMPARE(valueOf(r, "is_image"), QString());
    // Without an image this key still carries a fixed text, not an empty value.
    QCOMPARE(valueOf(r, "image_url"), QString("File: ''"));
    QCOMPARE(valueOf(r, "source_link_res"), QString("true"));
    QCOMPARE(valueOf(r, "request_source"), QString("windows"));
    // The expected key list decides which values are looked at, so a row needs no further flags to
    // say which form it uses.
    if (keys.contains("uid")) {
      QCOMPARE(valueOf(r, "uid"), QString("u-42"));
      QCOMPARE(valueOf(r, "currentChatId"), QString("thread-7"));
      QCOMPARE(valueOf(r, "is_canvas"), QString(tool == int(ToolTypesEnum::canvas) ? "1" : "0"));
      QCOMPARE(valueOf(r, "is_deep_research"), QString(tool == int(ToolTypesEnum::deepResearch) ? "1" : "0"));
    }
    if (keys.contains("space_id")) QCOMPARE(valueOf(r, "space_id"), *spaceId);
    // The controller remembers the session id it sent. When none belongs in the query it must not
    // have made one up, so it stays empty.
    if (keys.contains("temp_sess_id"))
      QCOMPARE(valueOf(r, "temp_sess_id"), c.tempSessionId());
    else
      QVERIFY(c.tempSessionId().isEmpty());
    // The turn keeps the prompt as typed.
    QCOMPARE(c.messages().size(), 1);
    QCOMPARE(c.messages().first()->prompt, QString("  How are you?  "));
    QCOMPARE(c.messages().first()->userType, UserType::user);
  }

  void valuesArriveIntact_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("spaceId");
    // Every character here has a meaning in a url: unescaped, the ampersand would end the value,
    // the hash would cut off the rest of the query, and a plus could be read as a blank.
    QTest::newRow("separators") << "a&b+c#d=e f"
                                << "s&p+a#c=e 1";
    // Unescaped, these values would add a second nt, uid and auth. The test therefore also checks
    // that nt is still 0, that uid is still the signed-in user, and that no key was added.
    QTest::newRow("looks like more keys") << "x&nt=9&uid=evil"
                                          << "1&auth=1";
    // Shows encoding and decoding happening exactly once. The text %2B must arrive as those three
    // characters; one decoding too many would turn it into a plus sign.
    QTest::newRow("percent and plus") << "100% + 50%2B"
                                      << "%20";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße, 東京 🚀 ✓") << QString::fromUtf8("espaço");
  }
  void valuesArriveIntact() {
    QFETCH(QString, prompt);
    QFETCH(QString, spaceId);
    signIn();
    ChatController c;
    ask(c, prompt, spaceId);
    const auto sent = server->requestsTo("/search");
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(valueOf(sent.front(), "prompt"), prompt);
    QCOMPARE(valueOf(sent.front(), "space_id"), spaceId);
    QCOMPARE(valueOf(sent.front(), "nt"), QString("0"));
    QCOMPARE(valueOf(sent.front(), "uid"), QString("u-42"));
    // The twelve keys of the signed-in form and space_id.
    QCOMPARE(keysOf(sent.front()).size(), 13);
  }

  void guestSessionIdIsNewForEveryRequest() {
    ChatController c;
    ask(c, "first");
    // Copied now because the second question replaces the controller's id. Each request is then
    // matched with the id that was current when it was sent.
    const QString first = c.tempSessionId();
    ask(c, "second");
    const auto sent = server->requestsTo("/search");
    QCOMPARE(int(sent.size()), 2);
    QCOMPARE(valueOf(sent[0], "temp_sess_id"), first);
    QCOMPARE(valueOf(sent[1], "temp_sess_id"), c.tempSessionId());
    QCOMPARE(first.size(), 12);
    QVERIFY(first != c.tempSessionId());
  }

  // --- what an answer leaves in its turn ---

  void chunkBoundariesDoNotMatter_data() {
    QTest::addColumn<QString>("scenario");
    for (const char* name :
         {"richbytes1", "richbytes2", "richbytes3", "richbytes7", "richbytes64", "richbytes1000", "richlines"})
      QTest::newRow(name) << QString(name);
  }
  void chunkBoundariesDoNotMatter() {
    QFETCH(QString, scenario);
    ChatController reference, chunked;
    // Both controllers get the same thread id because a thread id of their own would be a
    // difference that does not come from the chunks.
    chunked.globalChatId.set("fixed-thread");
    reference.globalChatId.set("fixed-thread");
    signIn();  // the thread id then follows currentChatId
    ask(reference, "rich");
    ask(chunked, scenario);
    QCOMPARE(reference.messages().size(), 1);
    QCOMPARE(chunked.messages().size(), 1);
    // Both turns are reduced to views, so a difference in any compared part is named in the
    // failure message, not just reported as unequal.
    const TurnView want(*reference.messages().first()), got(*chunked.messages().first());
    QVERIFY2(got.differenceTo(want).isEmpty(), qPrintable(got.differenceTo(want)));
    QCOMPARE(chunked.globalChatId(), QString("fixed-thread"));
  }

  void richAnswerFillsEveryPart() {
    ChatController c;
    ask(c, "rich");
    QCOMPARE(c.messages().size(), 1);
    const MessageModel& t = *c.messages().first();
    QVERIFY(!t.isLoading);
    QVERIFY(!c.isGenerating());
    QVERIFY2(t.answer.startsWith("<h2>Coffee in Paris</h2>\n<p>For <strong>rich</strong>"), qPrintable(t.answer));
    // None of the escapes of the JSON strings may be left: no escaped quote, no escaped slash, and
    // no backslash followed by the letter n where a line break belongs.
    QVERIFY(!t.answer.contains("\\\"") && !t.answer.contains("<\\/") && !t.answer.contains("\\n"));
    QVERIFY2(t.answer.contains(
                 "<a href=\"https://search.example.com/?q=hand%20grinder\" target=\"_blank\">hand grinder</a>"),
             qPrintable(t.answer));
    QVERIFY(t.answer.contains("<a href=\"https://search.example.com/?q=espresso\" target=\"_blank\">espresso</a>"));
    QVERIFY(
        t.sourceHtml->startsWith("<div class=\"ai-source-link-block\"><a class=\"ai-sourcelink-card\" "
                                 "href=\"https://guide.example.com/paris-coffee\""));
    QCOMPARE(t.sourceHtml->count("class=\"ai-sourcelink-card\""), 2);
    QVERIFY(t.allsourceHtml->startsWith("<div class=\"source-link-list\">"));
    QCOMPARE(t.allsourceHtml->count("class=\"scard\""), 2);
    QVERIFY(t.shoppingBannerHtml->startsWith("<div class=\"ai-ads-block\">"));
    QCOMPARE(t.shoppingBannerHtml->count("class=\"product-card\""), 3);
    QCOMPARE(t.imageList->size(), 3);  // the second images event is appended
    QCOMPARE(t.imageList->at(2).title, QString("A small coffee roaster"));
    QCOMPARE(t.mapList->size(), 3);
    QCOMPARE(*t.mapList->at(0).title, QString::fromUtf8("Café Lumière"));
    QCOMPARE(*t.mapList->at(1).stars, 4.0);
    QCOMPARE(*t.followUpQuestions, (QStringList{"Which café is open on Sundays?", "How do I choose a hand grinder?",
                                                "What is the difference between filter coffee and espresso?"}));
    QVERIFY(c.globalChatId().startsWith("chat_"));
    QCOMPARE(t.chatId, c.globalChatId());
  }

  void answersStayOutOfTheLogsByDefault() {
    // Static because a Qt message handler is a plain function pointer, so the lambdas below cannot
    // capture a local list. It keeps its content between calls and is therefore cleared first.
    static QStringList chatDebug;
    chatDebug.clear();
    auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
      if (type == QtDebugMsg && QByteArray(context.category) == "varnel.chat") chatDebug << m;
    });
    ChatController c;
    ask(c, "rich");
    // The previous handler goes back before the checks. A failed QVERIFY returns at once and would
    // otherwise leave this handler installed for the tests that follow.
    qInstallMessageHandler(previous);
    QVERIFY(c.messages().first()->answer.contains("Coffee in Paris"));
    QVERIFY2(chatDebug.isEmpty(), qPrintable(chatDebug.join('\n').left(300)));
    // Asked for, the debug output is there.
    QLoggingCategory::setFilterRules("varnel.chat.debug=true");
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
      if (type == QtDebugMsg && QByteArray(context.category) == "varnel.chat") chatDebug << m;
    });
    ChatController asked;
    ask(asked, "three");
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(chatDebug.contains("New event received: message"));
    // Not in the application log either, whatever the build.
    for (const LogRecord& r : AppLog::instance().records()) {
      QVERIFY2(!r.message.contains("Coffee in Paris"), qPrintable(r.message.left(200)));
      QVERIFY2(!r.message.contains("ai-source-link-block"), qPrintable(r.message.left(200)));
    }
  }

  void defaultAnswerLinksItsKeywords() {
    ChatController c;
    ask(c, "default");
    const QString answer = c.messages().first()->answer;
    // A keyword inside an existing link stays as it is; one with an empty url is not linked.
    QVERIFY(answer.contains("<a href=\"https://docs.example.com/guide\" target=\"_blank\">practical guide</a>"));
    QVERIFY(!answer.contains("q=practical"));
    QVERIFY(answer.contains("<a href=\"https://search.example.com/?q=example\" target=\"_blank\">example</a>"));
    QVERIFY(!answer.contains("q=overview"));
    // The line breaks and the indentation inside the code block have to survive the cleaning,
    // since there they are part of the text.
    QVERIFY2(
        answer.contains("<pre><code class=\"language-cpp\">int add(int a, int b) {\n  return a + b;\n}\n</code></pre>"),
        qPrintable(answer));
    QCOMPARE(c.messages().first()->followUpQuestions->size(), 3);
  }

  void textAndLineEndsArriveWhole_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("followUps");
    QTest::newRow("unicode") << "unicode"
                             << QStringList{QString::fromUtf8("Un café crème, s'il vous plaît"),
                                            QString::fromUtf8("東京"), QString::fromUtf8("rocket 🚀🚀 in the sky ✨."),
                                            QString::fromUtf8("<p>Déjà vu: 🎉 Größe, Ελληνικά, Русский, 日本語.</p>")}
                             << QStringList{QString::fromUtf8("Où est le café ?"), QString::fromUtf8("Что дальше?"),
                                            QString::fromUtf8("🚀 more?")};
    QTest::newRow("crlf") << "crlf"
                          << QStringList{"<p>Lines end in CR LF here, in CR alone here, and here the CR and the LF of one "
                                         "line end come in two chunks.</p>"}
                          << QStringList{"<none>"};
  }
  void textAndLineEndsArriveWhole() {
    QFETCH(QString, scenario);
    QFETCH(QStringList, parts);
    QFETCH(QStringList, followUps);
    ChatController c;
    ask(c, scenario);
    QCOMPARE(c.messages().size(), 1);
    const TurnView t(*c.messages().first());
    for (const QString& part : parts) QVERIFY2(t.answer.contains(part), qPrintable(t.answer));
    QCOMPARE(t.followUps, followUps);
    QVERIFY(!t.isLoading);
    QCOMPARE(ntsSent(), QList<int>{0});
  }

  void framingFollowsTheLineRules() {
    ChatController c;
    ask(c, "framing");
    QCOMPARE(c.messages().size(), 1);
    const MessageModel& t = *c.messages().first();
    // Two data lines after one event line are two messages; a data line
    // without a blank keeps its prefix; "event:message" is another event's name.
    QCOMPARE(t.answer, QString("<p>One two three</p>data:\"kept prefix\""));
    QCOMPARE(*t.followUpQuestions, QStringList{"First question?"});  // cut off inside the second
    QCOMPARE(c.globalChatId(), QString("abc"));                      // the empty id changed nothing
    QCOMPARE(t.chatId, QString("abc"));
    QCOMPARE(ntsSent(), QList<int>{0});  // four messages: no re-ask
    // Data in front of the first event line has no event to belong to. Had it been passed on, its
    // text would turn up in the log cleared by init().
    bool skipped = false;
    for (const auto& r : AppLog::instance().records()) skipped |= r.message.contains("before any event");
    QVERIFY(!skipped);  // never reached the message handler
  }

  // --- short answers ---

  void shortAnswersAreAskedAgain_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QList<int>>("nts");
    QTest::addColumn<bool>("dropped");
    // Five requests are the limit: the question itself and four repeats. After the fifth short
    // answer the turn is removed and the user is told.
    QTest::newRow("always short") << "short" << QList<int>{0, 1, 2, 3, 4} << true;
    // The repeats stop with the first answer that is long enough. Here attempts 0 and 1 are short
    // and attempt 2 is taken, so the turn stays.
    QTest::newRow("good on the third try") << "short recover_at=2" << QList<int>{0, 1, 2} << false;
    QTest::newRow("three messages are enough") << "three" << QList<int>{0} << false;
    // A failed status that brings no events is handled like a short answer, not like a lost
    // connection: it is repeated up to the same limit and ends with the same toast.
    QTest::newRow("error status without events") << "server_error" << QList<int>{0, 1, 2, 3, 4} << true;
  }
  void shortAnswersAreAskedAgain() {
    QFETCH(QString, prompt);
    QFETCH(QList<int>, nts);
    QFETCH(bool, dropped);
    ChatController c;
    QList<bool> generating;
    // Every change is recorded, not just the final state. One true and one false mean that the
    // flag does not drop between two attempts, where a view would briefly show Send instead of
    // Stop.
    c.isGenerating.listen(this, [&generating](bool v) { generating << v; });
    ask(c, prompt);
    QCOMPARE(ntsSent(), nts);
    // The first request is not a retry: {0, 1, 2} gives a count of 2.
    QCOMPARE(c.retryCount, nts.size() - 1);
    // The controller stays generating until the last re-request has ended.
    QCOMPARE(generating, (QList<bool>{true, false}));
    QCOMPARE(toasted("Can't Generate Answer"), dropped);
    QCOMPARE(c.messages().size(), dropped ? 0 : 1);
    if (!dropped) {
      const MessageModel& t = *c.messages().first();
      QVERIFY(!t.isLoading);
      QCOMPARE(t.prompt, prompt);
      if (prompt == "three")
        QCOMPARE(t.answer, QString("<p>One two \"2\"three</p>"));
      else
        QVERIFY2(t.answer.startsWith("<h2>Overview</h2>"), qPrintable(t.answer));
    }
  }

  // The bound is per question: a later question is asked again as often as the first was.
  void everyQuestionMayBeAskedAgainFourTimes() {
    ChatController c;
    ask(c, "short");
    // Requests and toasts of the first question are dropped so that the counts below belong to the
    // second alone. If the retry count carried over, the second question would be given up too
    // early.
    server->clearRequests();
    toasts.clear();
    ask(c, "short");
    QCOMPARE(ntsSent(), (QList<int>{0, 1, 2, 3, 4}));
    QVERIFY(toasted("Can't Generate Answer"));
    QVERIFY(c.messages().isEmpty());
    ask(c, "default");  // a good answer is still taken
    QCOMPARE(c.messages().size(), 1);
  }

  // --- Stop ---

  void stopEndsTheStreamAndTheNextQuestionRuns() {
    ChatController c;
    QSignalSpy focus(&c, &ChatController::promptFocusRequested);
    setPrompt(c, "stalled");
    bool firstDone = false;
    // The pointers are parameters because those are copied into the coroutine's frame. Captures
    // would live in the lambda object instead, which a coroutine does not keep alive.
    auto first = [](ChatController* c, bool* done) -> QCoro::Task<> {
      co_await c->handleSubmit();
      *done = true;
    };
    auto running = first(&c, &firstDone);
    // Stop is to hit an answer that is already showing, so the test waits for the first text.
    // Stopping before anything has arrived is the next test's case.
    QTRY_VERIFY_WITH_TIMEOUT(!c.messages().isEmpty() && !c.messages().first()->answer.isEmpty(), kWaitMs);
    QVERIFY(c.isGenerating());

    // Send and Stop are the same call; which one it is depends on whether the controller is
    // generating.
    runTask(c.handleSubmit());  // the button shows Stop
    QVERIFY(!c.isGenerating());
    QVERIFY(c.messages().isEmpty());
    // The question is back in the field, as typed.
    QCOMPARE(c.promptController(), QString("stalled"));
    QCOMPARE(c.promptText(), QString("stalled"));
    QCOMPARE(focus.count(), 1);
    QVERIFY(!c.streamingServices().current());

    // The next question at once, before the stopped stream has reported its end.
    ask(c, "default");
    // Only the new question's turn may be there. The end of the stopped stream can arrive while
    // this one runs, and must neither end it nor add to it.
    QCOMPARE(c.messages().size(), 1);
    QVERIFY(c.messages().first()->answer.startsWith("<h2>Overview</h2>"));
    QVERIFY(!c.messages().first()->isLoading);
    QVERIFY(!c.isGenerating());
    QCOMPARE(ntsSent(), (QList<int>{0, 0}));  // the stopped question was not asked again
    // The first submit still has to return. It works on the local controller and flag, so the test
    // may not leave before it has finished.
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, kWaitMs);
    QVERIFY(toasts.isEmpty());
  }

  void stopWhileSendingIsQuiet() {
    testing::SilentServer quiet;
    // A short idle timeout is set on purpose. If Stop left the request running, it would expire
    // during the test and raise the failure toast that stalledServerEndsTheQuestion() expects.
    pointAt(quiet.baseUrl(), 300);
    ChatController c;
    setPrompt(c, "hello");
    // Not awaited: the server stays silent, so the submit is still waiting when the second one
    // below stops it.
    auto running = c.handleSubmit();
    QVERIFY(c.isGenerating());
    runTask(c.handleSubmit());
    QVERIFY(!c.isGenerating());
    QVERIFY(c.messages().isEmpty());
    QTest::qWait(500);  // longer than the idle timeout
    QVERIFY(toasts.isEmpty());
    QVERIFY(c.messages().isEmpty());
    QVERIFY(!c.isGenerating());
  }

  void stopInOneChatLeavesTheOther() {
    ChatController a, b;
    setPrompt(a, "slow");
    setPrompt(b, "slow");
    auto runA = a.handleSubmit();
    auto runB = b.handleSubmit();
    // Both chats must be in the pause after the first message at the same time. Only then would a
    // stream shared between controllers show up as both stopping.
    QTRY_VERIFY_WITH_TIMEOUT(!a.messages().isEmpty() && a.messages().first()->answer == "<p>one" &&
                                 !b.messages().isEmpty() && b.messages().first()->answer == "<p>one",
                             kWaitMs);
    runTask(a.handleSubmit());
    QVERIFY(!a.isGenerating());
    QVERIFY(b.isGenerating());
    QTRY_VERIFY_WITH_TIMEOUT(!b.isGenerating(), kWaitMs);
    // The untouched chat gets the text that was still to come, so its stream was not merely left
    // open but went on delivering.
    QCOMPARE(b.messages().first()->answer, QString("<p>one two three</p>"));
    QVERIFY(a.messages().isEmpty());
  }

  void longAnswerEndsWithTheSameResult_data() {
    QTest::addColumn<QString>("scenario");
    QTest::newRow("in chunks") << "longend";
    // Longer than the part of a chunk taken at a time.
    QTest::newRow("in one chunk") << "longone";
  }
  void longAnswerEndsWithTheSameResult() {
    // The final clean and the keyword links of a long answer run off the UI thread; the turn shows
    // the streamed text meanwhile and ends as the transforms done in place would leave it.
    QFETCH(QString, scenario);
    // These three checks guard the test itself. The answer must be long enough to leave the UI
    // thread, longer than the piece taken at a time, and must come out differently from the
    // streamed and the final clean; otherwise the two stages below could not be told apart.
    QVERIFY(longAnswerRaw().size() > AnswerFinisher::kOffThreadChars);
    QVERIFY(longAnswerRaw().size() > 64 * 1024);
    QVERIFY(HtmlCleaner::cleanHtmlContent(longAnswerRaw()) != HtmlCleaner::cleanStreamedHTML(longAnswerRaw()));
    ChatController c;
    QString shownAtEnd;
    bool loadingEnded = false;
    // Records the answer at the first moment the turn stops loading. That is before the final text
    // is in place, so it shows what the user sees in between.
    connect(&c, &ChatController::turnChanged, this, [&](const MessageModelPtr& t, ChatController::TurnChanges what) {
      if ((what & ChatController::loadingChanged) && !t->isLoading && !loadingEnded) {
        loadingEnded = true;
        shownAtEnd = t->answer;
      }
    });
    ask(c, scenario);
    QCOMPARE(c.messages().size(), 1);
    const MessageModelPtr turn = c.messages().first();
    // A wait, not a plain comparison, because the submit can return while the clean and the links
    // are still being worked out.
    QTRY_COMPARE_WITH_TIMEOUT(turn->answer, longAnswerFinal(), kWaitMs);
    QVERIFY(!turn->isLoading);
    QCOMPARE(shownAtEnd, HtmlCleaner::cleanStreamedHTML(longAnswerRaw()));
    QCOMPARE(turn->chatId, QString("long-1"));
  }

  void longAnswerResultForALeftTurnIsDropped() {
    // The thread is replaced while the end of a long answer is worked out: the result is dropped.
    ChatController c;
    MessageModelPtr left;
    auto other = std::make_shared<MessageModel>("saved", MessageModel::newContentKey(), MessageModel::newHeaderKey(), 0,
                                                MessageModel::kNoFeedback, "<p>saved answer</p>", "saved question",
                                                UserType::bot);
    int changesOfLeft = 0;
    connect(&c, &ChatController::turnChanged, this, [&](const MessageModelPtr& t, ChatController::TurnChanges what) {
      // Counted before left is set, so the signal that triggers the replacement is not included.
      // What is counted are the signals for the turn after it has left the list, and there must be
      // none.
      if (t == left) ++changesOfLeft;
      // Replaces the thread from inside the signal, at the very point where the streaming has
      // ended and the final transforms are still to come.
      if ((what & ChatController::loadingChanged) && !t->isLoading && !left) {
        left = t;
        c.messages.set({other});
      }
    });
    ask(c, "longend");
    // Gives a late result every chance to arrive. Without this the checks below could pass simply
    // because the work had not finished yet.
    drainFinisher();
    // Makes sure the replacement took place at all; the other checks would mean little without it.
    QVERIFY(left);
    QCOMPARE(left->answer, HtmlCleaner::cleanStreamedHTML(longAnswerRaw()));
    QCOMPARE(changesOfLeft, 0);
    QCOMPARE(c.messages().size(), 1);
    QCOMPARE(other->answer, QString("<p>saved answer</p>"));
  }

  void finisherKeepsTheOrderAndTakesShortAnswersAtOnce_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<QStringList>("applied");
    // Run at once, each takes the answer given; queued, the second takes the first's result.
    QTest::newRow("short") << 100 << true << QStringList{"aa>a1", "ax>x2"};
    // The length is exactly the limit, so the limit itself already counts as long. The second
    // call's own text with the x is passed over: it starts from the first result, ending in a1,
    // and appends 2, which leaves 12 as the last two characters.
    QTest::newRow("long") << int(AnswerFinisher::kOffThreadChars) << false << QStringList{"aa>a1", "a1>12"};
  }
  void finisherKeepsTheOrderAndTakesShortAnswersAtOnce() {
    QFETCH(int, length);
    QFETCH(bool, atOnce);
    QFETCH(QStringList, applied);
    AnswerFinisher finisher;
    QStringList got;
    const QString answer(length, u'a');
    finisher.run(
        answer, [](const QString& a) { return a + "1"; },
        [&](const QString& before, const QString& after) { got << before.right(2) + ">" + after.right(2); });
    finisher.run(
        answer + "x", [](const QString& a) { return a + "2"; },
        [&](const QString& before, const QString& after) { got << before.right(2) + ">" + after.right(2); });
    // Checked before the event loop has run. Short answers have already been applied inside run(),
    // while results from the pool are handed over only later, so a queued one cannot have arrived
    // yet.
    QCOMPARE(got.size(), atOnce ? 2 : 0);
    drainFinisher();
    QVERIFY(!finisher.isBusy());
    QCOMPARE(got, applied);
  }

  void answerStaysWithItsOwnTurn() {
    // The thread is replaced (another conversation opened) while an answer streams: the other
    // conversation's turns are left alone.
    ChatController c;
    setPrompt(c, "slow");
    auto running = c.handleSubmit();
    QTRY_VERIFY_WITH_TIMEOUT(!c.messages().isEmpty() && c.messages().first()->answer == "<p>one", kWaitMs);
    auto other = std::make_shared<MessageModel>("saved", MessageModel::newContentKey(), MessageModel::newHeaderKey(), 0,
                                                MessageModel::kNoFeedback, "<p>saved answer</p>", "saved question",
                                                UserType::bot);
    // Done during the scenario's pause, with two more messages and the end still to come. They
    // have to go to the turn they were asked for, not to whichever turn is now in the list.
    c.messages.set({other});
    QTRY_VERIFY_WITH_TIMEOUT(!c.isGenerating(), kWaitMs);
    QCOMPARE(c.messages().size(), 1);
    QCOMPARE(other->answer, QString("<p>saved answer</p>"));
    QVERIFY(!other->isLoading);
    QCOMPARE(ntsSent(), QList<int>{0});
  }

  // --- failures ---

  void sendFailureEndsTheQuestion() {
    testing::SilentServer closed;
    // The address is read while the server is still listening. Closing it afterwards leaves an
    // address at which nobody answers, so the connection itself fails.
    const QString url = closed.baseUrl();
    closed.close();
    pointAt(url);
    ChatController c;
    ask(c, "Where is my answer?");
    QVERIFY(!c.isGenerating());
    QVERIFY(c.messages().isEmpty());
    QVERIFY(toasted("Something went wrong"));
    QCOMPARE(c.promptController(), QString("Where is my answer?"));  // ready to be sent again
    bool logged = false;
    for (const auto& r : AppLog::instance().records()) logged |= r.level == LogLevel::error;
    QVERIFY(logged);

    // The same controller is used again with the text left in its field, which shows that a
    // failure leaves nothing behind that would block the next question.
    pointAt(base());
    ask(c, c.promptController());
    QCOMPARE(c.messages().size(), 1);
    QVERIFY(!c.messages().first()->isLoading);
  }

  void stalledServerEndsTheQuestion_data() {
    QTest::addColumn<bool>("silent");  // true: the server never answers at all
    QTest::newRow("stalls in the middle of the answer") << false;
    QTest::newRow("never answers") << true;
  }
  void stalledServerEndsTheQuestion() {
    QFETCH(bool, silent);
    testing::SilentServer quiet;
    // The idle timeout is what ends both rows; without it the submit would go on waiting. The
    // silent row talks to a different server, so its requests are not in the main server's list
    // and are not counted.
    pointAt(silent ? quiet.baseUrl() : base(), 400);
    ChatController c;
    ask(c, "stalled");
    QVERIFY(!c.isGenerating());
    QVERIFY(toasted("Something went wrong"));
    if (silent) {
      // With no text received there is nothing worth keeping, so the turn is removed. In the other
      // row the partial answer stays and is marked as cut off.
      QVERIFY(c.messages().isEmpty());
    } else {
      QCOMPARE(ntsSent(), QList<int>{0});  // not asked again
      QCOMPARE(c.messages().size(), 1);
      QVERIFY(!c.messages().first()->isLoading);
      QVERIFY(c.messages().first()->isCutOff);
      QCOMPARE(c.messages().first()->answer, QString("<p>The answer starts, and then the server goes quiet"));
    }
  }

  void droppedConnectionKeepsWhatArrived() {
    ChatController c;
    ask(c, "dropped");
    QCOMPARE(c.messages().size(), 1);
    // The text ends in the middle of a word and with its paragraph still open. It is kept just as
    // it came, with nothing completed or trimmed.
    QCOMPARE(c.messages().first()->answer, QString("<h2>Partial answer</h2>\n<p>The first part of the answer arrives, "
                                                   "and then the connection is lost in the mid"));
    QVERIFY(!c.messages().first()->isLoading);
    QVERIFY(!c.isGenerating());
    // Marked as cut off, and the user is told; it is not asked again.
    QVERIFY(c.messages().first()->isCutOff);
    QVERIFY(toasted("The connection was lost before the answer was complete"));
    QCOMPARE(ntsSent(), QList<int>{0});
  }

  // --- the stopping events ---

  void notSafeAddsAFinishedNotice() {
    ChatController c;
    ask(c, "not_safe");
    // The notice is a turn of its own after the question. The question's turn stays in the list
    // with an empty answer and must have stopped loading, or it would look as if an answer were
    // still due.
    QCOMPARE(c.messages().size(), 2);
    const MessageModel& asked = *c.messages().at(0);
    const MessageModel& notice = *c.messages().at(1);
    QVERIFY(!asked.isLoading);
    QCOMPARE(asked.answer, QString());
    QCOMPARE(notice.userType, UserType::bot);
    QVERIFY(!notice.isLoading);
    QCOMPARE(notice.prompt, QString());
    QCOMPARE(notice.turnIndex, 1);
    QCOMPARE(notice.answer,
             QString("<p>This question may lead to content for adults only. Please verify you are 18 years "
                     "of age or older by creating a <strong>FREE</strong> account to continue.</p>"));
    // The scenario goes on sending after the stopping event. That text may not appear in either
    // turn.
    QVERIFY(!anyTurnContains(c, "must not be shown"));
    QVERIFY(!c.isGenerating());
    QCOMPARE(ntsSent(), QList<int>{0});
  }

  void ipLimitRemovesTheTurnAndOffersSignIn() {
    ChatController c;
    QSignalSpy limit(&c, &ChatController::limitReached);
    ask(c, "ip_limit");
    QVERIFY(c.messages().isEmpty());
    // The allowance is set to zero on the spot, and the signal is sent once. The answer was
    // shorter than three messages, yet it is not asked again, because the event has ended the
    // question.
    QCOMPARE(c.guestAllowance(), 0);
    QCOMPARE(limit.count(), 1);
    QVERIFY(!c.isGenerating());
    QCOMPARE(ntsSent(), QList<int>{0});
  }

  // --- history, tools ---

  void historyReloadsAfterASignedInAnswer_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("reloads");
    QTest::newRow("signed in") << true << true << "default" << 1;
    QTest::newRow("guest") << false << true << "default" << 0;
    QTest::newRow("no history service") << true << false << "default" << 0;
    QTest::newRow("stopped by the notice") << true << true << "not_safe" << 1;
    // The first attempt is short and the second is good, and the history is reloaded after each,
    // which gives two.
    QTest::newRow("once per asked attempt") << true << true << "short recover_at=1" << 2;
  }
  void historyReloadsAfterASignedInAnswer() {
    QFETCH(bool, signedIn);
    QFETCH(bool, registered);
    QFETCH(QString, scenario);
    QFETCH(int, reloads);
    if (signedIn) signIn();
    int calls = 0;
    // Registered before the question is asked, so the controller can find it when the answer ends.
    // The row without it shows that a missing service is simply passed over.
    if (registered) reactive::Deps::put<ChatHistoryController>(new FakeHistory(&calls));
    ChatController c;
    ask(c, scenario);
    QCOMPARE(calls, reloads);
  }

  // A guest asks, then signs in: the thread goes to the account and the signed-in chat reads it
  // back from the backend. Each turn keeps what its answer showed, the parts the saved thread
  // does not hold (the keyword links, the shopping offers, the follow-up questions) included, and
  // so does a question of the guest's that the backend filed in a thread of its own.
  void signInCarriesTheGuestsTurnsOverWhole_data() {
    QTest::addColumn<QStringList>("questions");
    QTest::newRow("one question") << QStringList{"rich"};
    QTest::newRow("two questions") << QStringList{"rich", "default"};
  }
  void signInCarriesTheGuestsTurnsOverWhole() {
    QFETCH(QStringList, questions);
    auto* guest = reactive::Deps::put(new ChatController, QStringLiteral("default"));
    for (const QString& question : questions) ask(*guest, question);
    // The final texts must be in place before the views are taken, or an intermediate answer would
    // be recorded as what the guest saw.
    drainFinisher();
    const QString thread = guest->globalChatId();
    QCOMPARE(guest->messages().size(), questions.size());
    QList<TurnView> shown;
    for (const auto& turn : guest->messages()) shown << TurnView(*turn);
    // Makes sure the guest's answer had its keyword links to begin with. If both sides lacked
    // them, the comparison at the end would still succeed.
    QVERIFY(shown[0].answer.contains(
        "<a href=\"https://search.example.com/?q=hand%20grinder\" target=\"_blank\">hand grinder</a>"));

    testing::Backend::startClient();
    QVERIFY(backend.signInDemo());
    // Needs the signed-in account and the guest's controller still registered. The arguments for
    // the shell are taken after this step and before that controller is removed below.
    runTask(handGuestThreadToAccount());
    QCOMPARE(backend.sent("/assignSessionChatToUser"), std::size_t(1));
    const QVariant handOver = shellArgumentsAfterSignIn();
    // The shell's own chat takes over from the guest's.
    QVERIFY(reactive::Deps::remove<ChatController>(QStringLiteral("default")));
    reactive::Deps::put(new ChatHistoryController);
    reactive::Navigator root(0, nullptr, false);
    // onChatArgument() reads the arguments of the current route, so a page has to be pushed with
    // them first. They are cleared right after the call so that no later chat picks them up.
    root.pushPage("/chat", new QWidget, handOver);
    ChatController signedIn;
    runTask(signedIn.onChatArgument());
    reactive::Navigator::clearRouteArguments();

    // Without this request the turns could match merely because they had been passed along
    // locally, and the backend's copy would not have been involved.
    QCOMPARE(backend.sent("/app/getchatcontent"), std::size_t(1));  // read back from the backend
    QCOMPARE(signedIn.globalChatId(), thread);
    QStringList prompts;
    for (const auto& turn : signedIn.messages()) prompts << turn->prompt;
    QCOMPARE(prompts, questions);
    for (int i = 0; i < questions.size(); ++i) {
      const TurnView carried(*signedIn.messages().at(i));
      QVERIFY2(carried.differenceTo(shown[i]).isEmpty(), qPrintable(carried.differenceTo(shown[i])));
    }
  }

  // How the guest's turns and the ones the backend gives back are joined. A turn is written as its
  // question, "~" after it for an answer still streaming, "+" for a liked one; the result names
  // where each turn comes from (g: the guest's, s: the backend's) and "cut off" after one that
  // broke off.
  void carryOverJoinsTheGuestsAndTheSavedTurns_data() {
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("joined");
    // Turns are matched by their question. A question found on both sides gives one turn, the
    // guest's, because that one still has everything that was shown.
    QTest::newRow("the backend gives back the last question")
        << QStringList{"Q1", "Q2"} << QStringList{"Q2"} << QStringList{"g:Q1", "g:Q2"};
    QTest::newRow("it gives back every question")
        << QStringList{"Q1", "Q2"} << QStringList{"Q1", "Q2"} << QStringList{"g:Q1", "g:Q2"};
    QTest::newRow("nothing given back") << QStringList{"Q1"} << QStringList{} << QStringList{"g:Q1"};
    // The guest's turn is kept, but the like is taken over from the saved one, so joining does not
    // lose the account's feedback.
    QTest::newRow("the account's like") << QStringList{"Q1", "Q2"} << QStringList{"Q1+", "Q2"}
                                        << QStringList{"g:Q1+", "g:Q2"};
    // Each guest turn pairs with one saved turn at most. The first Q1 is used up by the guest's,
    // the second has no partner and stays as the backend's own, between its neighbours.
    QTest::newRow("a question asked again on the backend's side")
        << QStringList{"Q1", "Q2"} << QStringList{"Q1", "Q1", "Q2"} << QStringList{"g:Q1", "s:Q1", "g:Q2"};
    QTest::newRow("questions the guest never had")
        << QStringList{"G"} << QStringList{"S1", "S2"} << QStringList{"g:G", "s:S1", "s:S2"};
    // The exception to the guest's turn winning: one that is still streaming is incomplete, so the
    // finished saved turn takes its place.
    QTest::newRow("an answer still streaming, given back")
        << QStringList{"Q1", "Q2~"} << QStringList{"Q1", "Q2"} << QStringList{"g:Q1", "s:Q2"};
    // With no saved turn to fall back on, the unfinished one is kept. Its stream ends with the
    // guest's chat, so it stops loading and is marked as cut off.
    QTest::newRow("an answer still streaming, not given back")
        << QStringList{"Q1", "Q2~"} << QStringList{"Q1"} << QStringList{"g:Q1", "g:Q2 cut off"};
  }
  void carryOverJoinsTheGuestsAndTheSavedTurns() {
    QFETCH(QStringList, shown);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, joined);
    // Keyed by address, so the join has to return the very turns it was given. A copy would have
    // no entry here and would print with nothing in front of the colon.
    QHash<const MessageModel*, QString> origin;
    auto turns = [&origin](const QStringList& specs, const QString& from) {
      QList<MessageModelPtr> out;
      for (QString spec : specs) {
        const bool loading = spec.endsWith('~'), liked = spec.endsWith('+');
        // Removes the mark so that the prompt is the bare question: "Q2~" becomes Q2 with loading
        // set. Left in place, the mark would keep the question from matching its saved
        // counterpart.
        if (loading || liked) spec.chop(1);
        MessageModelOptions options;
        options.isLoading = loading;
        out << std::make_shared<MessageModel>("thread-1", MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                              int(out.size()), liked ? MessageModel::kLiked : MessageModel::kNoFeedback,
                                              "<p>" + from + " " + spec + "</p>", spec, UserType::bot, options);
        origin.insert(out.last().get(), from);
      }
      return out;
    };
    QStringList got;
    for (const MessageModelPtr& t : ChatController::carriedOver(turns(shown, "g"), turns(saved, "s"))) {
      // Holds in every row: nothing will deliver more text to a joined turn, so one left loading
      // would never finish.
      QVERIFY(!t->isLoading);
      got << origin.value(t.get()) + ":" + t->prompt + (t->feedbackState == MessageModel::kLiked ? "+" : "") +
                 (t->isCutOff ? " cut off" : "");
    }
    QCOMPARE(got, joined);
  }

  void toolSelectionAfterTheAnswer_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("toolAfter");
    QTest::addColumn<QString>("title");
    const int none = int(ToolTypesEnum::none), research = int(ToolTypesEnum::deepResearch),
              canvas = int(ToolTypesEnum::canvas);
    QTest::newRow("deep research with its saved report") << research << "default" << true << none << "Report";
    QTest::newRow("canvas with its saved document") << canvas << "default" << true << none << "Document";
    QTest::newRow("deep research, nothing saved") << research << "default" << false << none << "";
    // The scenario "three" sends no thread id, so there is nothing to look up and the tool stays
    // selected. In the row above an id does arrive, and the tool is cleared even though nothing
    // was saved for it.
    QTest::newRow("deep research, no thread id") << research << "three" << false << research << "";
    QTest::newRow("no tool") << none << "default" << false << none << "";
  }
  void toolSelectionAfterTheAnswer() {
    QFETCH(int, tool);
    QFETCH(QString, scenario);
    QFETCH(bool, saved);
    QFETCH(int, toolAfter);
    QFETCH(QString, title);
    signIn();
    SavedAnswerController c;
    // Each tool has its own title and summary in the same record. Mixing them up would show as
    // "Document" on a deep research turn or "Report" on a canvas one.
    if (saved) c.saved = SavedAnswerController::SavedAnswerInfo{"Report", "About it", "Document", "Its summary"};
    c.selectedTool.set(ToolTypesEnum(tool));
    ask(c, scenario);
    // Waits because the tool may be reset only after the submit has returned.
    QTRY_COMPARE_WITH_TIMEOUT(int(c.selectedTool()), toolAfter, kWaitMs);
    const MessageModel& t = *c.messages().first();
    QCOMPARE(t.isDeepResearch, tool == int(ToolTypesEnum::deepResearch));
    QCOMPARE(t.isCanvas, tool == int(ToolTypesEnum::canvas));
    const QString gotTitle =
        tool == int(ToolTypesEnum::canvas) ? t.canvasTitle.value_or("") : t.deepResearchTitle.value_or("");
    QCOMPARE(gotTitle, title);
    // One look-up, and for the thread this answer belongs to.
    if (!title.isEmpty()) QCOMPARE(c.askedFor, QStringList{c.globalChatId()});
  }

  // --- what views are told ---

  void updatesAreAnnouncedPerTurn() {
    ChatController c;
    ask(c, "default");  // a first turn that must not be touched by the second answer
    const MessageModelPtr first = c.messages().first();
    int listChanges = 0;
    // Added after the first question, so the count covers only the second. The list may change
    // only when a turn is added or removed, as a view would have to rebuild itself for it.
    c.messages.listen(this, [&listChanges](const QList<MessageModelPtr>&) { ++listChanges; });
    QList<MessageModelPtr> changedTurns;
    QStringList answers;
    ChatController::TurnChanges seen;
    connect(&c, &ChatController::turnChanged, this, [&](const MessageModelPtr& turn, ChatController::TurnChanges what) {
      changedTurns << turn;
      // Collects the flags of all signals, because the parts of an answer arrive one after another
      // and each signal names only what it changed.
      seen |= what;
      if (what & ChatController::answerChanged) answers << turn->answer;
    });
    ask(c, "rich");
    QCOMPARE(listChanges, 1);  // the new turn; everything else changed it in place
    const MessageModelPtr second = c.messages().last();
    QVERIFY(!changedTurns.contains(first));
    // Every signal was for the second turn. Together with the check above this means a view may
    // leave the other turns alone.
    QCOMPARE(changedTurns.count(second), changedTurns.size());
    for (auto flag : {ChatController::answerChanged, ChatController::loadingChanged, ChatController::sourcesChanged,
                      ChatController::shoppingChanged, ChatController::imagesChanged, ChatController::mapChanged,
                      ChatController::followUpsChanged, ChatController::chatIdChanged})
      QVERIFY2(seen.testFlag(flag), qPrintable(QString::number(int(flag))));
    QVERIFY(!answers.isEmpty());
    // The last announced answer is the one the turn ends with, so a view that reacts only to the
    // signal is not left with an older text.
    QCOMPARE(answers.last(), second->answer);
    QVERIFY(answers.size() <= 8 + 2);  // at most one per chunk, plus the final and the linked answer
  }

  // The growing answer is published on a turn of the event loop of its own, never inside the
  // call that changed it (a batch of streamed lines), and at most once per interval with the
  // newest value.
  void aPublicationIsAStepOfItsOwn() {
    int published = 0;
    int value = 0;
    // Starts at a value that is never published, so that seen can match only after a publication
    // has taken place.
    int seen = -1;
    FrameThrottle throttle(40, [&] {
      ++published;
      seen = value;
    });
    value = 1;
    throttle.request();
    // The request has only been noted. It is published by the event loop, which the wait below
    // lets run.
    QCOMPARE(published, 0);
    QVERIFY(throttle.isPending());
    QTRY_COMPARE(published, 1);
    QCOMPARE(seen, 1);
    // Within the interval: one publication at its end, of the last value.
    QElapsedTimer since;
    since.start();
    // Four requests, with the values 2 to 5. The loop leaves value at 6, so it is set back to the
    // last one requested before the event loop can publish it.
    for (value = 2; value <= 5; ++value) throttle.request();
    --value;
    QCOMPARE(published, 1);
    QTRY_COMPARE(published, 2);
    // Less than the interval of 40 because the interval began with the first publication, a little
    // before this timer was started.
    QVERIFY(since.elapsed() >= 30);
    QCOMPARE(seen, 5);
    // A flush publishes at once what is pending; a cancel drops it.
    value = 6;
    throttle.request();
    throttle.flush();
    QCOMPARE(published, 3);
    QCOMPARE(seen, 6);
    throttle.request();
    throttle.cancel();
    // Twice the interval, so a request that had survived the cancel would have been published by
    // now.
    QTest::qWait(80);
    QCOMPARE(published, 3);
  }

  void streamedCleaningMatchesTheWholeText() {
    // Pieces built from the characters the streamed cleaning looks at, and pictures (and parts of
    // them) that the bounds take out of the text past their second one, as a stream's do.
    const QStringList pieces{
        "\\",  "n",        "\"", "/", "\\n", "\\\"", "\\/", "<p>", "a", "\\\\", "nn", " ", "<img src=\\\"x\\\">",
        "<im", "g src=b>", "<",  ">"};
    // A fixed seed makes every run build the same texts, so a failing round can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 400; ++round) {
      StreamedAnswerBuffer buffer;
      AnswerBounds bounds(1 << 20, 1000, 1 << 20, 2);
      // The upper limit is not included: 1 to 39 chunks of 0 to 4 pieces. Empty chunks are wanted
      // too, and an escape such as a backslash and its quote can end up in two different chunks.
      const int chunks = random.bounded(1, 40);
      for (int i = 0; i < chunks; ++i) {
        QString chunk;
        for (int k = random.bounded(0, 5); k > 0; --k) chunk += pieces[random.bounded(int(pieces.size()))];
        buffer.append(chunk);
        QList<AnswerBounds::Range> dropped;
        // The bounds read the text gathered so far and name the ranges to take out. These are
        // dropped before cleaned() is compared, so the buffer has to cope with text vanishing from
        // the part it has already seen.
        bounds.read(buffer.text(), &dropped);
        buffer.drop(dropped);
        // About one chunk in three is not followed by a clean, so the next call has to catch up
        // over several chunks and removals at once. The last check after the loop covers a round
        // that ends on such a chunk.
        if (random.bounded(3) == 0) continue;  // not every chunk is published
        QCOMPARE(buffer.cleaned(), HtmlCleaner::cleanStreamedHTML(buffer.text()));
      }
      QCOMPARE(buffer.cleaned(), HtmlCleaner::cleanStreamedHTML(buffer.text()));
    }
  }

  // --- backend links ---

  void backendLinksOpenOnlyOverHttp_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://search.example.com/?q=hand%20grinder" << true;
    // A blank in the path does not stop a link from opening; what counts is the scheme and the
    // host.
    QTest::newRow("http") << "http://example.org/a b" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.ORG/" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom scheme") << "varnel://open" << false;
    QTest::newRow("relative") << "/share/abc" << false;
    // The scheme alone is not enough: this link is https but names no host, so it is turned down.
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("data") << "data:text/html,<p>x</p>" << false;
  }
  void backendLinksOpenOnlyOverHttp() {
    QFETCH(QString, href);
    QFETCH(bool, opens);
    QList<QUrl> opened;
    // Takes the place of the system's opener, so no browser starts during the test. It reports
    // success, which leaves the link rule as the only reason for openLink() to return false.
    plugins::UrlLauncher::setOpenerForTests([&opened](const QUrl& u) {
      opened << u;
      return true;
    });
    QCOMPARE(isOpenableLink(QUrl(href)), opens);
    QCOMPARE(openLink(href), opens);
    // The return value alone would not show whether a refused link had been passed on all the
    // same, so the calls that reached the opener are counted as well.
    QCOMPARE(opened.size(), opens ? 1 : 0);
  }
};

// Provides the application object and its event loop. The timers, sockets and signals used above
// depend on it, and so does the widget that is pushed as the chat page.
QTEST_MAIN(TestChatController)
#include "tst_chat_controller.moc"
