// The chat history against the local backend: the buckets as the backend sends them, the reply
// rows that change nothing, the one repeat after a renewed token, the search, a saved turn made
// back into a turn of the chat, and the screens (list, search page, reopen, share, download,
// delete, the sign-in state of a guest).
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QUrlQuery>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_startup.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/chat_history/views/chat_history_flows.h"
#include "app/modules/chat_history/views/chat_history_view.h"
#include "app/modules/chat_history/views/chat_search_view.h"
#include "app/modules/chat_history/widgets/chat_history_list.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/routes/app_pages.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/sign_in_state.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/dialogs/share_chat_dialog.h"
#include "devserver/src/server.h"
#include "fenmark/app/routes/app_pages.h"
#include "platform/engine/widget_host.h"
#include "platform/plugins/file_saver/file_saver.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/popup_menu_panel.h"
#include "tests/support/app_window.h"
#include "tests/support/fakes.h"
#include "tests/support/test_support.h"
#include "tests/support/theme_check.h"
#include "tests/support/time_scale.h"

using reactive::Deps;
using reactive::Navigator;
using testing::runTask;
using testing::runTaskValue;

namespace {

// Keeps the groups' own order and any repeated key, so comparing the result with a literal list
// checks the order of the buckets as well as their names.
QStringList keysOf(const ChatGroups& groups) {
  QStringList keys;
  for (const auto& g : groups) keys << g.key;
  return keys;
}

// Builds one history row as JSON text. `first` fills both name and first_message, and `extra`
// lands right after last_updated, so it must begin with a comma. The values go in unescaped, so a
// quote or backslash in them would break the JSON.
QString item(const QString& id, const QString& first, const QString& extra = {}) {
  return QStringLiteral(
             "{\"id\":\"%1\",\"name\":\"%2\",\"created_at\":\"2026-01-02 10:00:00\",\"updated_at\":\"x\","
             "\"message_count\":1,\"first_message\":\"%2\",\"last_updated\":1%3}")
      .arg(id, first, extra);
}

// The answer is nested twice: response holds a JSON text whose ai_response is the answer, so a
// saved turn has to be parsed in two steps. A null `response` leaves the key out altogether, while
// an empty but non-null string would still write it.
Datalist savedTurn(const QString& response, const QString& prompt = QStringLiteral("q")) {
  QJsonObject row{{"search", prompt}};
  if (!response.isNull())
    row.insert("response",
               QString::fromUtf8(QJsonDocument(QJsonObject{{"ai_response", response}}).toJson(QJsonDocument::Compact)));
  return Datalist::fromJson(row);
}

}  // namespace

// Each test starts from app.reset() with a new fake file saver, and runs as a guest until it calls
// signIn(). The server, window, root navigator and recorded toasts come from the base class.
class TestChatHistory : public testing::AppTest {
  Q_OBJECT
  testing::FakeFileSaver* saver = nullptr;

  // A failing QVERIFY returns from this helper alone; the calling test is marked failed but still
  // runs its next lines.
  void signIn(const char* email = "demo@varnel.test", const char* password = "varnel-demo") {
    QVERIFY(app.signIn(email, password));
  }
  // Asked for anew at each use. A pointer kept in a field would go stale in the tests that take
  // the registered controller out of Deps.
  ChatHistoryController* history() { return ChatHistoryFlows::history(); }
  // A fetched history of the demo account, then `body` as the next reply.
  void fetchThenReply(const QByteArray& body) {
    // The first fetch must run before the override is set, or it would get `body` too. The check
    // that threads arrived gives the later checks on the groups a filled state to start from.
    runTask(history()->fetchUserChatHistory());
    QVERIFY(!history()->chatItems().isEmpty());
    devserver::ReplyOverride reply;
    reply.body = body.toStdString();
    server->overrideReply("/app/get_user_history/1", reply);
    // Drops the toasts of the sign-in and the first fetch, so whatever is recorded afterwards
    // comes from the reply under test.
    toasts.clear();
    runTask(history()->fetchUserChatHistory());
  }
  // Null while no dialog is open, which is why the callers poll it with QTRY_VERIFY before they
  // use it.
  widgets::ModalOverlay* topDialog() const { return widgets::ModalOverlay::topmost(window); }

 private slots:
  // Runs once before all tests. The two extra accounts belong to the tests that create threads of
  // their own, which keeps those threads out of the demo account's history.
  void initTestCase() {
    QVERIFY(app.start());
    server->addUser("three@example.com", "password-3", "three-uid", "3001");
    server->addUser("cards@example.com", "password-4", "cards-uid", "4001");
  }
  void init() {
    app.reset();
    auto fake = std::make_unique<testing::FakeFileSaver>();
    // The raw pointer has to be taken before the move, since `fake` is null afterwards. FileSaver
    // owns the object; `saver` just looks at what was saved.
    saver = fake.get();
    plugins::FileSaver::setInstance(std::move(fake));
  }
  // Runs after each test, failed ones included. `saver` is not reset here, so it may be read only
  // between init() and the end of the test.
  void cleanup() {
    app.clear();
    plugins::FileSaver::setInstance(nullptr);
  }

  // ---- the controller ------------------------------------------------------------------------

  void bucketsKeepTheBackendsOrder() {
    signIn();
    runTask(history()->fetchUserChatHistory());
    // Compared as a list, so the same five keys in another order would fail.
    QCOMPARE(keysOf(history()->groupedChats()),
             QStringList({"today", "yesterday", "previous7days", "previous30days", "older"}));
    QCOMPARE(history()->chatItems().first().id, QString("demo-thread-running"));
    // With no search text set, the filtered list and the full list are the same.
    QCOMPARE(history()->chatItems(), history()->allChatItems());
    QVERIFY(!history()->isLoading());
    // back() picks the latest request, because signing in can already have caused a fetch of its
    // own.
    QCOMPARE(server->requestsTo("/app/get_user_history/1").back().header("x-refresh-token"),
             UserProvider::refreshToken()->toStdString());
  }

  // An empty `toast` means that no toast may appear. `groupsCleared` says whether the grouped
  // chats are empty after the reply.
  void repliesThatChangeNoList_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("groupsCleared");
    // A success without a response object: the groups stay as they were and nothing is said to the
    // user.
    QTest::newRow("no chat history found")
        << QByteArray("{\"status\":\"success\",\"message\":\"No chat history found\"}") << QString() << false;
    // The reply is well formed, but its one row has the first prompt \" \" and is left out. The
    // today bucket then has nothing to show, so the groups end up empty, without a toast.
    QTest::newRow("only blank first prompts")
        << ("{\"status\":\"success\",\"response\":{\"today\":[" + item("a", " ").toUtf8() + "]}}") << QString() << true;
    // The same row with the count as the text \"1\" instead of the number 1. One field of the
    // wrong type makes the whole reply unreadable, and the groups from before stay.
    QTest::newRow("message_count not an integer")
        << ("{\"status\":\"success\",\"response\":{\"today\":[" +
            item("a", "x").replace("\"message_count\":1", "\"message_count\":\"1\"").toUtf8() + "]}}")
        << QString("Can't load this chat now") << false;
    // success is true here, yet a numeric status is enough for the reply to count as malformed.
    QTest::newRow("status not a text") << QByteArray("{\"success\":true,\"status\":1,\"response\":{}}")
                                       << QString("Can't load this chat now") << false;
    // The backend's own message becomes the toast, in place of a general text.
    QTest::newRow("refused with a message")
        << QByteArray("{\"success\":false,\"message\":\"Nope\"}") << QString("Nope") << false;
    QTest::newRow("no reply") << QByteArray() << QString("Something went wrong") << false;
  }
  void repliesThatChangeNoList() {
    QFETCH(QByteArray, body);
    QFETCH(QString, toast);
    QFETCH(bool, groupsCleared);
    signIn();
    fetchThenReply(body);
    const QList<ChatItem> before = history()->allChatItems();
    QCOMPARE(history()->chatItems().size(), before.size());
    QCOMPARE(history()->groupedChats().isEmpty(), groupsCleared);
    // The first part of a recorded toast is its text. The empty case is handled first because
    // last() on an empty list is not allowed.
    QCOMPARE(toasts.isEmpty() ? QString() : toasts.last().first, toast);
    QVERIFY(!history()->isLoading());
  }

  void aRenewedTokenRepeatsOnce() {
    signIn();
    QTRY_VERIFY(!history()->isLoading());  // the first fetch, when the history was made
    // Gives requests still under way time to reach the server before the record is cleared, so
    // that the count below covers this one fetch.
    QTest::qWait(50);
    server->clearRequests();
    devserver::ReplyOverride reply;
    reply.body = "{\"success\":true,\"status\":\"success\",\"access_token\":\"again\",\"response\":{}}";
    server->overrideReply("/app/get_user_history/1", reply);
    runTask(history()->fetchUserChatHistory());
    // Two requests: the one answered with a new access_token, and a single repeat. A third would
    // mean that the repeat starts another one.
    QCOMPARE(sent("/app/get_user_history/1"), std::size_t(2));
    // The token from the reply must have been stored; value_or turns a missing token into an empty
    // text, which fails the comparison.
    QCOMPARE(LocalStore::authToken()().value_or(QString()), QString("again"));
    QVERIFY(!history()->isLoading());
  }

  // No sign-in here, so the fetch has to end before it sends anything, and a guest must not see an
  // error for it either.
  void aGuestAsksNothing() {
    runTask(history()->fetchUserChatHistory());
    QCOMPARE(sent("/app/get_user_history/1"), std::size_t(0));
    QVERIFY(toasts.isEmpty());
  }

  // The search filters its own page's list; the history list keeps every thread meanwhile.
  void searchFiltersTheSearchPageOnly() {
    signIn();
    runTask(history()->fetchUserChatHistory());
    ChatHistoryController* h = history();
    ChatHistoryView panel(true, window);
    panel.resize(260, 700);
    panel.show();
    // The model's rows include the section titles as well as the threads, so an unchanged count
    // covers both.
    const int rows = panel.list()->historyModel()->rowCount();
    // Upper case on purpose: the search ignores case, and \"TAX\" finds the same three threads
    // that \"tax\" finds on the search page.
    h->searchInChatHistory("TAX");
    QCOMPARE(h->chatItems().size(), 3);
    QCOMPARE(h->groupedChats(), h->allGroupedChats);
    QCOMPARE(keysOf(h->groupedChats()).size(), 5);
    QCOMPARE(panel.list()->historyModel()->rowCount(), rows);
    // An empty text ends the search and brings the full list back without a new fetch.
    h->searchInChatHistory("");
    QCOMPARE(h->chatItems(), h->allChatItems());
    // A fetch while a search is active must not carry the filter over into the groups: all five
    // buckets and every row of the panel are still there.
    h->searchInChatHistory("tax");
    runTask(h->fetchUserChatHistory());
    QCOMPARE(h->groupedChats().size(), 5);
    QCOMPARE(panel.list()->historyModel()->rowCount(), rows);
  }

  // A history that could not be loaded says so, with a retry, instead of "No chats found".
  void aFailedLoadIsShownWithARetry_data() {
    // Each row is a different way to fail: an HTTP error, a refusal under status 200, and a reply
    // that cannot be read. QTestData turns the plain text literals into QString, which fits the
    // message column.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("500 without a body") << 500 << QByteArray() << "Something went wrong";
    QTest::newRow("refused with a message") << 200 << QByteArray("{\"success\":false,\"message\":\"Nope\"}") << "Nope";
    QTest::newRow("malformed") << 200 << QByteArray("{\"success\":true,\"status\":1}") << "Can't load this chat now";
  }
  void aFailedLoadIsShownWithARetry() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    signIn();
    QTRY_VERIFY(!history()->isLoading());  // the fetch of the sign-in
    // The sign-in's fetch has ended by now, so the old controller can be taken out with no request
    // of its own under way. The new one goes into Deps before the view is made, so the view binds
    // to it.
    auto* fresh = new ChatHistoryController;
    Deps::remove<ChatHistoryController>();
    Deps::put(fresh);
    // isLoading() may still be false right after construction, so the short wait lets the first
    // fetch begin before the next line waits for its end.
    QTest::qWait(50);
    QTRY_VERIFY(!fresh->isLoading());  // its first fetch
    // Emptied so that the view has no earlier threads to show when the next fetch fails.
    fresh->groupedChats.set({});
    devserver::ReplyOverride reply;
    reply.status = status;
    reply.body = body.toStdString();
    // The override answers one request. It is set after the first fetch has ended, which would
    // otherwise use it up, and the click on retry then reaches the real reply and brings the list
    // back.
    reply.times = 1;
    server->overrideReply("/app/get_user_history/1", reply);
    ChatHistoryView panel(true, window);
    panel.resize(260, 700);
    panel.show();
    runTask(fresh->fetchUserChatHistory());
    QCOMPARE(panel.currentContent(), static_cast<QWidget*>(panel.failureState()));
    QCOMPARE(panel.failureState()->message(), message);
    QVERIFY(panel.failureState()->retryButton()->isVisible());
    QTest::mouseClick(panel.failureState()->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(panel.currentContent(), static_cast<QWidget*>(panel.list()));
    // A successful load must also clear the stored error, not just swap the widget.
    QVERIFY(fresh->loadError().isEmpty());
  }

  void savedTurnsBecomeTurns_data() {
    // The expected parts of the turn after the saved answer is split. An empty text stands for a
    // part that is not set, as the test reads the optional fields with value_or.
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("allSources");
    QTest::addColumn<QString>("banner");
    const QString block = "<div class=\"ai-source-link-block\"><a href=\"https://a.example\">A</a></div>";
    const QString list = "<div class=\"source-link-list\"><div class=\"scard\">S</div></div>";
    const QString end = "<div class=\"source-link-end\"></div>";
    const QString ads = "<div class=\"ai-ads-block\">Ad</div>";
    const QString related = "<div class=\"related-section-area\">More</div>";
    // Five kinds of block go in. The link block becomes the sources, the list with its end marker
    // all the sources, the ads the banner, and `<p>Body</p>` the answer; the related section is
    // dropped.
    QTest::newRow("every block") << block + list + end + "<p>Body</p>" + ads + related << "<p>Body</p>" << block
                                 << list + end << ads;
    // The answer is itself a quoted JSON string, so the outer quotes go and each escaped quote
    // becomes a plain one.
    QTest::newRow("a quoted JSON string") << "\"<p>Say \\\"hi\\\"</p>\""
                                          << "<p>Say \"hi\"</p>"
                                          << ""
                                          << ""
                                          << "";
    // The end marker closes a list only when it comes after it. Here it stands in front, so it
    // stays in the answer and the list is taken without it.
    QTest::newRow("end marker before the list") << end + "<p>B</p>" + list << end + "<p>B</p>"
                                                << "" << list << "";
    // A null QString makes savedTurn() leave out the response, and the turn then shows its prompt
    // as the answer.
    QTest::newRow("no answer") << QString() << "the prompt"
                               << ""
                               << ""
                               << "";
  }
  void savedTurnsBecomeTurns() {
    QFETCH(QString, response);
    QFETCH(QString, answer);
    QFETCH(QString, sources);
    QFETCH(QString, allSources);
    QFETCH(QString, banner);
    const MessageModelPtr turn =
        history()->_processHtml(savedTurn(response, QStringLiteral("the prompt")), QStringLiteral("t-1"));
    // remove() changes the turn's own answer, so the line breaks are gone from it afterwards. They
    // are left out of the comparison because cutting the blocks may leave some behind.
    QCOMPARE(turn->answer.remove(u'\n'), answer);
    QCOMPARE(turn->sourceHtml.value_or(QString()), sources);
    QCOMPARE(turn->allsourceHtml.value_or(QString()), allSources);
    QCOMPARE(turn->shoppingBannerHtml.value_or(QString()), banner);
    QCOMPARE(turn->prompt, QString("the prompt"));
    QCOMPARE(turn->chatId, QString("t-1"));
    QCOMPARE(turn->userType, UserType::bot);
  }

  void answersAreCleaned_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");
    // The outer spaces are trimmed and the rest is read as a JSON string, which turns the two
    // characters \\n into a real line break.
    QTest::newRow("json string") << "  \"a\\nb\"  "
                                 << "a\nb";
    // Not valid JSON because of the colon and the comma, so the stray marks are stripped from both
    // ends instead.
    QTest::newRow("stray quotes and commas") << ":\"<p>x</p>\", "
                                             << "<p>x</p>";
    // The text ends with one line end escaped once and one escaped twice; both disappear, and the
    // escaped quotes round the href value become plain ones.
    QTest::newRow("escaped quotes and line ends") << "<a href=\\\"u\\\">x</a>\\n\\\\n"
                                                  << "<a href=\"u\">x</a>";
    QTest::newRow("plain") << "plain"
                           << "plain";
  }
  void answersAreCleaned() {
    QFETCH(QString, text);
    QFETCH(QString, clean);
    QCOMPARE(ChatHistoryController::chatIdCleanResponse(text), clean);
  }

  // The seeded thread has two turns. turnIndex counts from 0, so the second turn has 1, and the
  // like saved with the first turn comes back as its feedback state.
  void aThreadIsReadBackInOrder() {
    signIn();
    runTask(history()->callGetChatByChatIdApi("demo-thread-running"));
    QCOMPARE(history()->historyMessages.size(), 2);
    QCOMPARE(history()->historyMessages[0]->feedbackState, MessageModel::kLiked);
    QCOMPARE(history()->historyMessages[1]->turnIndex, 1);
    // The ads were cut out of the answer as in savedTurnsBecomeTurns(), this time with a reply
    // from the backend.
    QVERIFY(!history()->historyMessages[0]->answer.contains("ai-ads-block"));
    QVERIFY(history()->historyMessages[1]->answer.startsWith("<p>Three times"));
    QCOMPARE(history()->openedChat()->chatInfo->id, QString("demo-thread-running"));

    server->clearRequests();
    // Without an id there is nothing to ask for: the messages of the thread read before are
    // cleared and no request goes out.
    runTask(history()->callGetChatByChatIdApi(QString()));
    QVERIFY(history()->historyMessages.isEmpty());
    QCOMPARE(sent("/app/getchatcontent"), std::size_t(0));
  }

  // A research or canvas answer asked by the user comes back from the saved thread with its
  // card's title and description, so the reopened turn shows the same card.
  void researchAndCanvasTurnsComeBackWithTheirCards_data() {
    QTest::addColumn<ToolTypesEnum>("tool");
    QTest::newRow("deep research") << ToolTypesEnum::deepResearch;
    QTest::newRow("canvas") << ToolTypesEnum::canvas;
  }
  void researchAndCanvasTurnsComeBackWithTheirCards() {
    QFETCH(ToolTypesEnum, tool);
    signIn("cards@example.com", "password-4");  // the demo account's history stays as seeded
    // A chat made just for this test. It asks the question, and the registered history then reads
    // the saved thread back, so the two sides share nothing but the backend.
    ChatController chat;
    chat.selectedTool.set(tool);
    chat.promptController.set("home roasting");
    chat.promptText.set("home roasting");
    runTask(chat.handleSubmit());
    // The answer is complete when generating has stopped and the tool has gone back to none;
    // waiting for one of the two could read the cards too early. The limit grows with the time
    // scale of the test run.
    QTRY_VERIFY_WITH_TIMEOUT(!chat.isGenerating() && chat.selectedTool() == ToolTypesEnum::none,
                             testing::scaledMs(15000));
    const MessageModelPtr asked = chat.messages().last();
    const bool research = tool == ToolTypesEnum::deepResearch;
    const QString title = (research ? asked->deepResearchTitle : asked->canvasTitle).value_or(QString());
    // Two missing titles would compare equal below, so an empty one has to fail here. The last
    // check does the same for the description.
    QVERIFY(!title.isEmpty());

    runTask(history()->callGetChatByChatIdApi(chat.globalChatId()));
    QCOMPARE(history()->historyMessages.size(), 1);
    const MessageModelPtr reopened = history()->historyMessages.first();
    // Exactly one of the two flags may be set, so a research answer must not come back as a canvas
    // or the other way round.
    QCOMPARE(reopened->isDeepResearch, research);
    QCOMPARE(reopened->isCanvas, !research);
    QCOMPARE((research ? reopened->deepResearchTitle : reopened->canvasTitle).value_or(QString()), title);
    QCOMPARE((research ? reopened->deepResearchDescription : reopened->canvasDescription).value_or(QString()),
             (research ? asked->deepResearchDescription : asked->canvasDescription).value_or(QString()));
    QVERIFY(
        !(research ? reopened->deepResearchDescription : reopened->canvasDescription).value_or(QString()).isEmpty());
  }

  void anUnknownThreadOnlySaysSo() {
    signIn();
    // Two routes are put on the stack, the shell and the page above it, so the depth of 2 below
    // shows that nothing was pushed or closed.
    root->offAllNamed(AppRoutes::responsiveNavBar);
    root->push(AppRoutes::faq);
    runTask(history()->callGetChatByChatIdApi("nobody-asked-this"));
    QCOMPARE(toasts.last(), qMakePair(QString("Can't load this conversation"), 3));
    // The page the user is on stays.
    QCOMPARE(root->currentRoute(), AppRoutes::faq);
    QCOMPARE(root->depth(), 2);
  }

  // ---- the screens --------------------------------------------------------------------------

  void sectionTitles_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    // Known keys are matched without regard to case and get a fixed title. Other keys have each
    // word capitalised, and an empty key stays empty.
    QTest::newRow("upper case") << "PREVIOUS7DAYS"
                                << "Previous 7 Days";
    QTest::newRow("30 days") << "previous30days"
                             << "Previous 30 Days";
    QTest::newRow("unknown words") << "last month"
                                   << "Last Month";
    QTest::newRow("empty") << ""
                           << "";
  }
  void sectionTitles() {
    QFETCH(QString, key);
    QFETCH(QString, title);
    QCOMPARE(ChatHistoryListModel::formatSectionTitle(key), title);
  }

  void theListShowsBucketsAndTheMoreButtonOnHover() {
    signIn();
    runTask(history()->fetchUserChatHistory());
    ChatHistoryView view(true, window);
    view.resize(360, 700);
    view.show();
    QCOMPARE(view.currentContent(), static_cast<QWidget*>(view.list()));
    ChatHistoryListModel* model = view.list()->historyModel();
    QCOMPARE(model->index(0).data().toString(), QString("Today"));
    QCOMPARE(model->index(1).data().toString(), QString("How do i start running?"));
    const QPoint onRow = view.list()->visualRect(model->index(1)).center();
    QVERIFY(!view.list()->moreButtonVisible(1));
    QTest::mouseMove(view.list()->viewport(), onRow);
    // The button belongs to the row under the mouse: row 1 has it once the move is handled, and
    // row 2 stays without.
    QTRY_VERIFY(view.list()->moreButtonVisible(1));
    QVERIFY(!view.list()->moreButtonVisible(2));
    // The menu under the button offers the three actions.
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, view.list()->moreButtonRect(1).center());
    widgets::PopupMenuPanel* menu = nullptr;
    // The assignment inside the condition is meant: the macro polls until the menu is open and
    // keeps the pointer for the lines below.
    QTRY_VERIFY((menu = AppPopupMenu::current()));
    QStringList labels;
    for (const auto& e : menu->entries()) labels << e.text;
    QCOMPARE(labels, QStringList({"Share", "Download", "Delete"}));
    menu->close();
  }

  void aViewOutlivesTheRouteThatHeldItsHistory() {
    // The chat's drawer keeps its history view while the shell that registered the history
    // closes (an expired session, a sign-out): the next sign-in must find a live history.
    signIn();
    runTask(history()->fetchUserChatHistory());
    ChatHistoryView view(false, window);
    // The removal must find a registered history, and the view that is still open must then get
    // one registered again without a new sign-in.
    QVERIFY(reactive::Deps::remove<ChatHistoryController>());
    QTRY_VERIFY(reactive::Deps::isRegistered<ChatHistoryController>());
    QTRY_COMPARE(view.currentContent(), static_cast<QWidget*>(view.list()));
    UserProvider::onLogout();
    // Compared without waiting: the view has to change to the sign-in state during onLogout()
    // itself.
    QCOMPARE(view.currentContent(), static_cast<QWidget*>(view.signInState()));
    signIn();
    QTRY_COMPARE(view.currentContent(), static_cast<QWidget*>(view.list()));
  }

  void aGuestSeesTheSignInState() {
    ChatHistoryView list(true, window);
    QCOMPARE(list.currentContent(), static_cast<QWidget*>(list.signInState()));
    ChatSearchView search(window);
    search.show();
    // isVisibleTo() asks whether the widget would show if the search page did, so the result does
    // not depend on the parent window being visible.
    QVERIFY(search.signInState()->isVisibleTo(&search));
    QCOMPARE(sent("/app/get_user_history/1"), std::size_t(0));
  }

  void aThemeSwitchRecoloursTheListAndTheSearchPage_data() {
    QTest::addColumn<bool>("search");
    QTest::newRow("history list") << false;
    QTest::newRow("search page") << true;
  }
  void aThemeSwitchRecoloursTheListAndTheSearchPage() {
    QFETCH(bool, search);
    signIn();
    runTask(history()->fetchUserChatHistory());
    // Owns the page although it also has the window as its parent. Deleting a child takes it out
    // of its parent, so it is not deleted twice.
    std::unique_ptr<QWidget> page;
    QAbstractItemView* rows = nullptr;
    QWidget* title = nullptr;
    if (search) {
      auto* v = new ChatSearchView(window);
      rows = v->results();
      title = v->title();
      page.reset(v);
    } else {
      auto* v = new ChatHistoryView(true, window);
      rows = v->list();
      // The title is found by its text, so changing the words on the screen makes the check on
      // `title` below fail.
      for (auto* l : v->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Chat History")) title = l;
      page.reset(v);
    }
    QVERIFY(title);
    page->resize(900, 700);
    page->show();
    // More than one row is needed because the list's first row is a section title and its first
    // thread has index 1; the search page starts with a thread at index 0.
    QTRY_VERIFY(rows->model()->rowCount() > 1);
    // A thread's row, a few pixels in from its left edge: in the list the card under it, on the
    // search page the line under it.
    const QRect row = rows->visualRect(rows->model()->index(search ? 0 : 1, 0));
    // bottom() is the last pixel row inside the rectangle, where the search page draws its line.
    // The point is mapped from the viewport to the page because the pixel is read from the page.
    const QPoint inRow =
        rows->viewport()->mapTo(page.get(), QPoint(row.left() + 4, search ? row.bottom() : row.center().y()));
    // The same open page goes through both themes, so colours read once when it was built would
    // fail in one of the rounds.
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      QCOMPARE(testing::pixelOf(page.get(), {-2, -2}), t.pageBackground.rgb());
      QCOMPARE(testing::pixelOf(page.get(), inRow), (search ? t.divider : t.coverCard).rgb());
      QCOMPARE(title->palette().color(QPalette::WindowText), t.textColor);
    }
  }

  void searchHeaderSaysWhatItFound_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("clearShown");
    QTest::newRow("three matches") << "tax" << QString::fromUtf8("3 result for “tax”") << true;
    QTest::newRow("none") << "zebra" << QString::fromUtf8("No results found for “zebra”") << true;
    // Spaces alone count as no search: the header stays at Recent and there is nothing to clear.
    QTest::newRow("spaces only") << "   "
                                 << "Recent" << false;
  }
  void searchHeaderSaysWhatItFound() {
    QFETCH(QString, typed);
    QFETCH(QString, header);
    QFETCH(bool, clearShown);
    signIn();
    runTask(history()->fetchUserChatHistory());
    ChatSearchView view(window);
    view.resize(900, 700);
    view.show();
    QTest::keyClicks(view.field(), typed);
    QCOMPARE(view.header()->text(), header);
    QCOMPARE(view.clearAction()->isVisible(), clearShown);
    view.clearAction()->trigger();
    QCOMPARE(view.header()->text(), QString("Recent"));
    // One row for each thread and no section titles, unlike the model of the history list.
    QCOMPARE(view.results()->model()->rowCount(), history()->allChatItems().size());
  }

  void reopeningShowsTheChatWithItsTurns_data() {
    QTest::addColumn<bool>("fromSearch");
    QTest::newRow("from the list") << false;
    QTest::newRow("from the search page") << true;
  }
  void reopeningShowsTheChatWithItsTurns() {
    QFETCH(bool, fromSearch);
    signIn();
    // The shell has to be open first, since its controller and the inner navigator are looked up
    // right after.
    root->offAllNamed(AppRoutes::responsiveNavBar);
    auto* shell = Deps::find<ResponsiveNavBarController>();
    Navigator* content = Navigator::byId(ResponsiveNavBarController::kNavigatorId);
    QVERIFY(content);
    // Starts on the library page, so that finding the chat route at the end proves that reopening
    // moved there.
    shell->changePageForDesktop(6, AppRoutes::library);
    if (fromSearch) content->push(AppRoutes::searchChatHistory);
    QTRY_VERIFY(!history()->chatItems().isEmpty());
    const ChatItem thread = history()->chatItems().first();
    runTask(ChatHistoryFlows::reopen(
        thread, fromSearch ? ChatHistoryFlows::From::searchScreen : ChatHistoryFlows::From::historyList));
    QCOMPARE(content->currentRoute(), AppRoutes::chat);
    ChatController* chat = shell->chatController();
    QCOMPARE(chat->messages().size(), 2);
    QCOMPARE(chat->messages().first()->prompt, QString("How do I start running?"));
    QCOMPARE(chat->globalChatId(), thread.id);
    QVERIFY(!Loader::isShowing());
    // Reopening navigates inside the shell; the root navigator must stay where it was.
    QCOMPARE(root->currentRoute(), AppRoutes::responsiveNavBar);
  }

  void downloadSendsTheWholeThreadAsOnePdf() {
    signIn("three@example.com", "password-3");
    // Three questions under the same currentChatId make one thread with three turns, asked through
    // the real client so that the backend saves them.
    for (const char* q : {"one", "two", "three"}) {
      QUrlQuery query;
      query.addQueryItem("prompt", q);
      query.addQueryItem("uid", "three-uid");
      query.addQueryItem("currentChatId", "three-turns");
      query.addQueryItem("scenario", "short");
      runTaskValue(ApiClient::instance().getRaw("search?" + query.toString(QUrl::FullyEncoded), {}, false));
    }
    runTask(ChatHistoryFlows::download(ChatItem{"three-turns", "one", "", "one"}));
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(server->requestsTo("/getDocument").back().body)).object();
    QCOMPARE(body.value("format").toString(), QString("pdf"));
    // The prompts travel in one text with a separator between each two. Three turns therefore give
    // two separators, and the responses must have the same number to stay paired with them.
    QCOMPARE(body.value("prompt").toString(), QString("one!!-|||PROMPT|||-!!two!!-|||PROMPT|||-!!three"));
    QCOMPARE(body.value("response").toString().count(ChatHistoryController::kResponseSeparator), 2);
    QCOMPARE(saver->saved.size(), 1);
    QVERIFY(saver->saved.first().bytes.startsWith("%PDF-"));
    QVERIFY(saver->saved.first().name.endsWith(".pdf"));
    QVERIFY(!Loader::isShowing());
  }

  // A document the backend did not make is said, as in the chat's own download; nothing is fetched
  // or saved.
  void aDownloadWithoutADocumentSaysSo_data() {
    // In each row the reply names no document: an empty body, valid JSON that is not an object,
    // and an object without a file name.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no reply") << QByteArray();
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("no file name") << QByteArray("{\"success\":true}");
  }
  void aDownloadWithoutADocumentSaysSo() {
    QFETCH(QByteArray, body);
    signIn();
    toasts.clear();
    devserver::ReplyOverride reply;
    reply.body = body.toStdString();
    server->overrideReply("/getDocument", reply);
    runTask(ChatHistoryFlows::download(ChatItem{"demo-thread-qt", "", "", "q"}));
    // One request, so a failed document is not asked for a second time.
    QCOMPARE(server->requestsTo("/getDocument").size(), std::size_t(1));
    QVERIFY(saver->saved.isEmpty());
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{"Cannot download the chat at the moment", 2}}));
    // rfind with position 0 can match at the start alone, so the comparison means that the path
    // does not begin with this prefix.
    for (const auto& r : server->requests()) QVERIFY(r.path.rfind("/document_download/", 0) != 0);
    QVERIFY(!Loader::isShowing());
  }

  void shareOpensTheLinkOfTheThread() {
    signIn();
    // Spawned rather than run to its end, because the test has to go on and look at the dialog
    // while it is open.
    reactive::spawn(ChatHistoryFlows::share(ChatItem{"demo-thread-qt", "", "", "q"}, window));
    ShareChatDialog* dialog = nullptr;
    QTRY_VERIFY(topDialog() && (dialog = topDialog()->findChild<ShareChatDialog*>()));
    QVERIFY(dialog->link().endsWith("/share/demo-thread-qt"));
  }

  void deleteAsksThenReloads() {
    signIn();
    runTask(history()->fetchUserChatHistory());
    const int before = history()->allChatItems().size();
    // The deletion waits for an answer in the dialog, so running it to its end here would block
    // before the button can be clicked.
    reactive::spawn(ChatHistoryFlows::remove(ChatItem{"demo-thread-haiku", "", "", "write A HAIKU"}, window));
    widgets::ModalOverlay* dialog = nullptr;
    QTRY_VERIFY((dialog = topDialog()));
    // The chat is named as the list shows it.
    QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), QString("Are you sure you want to delete chat?"));
    QCOMPARE(dialog->findChild<QLabel*>("dialogMessage")->text(), QString::fromUtf8("“Write a haiku”"));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("dialogConfirm"), Qt::LeftButton);
    // The count drops by one when the history has been loaded again, which happens some time after
    // the click.
    QTRY_COMPARE(history()->allChatItems().size(), before - 1);
    QCOMPARE(toasts.first(), qMakePair(QString("Chat deleted successfully"), 1));
    QTRY_VERIFY(!Loader::isShowing());
  }
};

// Makes a main() with an application object that runs every test slot. The .moc include after it
// is needed because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestChatHistory)
#include "tst_chat_history.moc"
