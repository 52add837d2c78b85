// The chat's multipart questions and its lifecycle against the local backend: attachments with
// their own content types, the 2 MiB rule for PDFs, the image tools and their pictures, the ways
// the reply can fail, a new chat that cancels what runs, reopening a thread, and the saved-thread
// look-up that fills the deep-research card.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/image_picker_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/models/chat_args.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/ui/components/prompt_field/document_helper.h"
#include "devserver/src/server.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"

using testing::runTask;
using testing::runTaskValue;

// Most tests follow one pattern: queue what the fake picker will return, set up a ChatController,
// ask a question and wait for it to end, then compare the controller with what the server
// recorded. The references to the scenarios and toasts are bound to the base class's backend,
// which is already constructed when these members are.
class TestChatAttachments : public testing::BackendTest {
  Q_OBJECT
  QTemporaryDir files;
  testing::ScenarioFolder& scenarios = backend.scenarios();
  // Hands out the paths queued in answers, one for each time a picker opens, and counts the
  // openings. An empty path plays the user who cancels.
  std::shared_ptr<testing::FakeFilePicker> picker;
  QList<QPair<QString, int>>& toasts = backend.toasts();

  // Returns the full path, or an empty string if the file cannot be opened. The file closes when f
  // goes out of scope, so its bytes are on disk before a picker reads it, and a repeated name
  // replaces the earlier content.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write(bytes);
    return path;
  }
  QString png(const QString& name) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = files.filePath(name);
    image.save(path, "PNG");
    return path;
  }
  // Makes a file of exactly size bytes: the PDF header takes 9 and the rest is filled up, so a
  // size of 1000 adds 991 bytes of filler. The size must be at least 9. It is a PDF by its header
  // only and has no pages.
  QString pdfOf(const QString& name, qint64 size) {
    QByteArray bytes("%PDF-1.4\n");
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return write(name, bytes);
  }
  void signIn() { backend.fakeSignIn("u-42", "ana@example.com", "tok-att", "refresh", /*accepted=*/true); }
  // Does what typing and sending would do. The text is set in both places because there is no
  // prompt field here to keep them in step. The call returns when the submission has ended, so the
  // checks can follow directly.
  static void ask(ChatController& c, const QString& text, std::optional<QString> spaceId = std::nullopt) {
    c.promptController.set(text);
    c.promptText.set(text);
    runTask(c.handleSubmit(std::move(spaceId)));
  }
  // Returns a copy of the requests recorded so far, so a later question does not show up in a
  // result already taken.
  std::vector<devserver::Request> posts() const { return server->requestsTo("/app/search"); }
  // Looks for the text among all toasts, for tests where others may appear as well. Tests that
  // care about the exact list compare toasts directly.
  bool toasted(const QString& text) const {
    for (const auto& t : toasts)
      if (t.first == text) return true;
    return false;
  }

 private slots:
  void initTestCase() {
    QVERIFY(files.isValid());
    // The shipped answers, and one that takes its time.
    QVERIFY(scenarios.write("slow",
                            "event: message\ndata: \"<p>one\"\n\n@delay 700\nevent: message\ndata: \" two\"\n\n"
                            "event: message\ndata: \" three</p>\"\n\nevent: ChatHistoryId\ndata: \"late-thread\"\n"));
    QVERIFY(backend.start());
  }
  void init() {
    backend.reset();
    // A new picker for each test and each data row, so that neither unused answers nor the count
    // of openings carry over.
    picker = std::make_shared<testing::FakeFilePicker>();
    plugins::FilePicker::setInstance(picker);
  }
  void cleanup() {
    // The static instance is cleared, so the fake does not stay in use beyond its test.
    plugins::FilePicker::setInstance(nullptr);
    backend.clear();
  }

  // --- attachments and image tools ---

  void attachmentGoesOutWithItsOwnType_data() {
    QTest::addColumn<QString>("kind");  // what the user picks
    QTest::addColumn<QString>("type");  // the file part's content type
    QTest::addColumn<QString>("said");  // what the answer says it read
    QTest::newRow("png") << "image"
                         << "image/png"
                         << "a picture of";
    QTest::newRow("pdf under 2 MB") << "pdf"
                                    << "application/pdf"
                                    << "a PDF document of";
  }
  // Follows one file from the picker to the server and back. The server's answer names the type
  // and size it received, so the comparison covers what really arrived and not just what the
  // controller meant to send.
  void attachmentGoesOutWithItsOwnType() {
    QFETCH(QString, kind);
    QFETCH(QString, type);
    QFETCH(QString, said);
    signIn();
    ChatController c;
    // The PDF has 300 * 1024 = 307200 bytes, well below the limit tested in pdfSizeRule().
    const QString path = kind == "image" ? png("photo.png") : pdfOf("notes.pdf", 300 * 1024);
    picker->answers.append(path);
    runTask(kind == "image" ? c.showImagePicker() : c.showFilePicker());
    QCOMPARE(kind == "image" ? c.selectedImagePaths().size() : c.selectedPdfPaths().size(), 1);
    ask(c, "What is in it?");

    QCOMPARE(posts().size(), size_t(1));
    // A copy, not a reference: posts() returns a temporary vector that is gone after this
    // statement.
    const devserver::Request sent = posts().front();
    QCOMPARE(sent.form.at("prompt"), std::string("What is in it?"));
    QCOMPARE(sent.form.at("uid"), std::string("u-42"));
    // A picture attached to an ordinary question does not make it an image request; only the image
    // tools send "1".
    QCOMPARE(sent.form.at("is_image"), std::string("0"));
    QCOMPARE(sent.files.size(), size_t(1));
    QCOMPARE(QString::fromStdString(sent.files.front().second), QFileInfo(path).fileName());
    QCOMPARE(c.messages().size(), 1);
    const MessageModel& turn = *c.messages().first();
    QVERIFY2(turn.answer.contains(said) && turn.answer.contains(type), qPrintable(turn.answer));
    // The size is read from the file because a PNG's length is not known beforehand. For the PDF
    // the answer must contain "307200 bytes".
    QVERIFY2(turn.answer.contains(QString::number(QFileInfo(path).size()) + " bytes"), qPrintable(turn.answer));
    QVERIFY(!turn.isLoading);
    QVERIFY(c.globalChatId().startsWith("chat_"));
    QCOMPARE(turn.chatId, c.globalChatId());
    // The request is wrapped up: nothing stays attached.
    QVERIFY(c.selectedImagePaths().isEmpty() && c.selectedPdfPaths().isEmpty() && c.selectedPdfBytes().isEmpty());
    QVERIFY(!c.isGenerating());
  }

  // The limit itself is still accepted: 2 * 1024 * 1024 = 2097152 bytes pass and 2097153 are
  // refused.
  void pdfSizeRule_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("taken");
    QTest::newRow("exactly 2 MiB") << qint64(2097152) << true;
    QTest::newRow("one byte more") << qint64(2097153) << false;
  }
  void pdfSizeRule() {
    QFETCH(qint64, size);
    QFETCH(bool, taken);
    ChatController c;
    // An earlier attachment is put in place first. It shows that an accepted file replaces the old
    // one, while a refused file leaves the old path where it was.
    c.selectedPdfPaths.set({"earlier.pdf"});
    c.selectedPdfBytes.set({"earlier"});
    picker->answers.append(pdfOf("big.pdf", size));
    runTask(c.showFilePicker());
    if (taken) {
      QCOMPARE(c.selectedPdfPaths(), QStringList{files.filePath("big.pdf")});
      // The bytes are kept next to the path, and both lists must describe the same file.
      QCOMPARE(c.selectedPdfBytes().first().size(), size);
      QVERIFY(toasts.isEmpty());
    } else {
      QCOMPARE(toasts, (QList<QPair<QString, int>>{{"File size must be less than 2MB", 3}}));
      QCOMPARE(c.selectedPdfPaths(), QStringList{"earlier.pdf"});  // left as they were
      // Refused: nothing is sent with the next question.
      signIn();
      ask(c, "Too big?");
      QVERIFY(posts().front().files.empty());
    }
  }

  // A cancelled picker is answered with a message and attaches nothing, which sets it apart from a
  // file that is too large.
  void cancelledPdfPickerSaysSo() {
    ChatController c;
    picker->answers.append(QString());
    runTask(c.showFilePicker());
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{"No file selected", 3}}));
    QVERIFY(c.selectedPdfPaths().isEmpty());
  }

  // Picking one kind drops the other, in both directions: first a.png, then b.pdf pushes it out,
  // then c.png pushes out the PDF. The PDF's bytes must go together with its path, or they would
  // be left without a file name.
  void oneAttachmentAtATime() {
    ChatController c;
    picker->answers = {png("a.png"), pdfOf("b.pdf", 1000), png("c.png")};
    runTask(c.showImagePicker());
    runTask(c.showFilePicker());
    QVERIFY(c.selectedImagePaths().isEmpty());
    QCOMPARE(c.selectedPdfPaths().size(), 1);
    runTask(c.showImagePicker());
    QVERIFY(c.selectedPdfPaths().isEmpty() && c.selectedPdfBytes().isEmpty());
    QCOMPARE(c.selectedImagePaths(), QStringList{files.filePath("c.png")});
  }

  // The tool travels as an int in its column and is turned back into the enum where it is
  // selected. The last column tells apart the two ways in which the reply can deliver its picture.
  void imageToolsShowTheirPicture_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<bool>("bytes");  // the picture came as a data URI
    QTest::newRow("create an image: a data URI") << int(ToolTypesEnum::createAnImage) << false << true;
    QTest::newRow("edit an image: a picture the server serves") << int(ToolTypesEnum::editAnImage) << true << false;
  }
  void imageToolsShowTheirPicture() {
    QFETCH(int, tool);
    QFETCH(bool, withImage);
    QFETCH(bool, bytes);
    signIn();
    ChatController c;
    // The picture is set directly, so the edit tool has something to work on and has no reason to
    // open the picker. The case without one is editWithoutImageAsksForOneAndGoesOn().
    if (withImage) c.selectedImagePaths.set({png("edit.png")});
    c.selectedTool.set(ToolTypesEnum(tool));
    ask(c, "A lighthouse at dusk");
    QCOMPARE(posts().front().form.at("is_image"), std::string("1"));
    const MessageModel& turn = *c.messages().first();
    QVERIFY(turn.answer.contains("<img"));
    // The turn holds picture bytes only when the reply carried them itself. For a picture served
    // by address the field stays unset, so the next line looks inside only in the first case.
    QCOMPARE(turn.imageBytes.has_value(), bytes);
    if (bytes) QVERIFY(QImage::fromData(*turn.imageBytes).width() == 512);
    QCOMPARE(c.selectedTool(), ToolTypesEnum::none);  // image tools do not stay selected
    // Together with the tool this is reset after the reply, so that the next question goes out as
    // an ordinary one.
    QVERIFY(!c.isImageRequest);
  }

  void editWithoutImageAsksForOneAndGoesOn() {
    signIn();
    ChatController c;
    c.selectedTool.set(ToolTypesEnum::editAnImage);
    picker->answers.append(QString());  // the user cancels the picker
    ask(c, "Make it blue");
    // Nothing in the test opens the picker: the submission does, once, because the edit tool has
    // no picture.
    QCOMPARE(picker->opened, 1);
    QVERIFY(toasted("Please select an image to edit"));
    // Cancelling does not stop the question, which is still sent once.
    QCOMPARE(posts().size(), size_t(1));
    QVERIFY(posts().front().files.empty());  // no file part
  }

  void numericThreadIdIsKeptAsText() {
    signIn();
    ChatController c;
    c.selectedTool.set(ToolTypesEnum::createAnImage);
    ask(c, "numeric_id");
    // The reply to this question names its thread with a number, and the controller keeps it as
    // the string "4242". Code that accepted only text would lose the id or treat the reply as
    // failed, which the last two checks rule out.
    QCOMPARE(c.globalChatId(), QString("4242"));
    QCOMPARE(c.messages().size(), 1);
    QVERIFY(!toasted("Something went wrong"));
  }

  // Without signIn() the question comes from a guest. Reaching the limit is not handled as an
  // error: the turn goes away, the allowance drops to 0, and limitReached is emitted once in place
  // of a toast.
  void guestLimitOffersTheSignIn() {
    ChatController c;
    QSignalSpy limit(&c, &ChatController::limitReached);
    c.selectedTool.set(ToolTypesEnum::createAnImage);
    ask(c, "ip_limit");
    QVERIFY(c.messages().isEmpty());
    QCOMPARE(c.guestAllowance(), 0);
    QCOMPARE(limit.size(), 1);
    QVERIFY(toasts.isEmpty());
  }

  // Three ways to fail, each caught at a later step: the status code, the parsing of the body, and
  // the type of the answer in a body that parses. The outcome must be the same for all.
  void failedRepliesRemoveTheTurn_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("server error") << 500 << "{\"status\":false}";
    QTest::newRow("not JSON") << 200 << "<html>oops</html>";
    QTest::newRow("answer is no text") << 200 << "{\"chatId\":\"t\",\"response\":[1]}";
  }
  void failedRepliesRemoveTheTurn() {
    QFETCH(int, status);
    QFETCH(QString, body);
    devserver::ReplyOverride reply;
    reply.status = status;
    reply.body = body.toStdString();
    server->overrideReply("/app/search", reply);
    ChatController c;
    // An image request is sent to /app/search, the path whose reply was replaced above.
    c.selectedTool.set(ToolTypesEnum::createAnImage);
    ask(c, "A cat");
    QVERIFY(c.messages().isEmpty());
    QVERIFY(toasted("Something went wrong"));
    QVERIFY(!c.isGenerating());
  }

  // --- lifecycle ---

  void newChatCancelsTheRunningStream() {
    ChatController c;
    c.promptController.set("slow");
    c.promptText.set("slow");
    bool done = false;
    // The coroutine reaches c and done through the lambda object, not through copies of its own.
    // Both run and the two variables must therefore outlive it, which is why the test waits for
    // done before it ends.
    auto run = [&]() -> QCoro::Task<> {
      co_await c.handleSubmit();
      done = true;
    };
    // Started without waiting, unlike ask(), so that the test can act while the answer is still
    // coming in.
    reactive::spawn(run(), "ask");
    QTRY_VERIFY(c.isGenerating());
    // Waits for the first piece of the answer, so the new chat interrupts a stream that is under
    // way and not a request that has yet to begin.
    QTRY_VERIFY(!c.messages().isEmpty() && !c.messages().first()->answer.isEmpty());
    runTask(c.newChat());
    QVERIFY(c.messages().isEmpty());
    QVERIFY(!c.isGenerating());
    QVERIFY(c.globalChatId().isEmpty());
    // Cancelling must still let handleSubmit() return; a coroutine left hanging would keep its
    // references to this test's variables.
    QTRY_VERIFY(done);
    QTest::qWait(300);
    QVERIFY(c.messages().isEmpty());  // nothing late landed in the new thread
    QVERIFY(c.globalChatId().isEmpty());
    // The next question runs normally.
    ask(c, "And now?");
    // Exactly one turn: the controller is usable again after the cancel, and the interrupted
    // question has not come back.
    QCOMPARE(c.messages().size(), 1);
  }

  // Every value is first moved away from what a new chat expects, so the checks cannot pass by
  // default. The guest's allowance returns from 0 to 1, while the guest session and retry count
  // survive.
  void newChatResetsTheThread() {
    ChatController c;
    c.messages.set(
        {std::make_shared<MessageModel>("t", "c", "h", 0, MessageModel::kNoFeedback, "<p>a</p>", "q", UserType::user)});
    c.globalChatId.set("t");
    c.promptController.set("draft");
    c.selectedImagePaths.set({"x.png"});
    c.selectedTool.set(ToolTypesEnum::deepResearch);
    c.guestAllowance.set(0);
    c.tempSessionId.set("guest");
    c.retryCount = 3;
    runTask(c.newChat());
    QVERIFY(c.messages().isEmpty() && c.globalChatId().isEmpty() && c.promptController().isEmpty());
    QVERIFY(c.selectedImagePaths().isEmpty());
    QCOMPARE(c.selectedTool(), ToolTypesEnum::none);
    QCOMPARE(c.guestAllowance(), 1);
    QCOMPARE(c.speakingIndex(), -1);
    QCOMPARE(c.tempSessionId(), QString("guest"));  // kept
    QCOMPARE(c.retryCount, 3);                      // kept
  }

  void historyTurnsArriveInOneGo() {
    ChatController c;
    c.messages.set({std::make_shared<MessageModel>("old", "c", "h", 0, MessageModel::kNoFeedback, "<p>old</p>", "q",
                                                   UserType::user)});
    QList<MessageModelPtr> turns;
    for (int i = 0; i < 1000; ++i)
      turns << std::make_shared<MessageModel>("t", QString("c%1").arg(i), QString("h%1").arg(i), i,
                                              MessageModel::kNoFeedback, "<p>a</p>", "q", UserType::user);
    int replacements = 0;
    // Connected after the old thread was put in place, so that change is not counted. Appending
    // the 1000 turns one by one would give about a thousand changes, each of which could make the
    // view rebuild.
    connect(c.messages.notifier(), &reactive::RxNotifier::changed, this, [&] { ++replacements; });
    runTask(c.loadChatFromHistory(turns));
    // Compares shared pointers, so the list must hold the very same turns in the same order, not
    // copies of them.
    QCOMPARE(c.messages(), turns);
    QCOMPARE(replacements, 2);  // emptied by the new chat, then the whole list
  }

  void deepResearchCardFillsInFromTheSavedThread() {
    signIn();
    ChatController c;
    c.selectedTool.set(ToolTypesEnum::deepResearch);
    ask(c, "home roasting");
    const MessageModelPtr turn = c.messages().first();
    // The card's texts come from a look-up that may still be running when ask() returns, so the
    // check is repeated. value_or() covers the time when the title is not set yet.
    QTRY_COMPARE(turn->deepResearchTitle.value_or(QString()), QString("Coffee roasting at home"));
    QVERIFY(turn->deepResearchDescription.value_or(QString()).startsWith("This report looks at home roasting"));
    QVERIFY(turn->isDeepResearch);
    // The tool is released in its own time as well, so this check also waits.
    QTRY_COMPARE(c.selectedTool(), ToolTypesEnum::none);
  }

  void chatArgumentsOpenTheChat_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("prompt with a PDF and a space") << "prompt";
    QTest::newRow("thread id") << "thread";
    QTest::newRow("sign-in hand-over map") << "map";
    QTest::newRow("nothing to do") << "empty";
  }
  void chatArgumentsOpenTheChat() {
    QFETCH(QString, form);
    signIn();
    // A thread of the signed-in user to reopen.
    {
      // This controller lives only inside the block. The one tested below therefore cannot take
      // over its messages and has to load the thread anew; only the id is carried out, by way of
      // the environment.
      ChatController first;
      ask(first, "What is a saved thread?");
      QVERIFY(!first.globalChatId().isEmpty());
      qputenv("TST_THREAD", first.globalChatId().toUtf8());
    }
    const QString thread = qEnvironmentVariable("TST_THREAD");
    // Forgets the question that created the thread, so the counts below cover only what
    // onChatArgument() sends: one request for the prompt form, none for the empty one.
    server->clearRequests();
    reactive::Deps::put(new ChatHistoryController);
    QVariant arguments;
    ChatArgs spaceLists;  // the space's own lists, which the arguments share
    if (form == "prompt") {
      ChatArgs args;
      args.prompt = "Summarise it";
      args.spaceId = "space-9";
      args.pdfPaths->set({pdfOf("space.pdf", 2000)});
      args.pdfBytes->set({"%PDF-"});
      // A prompt takes precedence over a thread id. If this id were followed, the chat would try
      // to reopen a thread instead of asking the new question.
      args.chatId = "ignored";
      // Copying the arguments copies the pointers to the two PDF lists, not the lists. What the
      // controller empties through its arguments can thus be seen here at the end.
      spaceLists = args;
      arguments = QVariant::fromValue(args);
    } else if (form == "thread") {
      ChatArgs args;
      args.chatId = thread;
      arguments = QVariant::fromValue(args);
    } else if (form == "map") {
      // The same thread id in a plain map under its own key, as an alternative to ChatArgs. Both
      // must lead to the same reopened thread.
      arguments = QVariantMap{{"global_chat_id", thread}};
    } else {
      arguments = QVariant::fromValue(ChatArgs{});
    }
    // The root navigator keeps the arguments of the page it opened last.
    reactive::Navigator root(0, nullptr, false);
    // The page has to be pushed before onChatArgument() runs, because the controller gets nothing
    // passed in and reads the arguments the navigator has kept.
    root.pushPage("/chat", new QWidget, arguments);
    ChatController c;
    runTask(c.onChatArgument());
    // Cleared before the checks, since a failing check returns at once and would leave the
    // arguments behind for the next row.
    reactive::Navigator::clearRouteArguments();
    if (form == "prompt") {
      QCOMPARE(posts().size(), size_t(1));
      QCOMPARE(posts().front().form.at("space_id"), std::string("space-9"));
      QCOMPARE(posts().front().files.front().second, std::string("space.pdf"));
      QCOMPARE(c.messages().size(), 1);
      QCOMPARE(c.messages().first()->prompt, QString("Summarise it"));
      // Sent once: back in the space the PDF is no longer attached to its next question.
      QVERIFY(spaceLists.pdfBytes->value().isEmpty());
      QVERIFY(spaceLists.pdfPaths->value().isEmpty());
    } else if (form == "empty") {
      QVERIFY(c.messages().isEmpty());
      QVERIFY(posts().empty());
    } else {
      // Shared by the thread and map forms. The saved question must come back as a single turn,
      // under the id it was asked for.
      QCOMPARE(c.globalChatId(), thread);
      QCOMPARE(c.messages().size(), 1);
      QCOMPARE(c.messages().first()->prompt, QString("What is a saved thread?"));
    }
  }
};

QTEST_MAIN(TestChatAttachments)
#include "tst_chat_attachments.moc"
