// Saved threads and the answer actions against the local backend: reading a saved thread and its
// records, deleting it, its share record, document downloads, feedback and handing a guest's
// thread to the account.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/modules/chat/views/chat_thread_actions.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/models/get_chat_by_chat_id_response.h"
#include "app/modules/chat_history/repository/chat_history_repository.h"
#include "app/utils/string_ext.h"
#include "app/data/config/env_config.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/dialogs/share_chat_dialog.h"
#include "devserver/src/server.h"
#include "platform/engine/widget_host.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include <QAbstractButton>
#include <QApplication>
#include "app/modules/chat/views/chat_prompt_section.h"
#include "platform/widgets/popup_menu_panel.h"
#include "platform/widgets/svg_icon_button.h"
#include <QUrlQuery>
#include "platform/plugins/file_saver/file_saver.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"

using testing::runTask;
using testing::runTaskValue;

namespace {

// Replaces the reply of one path with a body of the test's choice.
class ReplyOverride : public HttpInterceptor {
 public:
  // Static because init hands the interceptor to ApiClient without keeping a pointer, so tests
  // reach it through the class. An empty path switches the override off.
  static inline QString path;
  // Has no effect until path is set, so init clears only the path and may leave an old body here.
  static inline QByteArray body;
  QCoro::Task<HttpResponse> onResponse(HttpResponse r) override {
    // The empty check is needed because every string ends with an empty one: without it each reply
    // would be replaced. Matching the end lets a test name just the last part, such as
    // "getDocument".
    if (!path.isEmpty() && r.request.url.path().endsWith(path)) {
      // The request has already been answered by the backend at this point, so the server still
      // records it. Status 200 hides a refusal, leaving the caller to judge by the body alone.
      r.statusCode = 200;
      r.body = body;
      r.headers.set("Content-Type", "application/json");
    }
    co_return r;
  }
};

// Text that isn't a JSON object gives an empty object rather than an error.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

// One backend, window and widget host serve the whole class, while the client, file saver and
// controller are made anew in init for each test or data row. Tests of single calls use the
// controller member; tests of page actions register another one with pageController, because those
// actions are given only a tag.
class TestSavedThreads : public testing::BackendTest {
  Q_OBJECT
  std::unique_ptr<ChatController> controller;
  // Not owned: FileSaver holds the fake. Valid from init until cleanup takes the instance away.
  testing::FakeFileSaver* saver = nullptr;
  // Parent of the sections under test and the place where dialogs are looked up. Shared by all
  // tests, so each has to leave it without open dialogs.
  QWidget* window = nullptr;
  std::unique_ptr<engine::WidgetHost> host;
  static inline const QString kTag = QStringLiteral("saved-threads-test");

  // A controller registered under kTag, as a chat page has one.
  ChatController* pageController() { return reactive::Deps::put(new ChatController, kTag); }
  // Looks only inside the topmost overlay, and returns null when there is none or when it holds
  // another dialog. That makes it usable both as a condition to poll and as proof that nothing
  // opened.
  ShareChatDialog* openShareDialog() const {
    auto* top = widgets::ModalOverlay::topmost(window);
    return top ? top->findChild<ShareChatDialog*>() : nullptr;
  }
  // A reference to the backend's own list, so toasts shown during a test appear here without
  // fetching the list again.
  QList<QPair<QString, int>>& toasts = backend.toasts();

  // Puts the account u-1 in place without a login request. The expected uid and x-refresh-token
  // values in the tests below come from here; tests that skip this call run as a guest.
  void signIn(const QString& token = "tok-1") {
    backend.fakeSignIn("u-1", "ana@example.com", token, "refresh-1", /*accepted=*/true);
  }

 private slots:
  void initTestCase() {
    QVERIFY(backend.start());
    window = new QWidget;
    window->resize(1000, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The host is built on the window, so the window has to exist and be exposed first.
    host = std::make_unique<engine::WidgetHost>(window, QStringList());
    engine::setCurrentHost(host.get());
  }
  void init() {
    // No ready-made client is asked for, since the one built below must carry ReplyOverride.
    backend.reset(testing::Backend::Client::none);
    // The path is static and would otherwise carry one test's override into the next.
    ReplyOverride::path.clear();
    ApiClient::resetForTests();
    ApiClient::initialize({{"Accept", "application/json"}},
                          {std::make_shared<AuthInterceptor>(), std::make_shared<ReplyOverride>()});
    auto fake = std::make_unique<testing::FakeFileSaver>();
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
    saver = fake.get();
    plugins::FileSaver::setInstance(std::move(fake));
    controller = std::make_unique<ChatController>();
  }
  void cleanup() {
    // Closes stacked dialogs one by one. The loop also ends when closeTopDialog reports false, so
    // an overlay it can't close doesn't hang the run.
    while (widgets::ModalOverlay::topmost(window) && AppDialogs::closeTopDialog()) {
    }
    Loader::dismiss();
    // Runs after every test, including those that never called pageController.
    reactive::Deps::remove<ChatController>(kTag, true);
    controller.reset();
    // After this the saver pointer must not be used until init sets it again.
    plugins::FileSaver::setInstance(nullptr);
    backend.clear(testing::Backend::Drop::none);
  }
  void cleanupTestCase() {
    // The current host is unset before the window it was built on is deleted.
    engine::setCurrentHost(nullptr);
    delete window;
    backend.stop();
  }

  // ---- records ---------------------------------------------------------------------------------

  void savedAnswerIsReadFromEveryForm_data() {
    QTest::addColumn<QByteArray>("row");
    // Says whether the optional response is filled at all. A missing or null response leaves it
    // empty, while a number still gives a response, only with empty text.
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("answer");
    // The response is a string that itself holds JSON, hence the double escaping: one level for
    // C++ and one for the inner quotes.
    QTest::newRow("text holding ai_response")
        << QByteArray("{\"response\":\"{\\\"ai_response\\\":\\\"<p>a</p>\\\"}\"}") << true << "<p>a</p>";
    QTest::newRow("text holding null ai_response")
        << QByteArray("{\"response\":\"{\\\"ai_response\\\":null}\"}") << true << "";
    QTest::newRow("plain html text") << QByteArray("{\"response\":\"<p>b</p>\"}") << true << "<p>b</p>";
    // Text that parses as JSON but lacks ai_response is not dropped: it is kept word for word as
    // the answer.
    QTest::newRow("json text without the key") << QByteArray("{\"response\":\"{\\\"x\\\":1}\"}") << true << "{\"x\":1}";
    QTest::newRow("object") << QByteArray("{\"response\":{\"ai_response\":\"<p>c</p>\"}}") << true << "<p>c</p>";
    QTest::newRow("number") << QByteArray("{\"response\":5}") << true << "";
    QTest::newRow("missing") << QByteArray("{}") << false << "";
    QTest::newRow("null") << QByteArray("{\"response\":null}") << false << "";
  }
  void savedAnswerIsReadFromEveryForm() {
    QFETCH(QByteArray, row);
    QFETCH(bool, present);
    QFETCH(QString, answer);
    const Datalist d = Datalist::fromJson(QJsonDocument::fromJson(row).object());
    QCOMPARE(d.response.has_value(), present);
    // The optional may be read only when it is filled, so the rows without a response stop at the
    // check above.
    if (present) QCOMPARE(d.response->aiResponse, answer);
  }

  // A mark counts only when its text form is "true" in any letter case. The number 1 and the text
  // "yes" therefore don't set it.
  void toolMarksFollowTheirTextForm_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("marked");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("text True") << QByteArray("\"True\"") << true;
    QTest::newRow("text TRUE") << QByteArray("\"TRUE\"") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("text yes") << QByteArray("\"yes\"") << false;
    QTest::newRow("one") << QByteArray("1") << false;
    QTest::newRow("null") << QByteArray("null") << false;
  }
  void toolMarksFollowTheirTextForm() {
    QFETCH(QByteArray, value);
    QFETCH(bool, marked);
    // The value is pasted in as raw JSON, so true becomes a boolean and "\"True\"" a string. Both
    // marks get the same value and must be read alike.
    const QByteArray row = "{\"is_canvas\":" + value + ",\"is_deepResearch\":" + value + "}";
    const Datalist d = Datalist::fromJson(QJsonDocument::fromJson(row).object());
    QCOMPARE(d.isCanvas, marked);
    QCOMPARE(d.isDeepResearch, marked);
  }

  // A JSON object lists its keys as sorted text: "1", "10", "2", which would give one, ten, two.
  // The expected order one, two, ten shows that the ids are compared as numbers.
  void rowsKeyedByIdsKeepTheirOrder() {
    const auto r =
        GetChatByChatIdResponse::fromJson(object("{\"status\":\"success\",\"datalist\":{\"2\":{\"search\":\"two\"},"
                                                 "\"10\":{\"search\":\"ten\"},\"1\":{\"search\":\"one\"}}}"));
    QStringList order;
    for (const auto& d : r.datalist) order << d.search;
    QCOMPARE(order, QStringList({"one", "two", "ten"}));
    // A reply without chat info leaves chatInfo empty, and an empty reply gives an empty list
    // instead of failing.
    QVERIFY(!r.chatInfo);
    QVERIFY(GetChatByChatIdResponse::fromJson(QJsonObject{}).datalist.isEmpty());
  }

  void imagesGivenAsTextAreAList() {
    const QString picture = QStringLiteral("https:") + QStringLiteral("//example.org/a.png");
    const QJsonArray images{QJsonObject{{"position", 1},
                                        {"thumbnail", picture},
                                        {"sourceUrl", picture},
                                        {"title", "A"},
                                        {"link", picture},
                                        {"source", "example"},
                                        {"favicon", picture}}};
    // The same list is read once as an array and once as the text of that array. Comparing the two
    // through toJson covers each written field at once.
    const auto asList = Datalist::fromJson(QJsonObject{{"images", images}});
    const auto asText = Datalist::fromJson(
        QJsonObject{{"images", QString::fromUtf8(QJsonDocument(images).toJson(QJsonDocument::Compact))}});
    QCOMPARE(asText.images.size(), 1);
    QCOMPARE(asText.images.first().toJson(), asList.images.first().toJson());
    // Text that can't be parsed as a list gives no images and no error.
    QVERIFY(Datalist::fromJson(object("{\"images\":\"not a list\"}")).images.isEmpty());
  }

  void datesAreIsoOrNone() {
    const auto c = ChatInfo::fromJson(
        object("{\"id\":\"t\",\"created_at\":\"2026-01-02T10:00:00Z\",\"updated_at\":\"yesterday\"}"));
    QVERIFY(c.createdAt);
    // Compared in UTC so that the result doesn't depend on the time zone of the machine.
    QCOMPARE(c.createdAt->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC));
    // "yesterday" is not an ISO date and is read as no date. Written back it becomes null, so the
    // original text doesn't survive a round trip.
    QVERIFY(!c.updatedAt);
    // The input has no message count, which reads as zero.
    QCOMPARE(c.messageCount, 0);
    const QJsonObject written = c.toJson();
    QCOMPARE(written.value("updated_at"), QJsonValue(QJsonValue::Null));
    QCOMPARE(ChatInfo::fromJson(written).createdAt, c.createdAt);
  }

  // ---- fetch -----------------------------------------------------------------------------------

  void threadIsFetchedWithItsTurns() {
    signIn();
    const auto thread = runTaskValue(ChatHistoryRepository::fetchChatById("thread-1"));
    QCOMPARE(thread.status, QString("success"));
    QVERIFY(thread.chatInfo);
    QCOMPARE(thread.chatInfo->id, QString("thread-1"));
    QCOMPARE(thread.datalist.size(), 2);
    QCOMPARE(thread.datalist[0].response->aiResponse, QString("<p>A saved answer.</p>"));
    QVERIFY(thread.datalist[1].isCanvas);
    // The server keeps the requests in order of arrival, so back() is the latest one to this path.
    const auto request = server->requestsTo("/app/getchatcontent").back();
    // The raw text is checked because queryValue would hide the order of the parameters and the
    // empty share between them.
    QVERIFY(QString::fromStdString(request.rawQuery).startsWith("&key="));
    QVERIFY(QString::fromStdString(request.rawQuery).contains("&share=&uid=u-1&chatId=thread-1&request_source=web"));
    // The sign-in state travels encrypted, so the expected value is made with the same function
    // instead of being written out.
    QCOMPARE(QString::fromStdString(request.queryValue("auth")), StringExt::encrypted("1"));
    QCOMPARE(QString::fromStdString(request.queryValue("key")), GeneralProvider::encryptedIpAddress());
  }

  // The exception text must be the backend's own message, since that is what a caller can show. No
  // sign-in is made here, so the refusal also reaches a guest.
  void refusedFetchThrowsTheBackendsMessage() {
    try {
      runTaskValue(ChatHistoryRepository::fetchChatById("no such thread"));
      QFAIL("must throw");
    } catch (const std::exception& e) {
      QCOMPARE(QString(e.what()), QString("Chat not found"));
    }
    // The id was sent as one value.
    QCOMPARE(server->requestsTo("/app/getchatcontent").back().queryValue("chatId"), std::string("no such thread"));
  }

  void renewedTokenFetchesOnceMore() {
    signIn("stale");
    // The backend answers this token with a renewal. The client has to store the new token and
    // send the request again, which gives the two requests counted below.
    server->setTokenState("stale", devserver::TokenState::renew);
    const auto thread = runTaskValue(ChatHistoryRepository::fetchChatById("thread-2"));
    QCOMPARE(thread.datalist.size(), 2);
    QCOMPARE(sent("/app/getchatcontent"), std::size_t(2));
    // The fallback "stale" makes a missing token fail the check just as an unchanged one does.
    QVERIFY(LocalStore::authToken()().value_or("stale") != "stale");
  }

  // ---- delete ----------------------------------------------------------------------------------

  void emptyIdDeletesNothing() {
    signIn();
    // An empty id is turned down before any request is made, and silently: the result is false and
    // no toast appears.
    QVERIFY(!runTaskValue(controller->callDeleteChatByChatIdApi(QString())));
    QCOMPARE(sent("/app/delete_user_chatid"), std::size_t(0));
    QVERIFY(toasts.isEmpty());
  }

  void deleteTellsTheOutcome() {
    signIn();
    QVERIFY(runTaskValue(controller->callDeleteChatByChatIdApi("thread-3")));
    // The number beside the text is the toast's kind: 1 comes with the success here, 3 with the
    // refusals below.
    QCOMPARE(toasts.last(), qMakePair(QString("Chat deleted successfully"), 1));
    const auto request = server->requestsTo("/app/delete_user_chatid").back();
    QCOMPARE(request.queryValue("chatid"), std::string("thread-3"));
    QCOMPARE(request.queryValue("uid"), std::string("u-1"));
    QCOMPARE(request.header("x-refresh-token"), std::string("refresh-1"));

    // Gone now: a second delete is refused, and the thread can no longer be read.
    QVERIFY(!runTaskValue(controller->callDeleteChatByChatIdApi("thread-3")));
    QCOMPARE(toasts.last(), qMakePair(QString("Chat not found"), 3));
    QVERIFY_THROWS_EXCEPTION(std::exception, runTaskValue(ChatHistoryRepository::fetchChatById("thread-3")));
  }

  void deleteWithoutReplyIsReported() {
    signIn();
    // The backend still handles the delete, but the caller sees status 200 with an empty body.
    // That must count as a failure with its own message, not as a success.
    ReplyOverride::path = "delete_user_chatid";
    ReplyOverride::body = "";
    QVERIFY(!runTaskValue(controller->callDeleteChatByChatIdApi("thread-4")));
    QCOMPARE(toasts.last(), qMakePair(QString("Can't Delete this conversation"), 3));
  }

  // ---- share -----------------------------------------------------------------------------------

  void shareRecordCarriesThePublicId() {
    signIn();
    const auto reply = runTaskValue(controller->setSharedContentApi("thread-5"));
    QVERIFY(reply);
    QCOMPARE(reply->value("chatId").toString(), QString("thread-5"));
    // The share record names its source "windows", while fetching a thread sends "web". The end of
    // the raw query pins both the value and the order.
    const QString raw = QString::fromStdString(server->requestsTo("/setSharedContent").back().rawQuery);
    QVERIFY(raw.endsWith("&chatId=thread-5&request_source=windows"));
  }

  void shareFailuresAreShown_data() {
    QTest::addColumn<QString>("chatId");
    QTest::addColumn<QByteArray>("override");  // empty: the backend's own reply
    QTest::addColumn<QString>("toast");
    // The id holds &, = and #. Sent unescaped it would be cut to "a" and followed by a second
    // parameter b, so the test compares the id that arrived with the one given.
    QTest::newRow("refused, with message") << "a&b=c#d" << QByteArray() << "Chat not found";
    QTest::newRow("refused, no message") << "t" << QByteArray("{\"status\":false}") << "Something went wrong";
    // Status has to be a real boolean: the text "true" is treated like a missing status, even
    // though the reply carries a chatId.
    QTest::newRow("status is text") << "t" << QByteArray("{\"status\":\"true\",\"chatId\":\"t\"}")
                                    << "Can't load this conversation";
    QTest::newRow("no status") << "t" << QByteArray("{\"chatId\":\"t\"}") << "Can't load this conversation";
    // A single space stands for an empty body, because a truly empty column already means the
    // backend's own reply. The test trims it before use.
    QTest::newRow("no reply") << "t" << QByteArray(" ") << "Something went wrong";
  }
  void shareFailuresAreShown() {
    QFETCH(QString, chatId);
    QFETCH(QByteArray, override);
    QFETCH(QString, toast);
    if (!override.isEmpty()) {
      ReplyOverride::path = "setSharedContent";
      ReplyOverride::body = override.trimmed();
    }
    QVERIFY(!runTaskValue(controller->setSharedContentApi(chatId)));
    // Exactly one toast: a failure must not be reported twice on its way up.
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.last().first, toast);
    // Only the row that uses the backend's own reply carries an id worth comparing for its
    // escaping.
    if (override.isEmpty())
      QCOMPARE(server->requestsTo("/setSharedContent").back().queryValue("chatId"), chatId.toStdString());
  }

  // ---- download --------------------------------------------------------------------------------

  void answerIsDownloadedInEachFormat_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("starts");
    // A PDF is known by its leading signature. The two text formats are expected to begin with the
    // question, with its umlauts as UTF-8 bytes.
    QTest::newRow("pdf") << "pdf" << QByteArray("%PDF-");
    QTest::newRow("doc") << "doc" << QByteArray("Grüße?");
    QTest::newRow("txt") << "txt" << QByteArray("Grüße?");
  }
  void answerIsDownloadedInEachFormat() {
    QFETCH(QString, format);
    QFETCH(QByteArray, starts);
    // One call makes two requests: getDocument, whose reply names the file, then the download of
    // that file, whose bytes go to the saver.
    runTask(controller->callDownloadPromptApi("<p>The answer</p>", format, QString::fromUtf8("Grüße?")));
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(server->requestsTo("/getDocument").back().body)).object();
    QCOMPARE(body.value("format").toString(), format);
    QCOMPARE(body.value("response").toString(), QString("<p>The answer</p>"));
    QCOMPARE(saver->saved.size(), 1);
    // On failure the first 20 bytes are printed, which shows what was saved instead.
    QVERIFY2(saver->saved.first().bytes.startsWith(starts), saver->saved.first().bytes.left(20).constData());
    std::size_t downloads = 0;
    // The file name in the path differs from run to run, so the requests are matched by prefix:
    // rfind with position 0 can only find the text at the very start.
    for (const auto& r : server->requests()) downloads += r.path.rfind("/document_download/", 0) == 0 ? 1 : 0;
    QCOMPARE(downloads, std::size_t(1));
  }

  // A reply that claims success but names no file ends the download there: nothing is saved, one
  // toast is shown and getDocument is not asked again.
  void downloadReplyWithoutFileNameSavesNothingAndSaysSo() {
    ReplyOverride::path = "getDocument";
    ReplyOverride::body = "{\"success\":true}";
    runTask(controller->callDownloadPromptApi("a", "txt", "p"));
    QVERIFY(saver->saved.isEmpty());
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{"Cannot download the chat at the moment", 2}}));
    QCOMPARE(server->requestsTo("/getDocument").size(), std::size_t(1));
  }

  void documentNamesAreNeverPaths_data() {
    QTest::addColumn<QString>("path");
    // %2F is an encoded slash, so the name decodes to "../server.cpp". It must be refused like a
    // name that was never issued.
    QTest::newRow("parent") << "document_download/..%2Fserver.cpp";
    QTest::newRow("dot file") << "document_download/.hidden";
    QTest::newRow("never issued") << "document_download/answer-999999.txt";
    QTest::newRow("empty") << "document_download/";
  }
  void documentNamesAreNeverPaths() {
    QFETCH(QString, path);
    // getRaw hands back the response with its error status, so the 404 can be compared directly
    // without catching anything.
    const HttpResponse r = runTaskValue(ApiClient::instance().getRaw(path));
    QCOMPARE(r.statusCode, 404);
  }

  // ---- feedback and guest hand-over ------------------------------------------------------------

  void feedbackRefusedByStatusIsShown() {
    // The backend answers 400 to an unknown feedback type.
    QVERIFY(!runTaskValue(ChatController::callLikeDislikeApi("<p>a</p>", "t", "meh", 0, "p")));
    QCOMPARE(toasts.last().first, QString("Something went wrong, please try again"));
  }

  // A successful vote must change only the chosen turn, announce that one change, and send the
  // number that belongs to its type.
  void feedbackIsKeptInTheTurnByTheController_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("countNumber");  // a like counts the place, a dislike the turn's index
    QTest::newRow("like") << "like" << int(MessageModel::kLiked) << 1;
    QTest::newRow("dislike") << "dislike" << int(MessageModel::kDisliked) << 7;
  }
  void feedbackIsKeptInTheTurnByTheController() {
    QFETCH(QString, type);
    QFETCH(int, state);
    QFETCH(int, countNumber);
    signIn();
    auto first =
        std::make_shared<MessageModel>("t", "c0", "h0", 0, MessageModel::kNoFeedback, "<p>a</p>", "q0", UserType::user);
    // Its index is 7 but its place in the list is 1, counted from zero. With different numbers a
    // mix-up shows: a like must send 1 and a dislike 7.
    auto second =
        std::make_shared<MessageModel>("t", "c1", "h1", 7, MessageModel::kNoFeedback, "<p>b</p>", "q1", UserType::user);
    controller->messages.set({first, second});
    // Differs from the "t" stored in the turns, so the id checked in the request body can only
    // come from the controller.
    controller->globalChatId.set("thread-3");
    // Has to exist before the call, as a spy records only signals sent after it was made.
    QSignalSpy changed(controller.get(), &ChatController::turnChanged);
    QVERIFY(runTaskValue(controller->setFeedback(second, type)));
    QCOMPARE(second->feedbackState, state);
    QCOMPARE(first->feedbackState, int(MessageModel::kNoFeedback));
    // One signal for one vote. Its second argument holds just the feedback flag, so a listener
    // need not rebuild the answer.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(1).value<ChatController::TurnChanges>(),
             ChatController::TurnChanges(ChatController::feedbackChanged));
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(server->requestsTo("/updateLikeDislikeStatus").back().body))
            .object();
    QCOMPARE(body.value("countNumber").toInt(), countNumber);
    QCOMPARE(body.value("id").toString(), QString("thread-3"));
    QCOMPARE(body.value("prompt").toString(), QString("q1"));

    // A turn that is no longer in the thread is not sent.
    auto gone =
        std::make_shared<MessageModel>("t", "c2", "h2", 2, MessageModel::kNoFeedback, "<p>c</p>", "q2", UserType::user);
    // This turn was never put into messages, so the call returns false before anything is sent.
    // The request count therefore stays at 1 from the vote above.
    QVERIFY(!runTaskValue(controller->setFeedback(gone, type)));
    QCOMPARE(gone->feedbackState, int(MessageModel::kNoFeedback));
    QCOMPARE(sent("/updateLikeDislikeStatus"), std::size_t(1));
  }

  // The hand-over ties three ids together: the account, the thread on the page and the guest
  // session it was started in. They travel as form fields, not in the query.
  void guestThreadIsHandedToTheAccount() {
    signIn();
    controller->globalChatId.set("thread-6");
    controller->tempSessionId.set("guest-1");
    runTask(controller->assignSessionChatToUser());
    const auto request = server->requestsTo("/assignSessionChatToUser").back();
    QCOMPARE(request.form.at("uid"), std::string("u-1"));
    QCOMPARE(request.form.at("sessionChatId"), std::string("thread-6"));
    QCOMPARE(request.form.at("temp_sess_id"), std::string("guest-1"));
    QCOMPARE(request.header("x-refresh-token"), std::string("refresh-1"));
    QCOMPARE(toasts.last(), qMakePair(QString("Chat saved to your account"), 1));
  }

  void handOverNeedsBothIds_data() {
    QTest::addColumn<QString>("chatId");
    QTest::addColumn<QString>("session");
    QTest::newRow("no guest session") << "thread-7"
                                      << "";
    QTest::newRow("no thread") << ""
                               << "guest-1";
  }
  void handOverNeedsBothIds() {
    QFETCH(QString, chatId);
    QFETCH(QString, session);
    // Signed in on purpose, so that the missing id is the only thing that can hold the request
    // back.
    signIn();
    controller->globalChatId.set(chatId);
    controller->tempSessionId.set(session);
    runTask(controller->assignSessionChatToUser());
    QCOMPARE(sent("/assignSessionChatToUser"), std::size_t(0));
  }

  // ---- share links and the actions around the calls ---------------------------------------------

  void shareLinkCarriesTheQuestionsBytes_data() {
    QTest::addColumn<QString>("prompt");
    QTest::newRow("ascii") << "What is rain?";
    // These characters don't fit into one byte each, so the link has to carry the UTF-8 bytes of
    // the question.
    QTest::newRow("beyond latin-1") << QString::fromUtf8("Grüße ✓ 日本");
    // Encodes to "Pz4+Pj8/Pw==", which holds both + and / and the padding, the characters of
    // base64 that mean something else in a URL.
    QTest::newRow("base64 with + and /") << "?>>>???";
    QTest::newRow("empty") << "";
  }
  void shareLinkCarriesTheQuestionsBytes() {
    QFETCH(QString, prompt);
    // The space in the id must become %20 in the path, which the comparison with the fully encoded
    // path shows.
    const QUrl link(ChatController::shareLink("thread 1", prompt));
    QCOMPARE(link.scheme(), QString("https"));
    QCOMPARE(link.host(), EnvConfig::extension());
    QCOMPARE(link.path(QUrl::FullyEncoded), QString("/share/thread%201"));
    const QString sprom = QUrlQuery(link).queryItemValue("sprom", QUrl::FullyDecoded);
    // Undoes the link step by step: percent encoding, then base64, then UTF-8. The result must be
    // the question again, without loss.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(sprom.toLatin1())), prompt);
    // Many readers of a query take a bare + for a space, which would spoil the base64. It has to
    // be written as %2B.
    QVERIFY(!link.query(QUrl::FullyEncoded).contains('+'));
    // Sharing a whole thread gives no question, and the link then has no query at all.
    QVERIFY(!QUrl(ChatController::shareLink("t")).hasQuery());
  }

  void threadMenuShareOpensTheDialog() {
    signIn();
    ChatController* c = pageController();
    c->globalChatId.set("thread-8");
    // Started without waiting for its end, because the dialog has to be examined while it is open.
    // QTRY_VERIFY keeps the event loop running until the reply has arrived.
    reactive::spawn(ChatThreadActions::shareThread(kTag, window));
    QTRY_VERIFY(openShareDialog());
    QCOMPARE(openShareDialog()->link(), "https://" + EnvConfig::extension() + "/share/thread-8");
    // The loader must be gone once the dialog is up, or it would lie over it.
    QVERIFY(!Loader::isShowing());
  }

  void turnShareOpensTheDialogWithTheQuestion() {
    ChatController* c = pageController();
    // Deliberately another id than the turn's thread-9: both the link and the share request must
    // use the one stored in the turn.
    c->globalChatId.set("thread-0");
    auto turn = std::make_shared<MessageModel>("thread-9", MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                               0, MessageModel::kNoFeedback, "<p>a</p>", QString::fromUtf8("Grüße?"),
                                               UserType::bot);
    c->messages.set({turn});
    // The 0 is the turn's place in the controller's messages, which is why the list is filled
    // first.
    reactive::spawn(ChatThreadActions::shareTurn(kTag, 0, window));
    QTRY_VERIFY(openShareDialog());
    QCOMPARE(openShareDialog()->link(), ChatController::shareLink("thread-9", QString::fromUtf8("Grüße?")));
    QCOMPARE(server->requestsTo("/setSharedContent").back().queryValue("chatId"), std::string("thread-9"));
  }

  void refusedShareOpensNoDialog() {
    ChatController* c = pageController();
    c->globalChatId.set("not a thread");
    reactive::spawn(ChatThreadActions::shareThread(kTag, window));
    // Waiting for the toast first matters: only after the refusal has been handled does a missing
    // dialog prove anything.
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts.last().first, QString("Chat not found"));
    QVERIFY(!openShareDialog());
    QVERIFY(!Loader::isShowing());
  }

  void aShareRecordWithoutAnIdSaysSo() {
    ChatController* c = pageController();
    c->globalChatId.set("thread-8");
    ReplyOverride::path = "setSharedContent";
    // The status is good but there is no chatId to build a link from. The action must then show
    // its own message instead of opening a dialog with a broken link.
    ReplyOverride::body = "{\"status\":true}";
    reactive::spawn(ChatThreadActions::shareThread(kTag, window));
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts.last(), qMakePair(QString("Can't share this conversation at the moment"), 2));
    QVERIFY(!openShareDialog());
    QVERIFY(!Loader::isShowing());
  }

  void deleteAsksFirst_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("Ok") << true;
    QTest::newRow("Cancel") << false;
  }
  void deleteAsksFirst() {
    QFETCH(bool, confirm);
    signIn();
    ChatController* c = pageController();
    // Each row works on a thread of its own, so the two outcomes don't touch the same record.
    c->globalChatId.set(confirm ? "thread-10" : "thread-11");
    c->messages.set(
        {std::make_shared<MessageModel>(c->globalChatId(), MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                        0, MessageModel::kNoFeedback, "<p>a</p>", "q", UserType::bot)});
    // The shell's content area, the chat opened over another page.
    reactive::Navigator content(1, window, false);
    // Two pages give a depth of 2, so one step back is visible as the route /library and no step
    // as an unchanged depth.
    content.pushPage("/library", new QWidget);
    content.pushPage("/chat", new QWidget);
    reactive::spawn(ChatThreadActions::deleteThread(kTag, window));
    // No polling here: spawn runs the action up to its first wait, and by then the question must
    // already be on screen, before any request.
    widgets::ModalOverlay* dialog = widgets::ModalOverlay::topmost(window);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(confirm ? "dialogConfirm" : "dialogCancel"), Qt::LeftButton);
    if (confirm) {
      // The thread is cleared only after the backend's reply, so this has to be waited for. The
      // checks below rely on it.
      QTRY_VERIFY(c->messages().isEmpty());
      QCOMPARE(c->globalChatId(), QString());
      QCOMPARE(sent("/app/delete_user_chatid"), std::size_t(1));
      // One page back, as the shell's own Delete goes.
      QCOMPARE(content.currentRoute(), QString("/library"));
    } else {
      // After Cancel there is no event to wait for. The 50 ms give a request sent by mistake the
      // time to show up.
      QTest::qWait(50);
      QCOMPARE(sent("/app/delete_user_chatid"), std::size_t(0));
      QCOMPARE(c->messages().size(), 1);
      QCOMPARE(content.depth(), 2);
    }
    QTRY_VERIFY(!Loader::isShowing());
  }

  void downloadMenuEntriesPickTheFormat_data() {
    // The menu's own value, which is not always the format sent: "text" becomes "txt".
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("answer");
    const QString plain = "<p>An <b>answer</b></p>";
    // Paragraphs and table rows keep their lines, the cells their tabs.
    const QString table =
        "<p>Steep it:</p><table><tr><th>Level</th><th>Time</th></tr>"
        "<tr><td>Light</td><td>9 min</td></tr></table><p>Enjoy.</p>";
    QTest::newRow("PDF gets the HTML") << "pdf"
                                       << "pdf" << plain << plain;
    QTest::newRow("Word gets the text") << "doc"
                                        << "doc" << plain << "An answer";
    QTest::newRow("Text gets the text") << "text"
                                        << "txt" << plain << "An answer";
    // The paragraphs are set apart by an empty line, each table row is one line, and a tab stands
    // between its cells: "Light" and "9 min" become "Light\t9 min".
    QTest::newRow("Word keeps a table apart") << "doc"
                                              << "doc" << table << "Steep it:\n\nLevel\tTime\nLight\t9 min\n\nEnjoy.";
    QTest::newRow("Text keeps a table apart") << "text"
                                              << "txt" << table << "Steep it:\n\nLevel\tTime\nLight\t9 min\n\nEnjoy.";
  }
  void downloadMenuEntriesPickTheFormat() {
    QFETCH(QString, value);
    QFETCH(QString, format);
    QFETCH(QString, html);
    QFETCH(QString, answer);
    // Needed because the action gets only the tag. The turn is passed in directly, so the
    // controller's message list can stay empty.
    pageController();
    auto turn = std::make_shared<MessageModel>("t", MessageModel::newContentKey(), MessageModel::newHeaderKey(), 0,
                                               MessageModel::kNoFeedback, html, "q", UserType::bot);
    // Returns after the file has been saved, so the request and the saver can be read without
    // polling.
    runTask(ChatThreadActions::downloadTurn(kTag, turn, value));
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(server->requestsTo("/getDocument").back().body)).object();
    QCOMPARE(body.value("format").toString(), format);
    // For PDF the turn's raw message is sent as it is. The other formats are compared trimmed, so
    // blank lines around the text don't matter.
    if (value == "pdf")
      QCOMPARE(body.value("response").toString(), turn->rawMessage());
    else
      QCOMPARE(body.value("response").toString().trimmed(), answer);
    QCOMPARE(saver->saved.size(), 1);
  }

  // ---- the turn's buttons ----------------------------------------------------------------------

  void turnShareButtonOpensTheDialog() {
    ChatController* c = pageController();
    auto turn = std::make_shared<MessageModel>("thread-12", MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                               0, MessageModel::kNoFeedback, "<p>a</p>", "Why?", UserType::bot);
    c->messages.set({turn});
    // Built in the shared window and deleted at the end of the test, so it doesn't stay there for
    // the next one.
    auto* section = new ChatPromptSection(turn, 0, ViewEnum::desktop, kTag, window);
    // The click only starts the action and returns at once, hence the polling for the dialog.
    section->actionButton("share")->click();
    QTRY_VERIFY(openShareDialog());
    QCOMPARE(openShareDialog()->link(), ChatController::shareLink("thread-12", QString("Why?")));
    delete section;
  }

  void turnDownloadMenuOffersThreeFormats_data() {
    // The position in the menu, counted from zero. The rows fix the order PDF, Word, Text, so
    // moving an entry breaks this test.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("format");
    QTest::newRow("PDF") << 0 << "pdf";
    QTest::newRow("Word") << 1 << "doc";
    QTest::newRow("Text") << 2 << "txt";
  }
  void turnDownloadMenuOffersThreeFormats() {
    QFETCH(int, entry);
    QFETCH(QString, format);
    ChatController* c = pageController();
    auto turn = std::make_shared<MessageModel>("t", MessageModel::newContentKey(), MessageModel::newHeaderKey(), 0,
                                               MessageModel::kNoFeedback, "<p>a</p>", "q", UserType::bot);
    c->messages.set({turn});
    auto* section = new ChatPromptSection(turn, 0, ViewEnum::desktop, kTag, window);
    section->actionButton("download")->click();
    widgets::PopupMenuPanel* menu = nullptr;
    // The menu is a window of its own, so it is searched among the application's top-level
    // widgets. Hidden panels are skipped.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<widgets::PopupMenuPanel*>(w); p && p->isVisible()) menu = p;
    }
    QVERIFY(menu);
    menu->choose(entry);
    // Choosing an entry returns before the download is finished. Once the file is saved, the
    // getDocument request is sure to be on record.
    QTRY_COMPARE(saver->saved.size(), 1);
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(server->requestsTo("/getDocument").back().body)).object();
    QCOMPARE(body.value("format").toString(), format);
    delete section;
  }
};

// Creates the QApplication that the widgets need and runs the slots in order. The moc file is
// included below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestSavedThreads)
#include "tst_saved_threads.moc"
