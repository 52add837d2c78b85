// A space's page against the local backend: its threads and their menus, the previews, the
// invitation and its answer, asking inside the space through the chat, the thread actions, the
// invitation of another address, the edit and the attachments.
#include <QAbstractButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QTest>

#include "app/data/local/user_provider.h"
#include "app/data/services/image_picker_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/models/chat_args.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat_history/repository/chat_history_repository.h"
#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"
#include "app/modules/space/delete/controllers/delete_confirmation_dialog_controller.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/modules/space/repository/space_repository_impl.h"
#include "app/modules/space/share_dialog/controllers/share_dialog_controller.h"
#include "app/modules/space/space_detail/controllers/space_detail_controller.h"
#include "app/modules/space/space_detail/views/space_detail_view.h"
#include "app/modules/space/space_detail/widgets/thread_list_widget.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/ui/components/tap_area.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/speech/text_to_speech_engine.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"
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
// The account that owns "Trip to Lisbon". In "Reading group" both accounts have shared a thread of
// their own, which lets the tests read one account's thread as the other.
const char* kDemo = "demo@varnel.test";
const char* kFriend = "friend@varnel.test";

// Speaks until stopped.
class SilentVoice : public speech::TextToSpeechEngine {
 public:
  using TextToSpeechEngine::TextToSpeechEngine;
  // The settings are dropped and the voice list is empty, because the tests only look at whether
  // speech is running.
  void setLanguage(const QString&) override {}
  void setPitch(double) override {}
  void setSpeechRate(double) override {}
  QList<QVariantMap> voices() const override { return {}; }
  void setVoice(const QVariantMap&) override {}
  // The signal is queued, so it arrives from the event loop after speak() has returned, and a
  // caller has to wait for it. Nothing here ever reports an end of the text, so speech lasts until
  // stop().
  void speak(const QString&) override {
    QMetaObject::invokeMethod(
        this, [this] { emit started(); }, Qt::QueuedConnection);
  }
  // Emitted directly, so listeners connected directly in the same thread have heard it before
  // stop() returns.
  void stop() override { emit cancelled(); }
};

// Hands out the picture it holds, as the user's choice.
class ChosenPicture : public ImagePickerService {
 public:
  // An empty path stands for a user who closes the picker without choosing, and pickImage() then
  // returns nullopt.
  QString path;
  int asked = 0;
  // Each call is counted, also one that yields no picture. The body awaits nothing, so it has its
  // result without a turn of the event loop.
  QCoro::Task<std::optional<QString>> pickImage(bool) override {
    ++asked;
    co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
  }
};

// Flattens each option to "value:label", such as "1:Remove from Space", so that one list
// comparison checks values, labels and their order.
QStringList values(const QList<PopupMenuOption>& menu) {
  QStringList out;
  for (const auto& o : menu) out << o.value + u':' + o.label;
  return out;
}
}  // namespace

// Each test starts from the state that init() sets up: the backend reset, a 1280 px window and the
// FAQ page as the only route. A test that needs an account signs in itself; one that does not runs
// as a guest.
class TestSpaceDetail : public testing::AppTest {
  Q_OBJECT

  bool toasted(const QString& text, int kind) const { return toasts.contains({text, kind}); }
  // The frontmost overlay counts only if it is a dialog, so a loader or another overlay on top
  // gives null. A dialog that is closing gives null too, so waiting for !topDialog() ends when the
  // closing starts, not when the widget is deleted.
  widgets::ModalOverlay* topDialog() const {
    auto* top = widgets::ModalOverlay::topmost(window);
    return top && top->objectName() == QLatin1String("dialogOverlay") && !top->isClosing() ? top : nullptr;
  }

  // Returns nothing because a failing QVERIFY expands to a plain return. The failure is recorded,
  // but the calling test goes on to its next line.
  void signIn(const char* email, const char* password) { QVERIFY(app.signIn(email, password)); }
  // The user's list entry of the space titled `title`, fetched as the spaces page does.
  Space entry(const QString& title) {
    // A controller that the test has already registered is used again, otherwise one is registered
    // here. The list is fetched on every call, so a space created, renamed or accepted a moment
    // ago is found in its present state.
    SpaceController* spaces = Deps::tryFind<SpaceController>();
    if (!spaces) spaces = Deps::put(new SpaceController(Deps::find<SpaceRepositoryImpl>()));
    runTask(spaces->fetchSpaces());
    for (const Space& s : spaces->spacesResponse().data) {
      if (s.title == title) return s;
    }
    // No match gives a default Space rather than a failure, so a test that depends on the entry
    // should check something in it, such as its id.
    return {};
  }
  // Opens the space's page on the main navigator over the page below, as the shell does.
  SpaceDetailView* open(const Space& space) {
    // The result is null when the push gives no page or when the page's widget is of another type.
    reactive::PageHandle* page = root->push(AppRoutes::spaceDetail, QVariant::fromValue(space));
    return page ? qobject_cast<SpaceDetailView*>(page->widget.data()) : nullptr;
  }
  void override(const char* path, const QByteArray& body) { QVERIFY(app.backend().answer(path, body)); }

 private slots:
  // One server serves the whole class; init() resets it between tests.
  void initTestCase() { QVERIFY(app.start()); }
  // The 1280 px default lies in the wide layout, which starts at 1200. The FAQ route gives the
  // space's page something to go back to, and some tests recognise "left the page" or "never left"
  // by it. The repository has to be registered before a test calls entry() or builds a controller,
  // since both look it up.
  void init() {
    app.reset();
    setAppWindowWidthOverride(1280);
    root->offAllNamed(AppRoutes::faq);
    Deps::put(new SpaceRepositoryImpl, {}, true);
  }
  // The picker instance is static, so a fake left in place would answer in the tests that follow.
  void cleanup() {
    plugins::FilePicker::setInstance(nullptr);
    app.clear();
  }

  // ---- previews and menus ---------------------------------------------------------------------

  void previewsOfAnswers_data() {
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("preview");
    QTest::newRow("an image answer") << "<div><img src=\"a.png\"></div>"
                                     << "";
    // The double space and the line break each become one space, and the bold tags go while their
    // word stays.
    QTest::newRow("a paragraph with a bold word") << "<p>Alfama  and <b>Baixa</b>\n are central.</p>"
                                                  << "Alfama and Baixa are central.";
    // The first "</a></div>" ends one source block and the second one, after the answer, ends the
    // next. Only the text between them is kept, so "after" is missing from the preview.
    QTest::newRow("between the first two source blocks")
        << "<div><a>s1</a></div><p>the answer</p></a></div><p>after</p>"
        << "the answer";
    // The paragraph has no text to show, so the response comes back unchanged instead of as an
    // empty preview.
    QTest::newRow("only an image in a paragraph") << "<p><img src=\"x.png\"></p>"
                                                  << "<p><img src=\"x.png\"></p>";
    QTest::newRow("empty") << ""
                           << "";
  }
  void previewsOfAnswers() {
    QFETCH(QString, response);
    QFETCH(QString, preview);
    QCOMPARE(modifyDescription(response), preview);
  }

  void whoMayShareAThread_data() {
    QTest::addColumn<int>("isOwner");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("chatId");
    QTest::addColumn<QStringList>("menu");
    // Written in the "value:label" form that values() produces.
    const QStringList both{"1:Remove from Space", "2:Share thread with Space"};
    const QStringList removeOnly{"1:Remove from Space"};
    // Being the owner is not enough: a thread already among the shared chats is not offered for
    // sharing again.
    QTest::newRow("owner, already shared") << 1 << ""
                                           << "c-shared" << removeOnly;
    QTest::newRow("owner, not shared") << 1 << ""
                                       << "c-own" << both;
    // A member needs the approved status to share. It is written with a capital here, so the check
    // has to accept that spelling.
    QTest::newRow("approved member") << 0 << "Approved"
                                     << "c-own" << both;
    QTest::newRow("pending member") << 0 << "pending"
                                    << "c-own" << removeOnly;
  }
  void whoMayShareAThread() {
    QFETCH(int, isOwner);
    QFETCH(QString, status);
    QFETCH(QString, chatId);
    QFETCH(QStringList, menu);
    // No page and no request are involved: the response is filled in by hand, so each row controls
    // exactly what canShare() is decided from.
    SpaceDetailController c(Deps::find<SpaceRepositoryImpl>());
    ViewSpaceResponse r;
    r.success = true;
    r.data = ViewSpaceData{};
    r.data->isOwner = isOwner;
    // An empty status in the row leaves the field unset, which is the case of a space with no
    // invitation status at all.
    if (!status.isEmpty()) r.data->shareUserStatus = status;
    r.data->sharedChats = {"c-shared"};
    // Has to come before canShare() is asked below, since the controller holds no space data until
    // then.
    c.viewSpaceResponse.set(r);
    ThreadDatum t;
    t.chatId = chatId;
    QCOMPARE(values(ThreadListWidget::menuFor(t, c.canShare(), r.data->sharedChats)), menu);
    // Every shared thread can be made private, whoever asked it.
    SharedThreadDatum other;
    other.chatUserId = "someone else";
    SharedThreadListWidget shared({other}, false);
    QCOMPARE(values(shared.menuOf(0)), QStringList{"1:Make thread private"});
  }

  // The rows sit on both sides of the two limits. At 599 lists start at the bottom, from 600 they
  // do not; at 1199 the layout is still narrow, at 1200 it is wide. Widths from 600 to 1199
  // therefore have neither property.
  void listsStartAtTheBottomOnlyBelow600_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("bottom");
    QTest::addColumn<bool>("wide");
    QTest::newRow("599") << 599 << true << false;
    QTest::newRow("600") << 600 << false << false;
    QTest::newRow("1199") << 1199 << false << false;
    QTest::newRow("1200") << 1200 << false << true;
  }
  void listsStartAtTheBottomOnlyBelow600() {
    QFETCH(int, width);
    QFETCH(bool, bottom);
    QFETCH(bool, wide);
    signIn(kDemo, "varnel-demo");
    // Set before the page is opened, so that the page is built for this width from the start.
    setAppWindowWidthOverride(width);
    SpaceDetailView* view = open(entry("Trip to Lisbon"));
    QVERIFY(view);
    // The threads arrive with the reply from the backend, so the layout is judged only once both
    // are listed.
    QTRY_COMPARE(view->threadList()->entries().size(), 2);
    QCOMPARE(view->threadList()->startsAtTheBottom(), bottom);
    QCOMPARE(view->showsWideLayout(), wide);
  }

  // A list of thousands of threads builds only the entries in view and near it: wide it starts at
  // the first thread on top, narrow at the first thread at the bottom; scrolling to the other end
  // builds the last ones, and a tap on any entry tells its own thread.
  void aLongThreadListBuildsOnlyTheEntriesInView_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("narrow") << 400;
  }
  void aLongThreadListBuildsOnlyTheEntriesInView() {
    QFETCH(int, width);
    setAppWindowWidthOverride(width);
    QList<ThreadDatum> threads;
    // Every seventh answer is only a picture. Thread 0 is one of them and must show no preview;
    // 2999 = 7 * 428 + 3 is not, so the last thread shows "Answer 2999".
    for (int i = 0; i < 3000; ++i) {
      ThreadDatum t;
      t.prompt = QString("Question %1").arg(i);
      t.response = i % 7 == 0 ? QString("<div><img src=\"x.png\"></div>") : QString("<p>Answer %1</p>").arg(i);
      t.chatId = QString("c-%1").arg(i);
      t.humanised = "1 day ago";
      threads << t;
    }
    // A window of its own with a fixed height of 700 px, which bounds how many entries can be in
    // view. It hides the test class's window inside this test.
    QWidget window;
    window.resize(width, 700);
    auto* column = new QVBoxLayout(&window);
    auto* list = new ThreadListWidget(threads, true, {}, true);
    column->addWidget(list);
    QList<int> tapped;
    list->onTap = [&tapped](int i) { tapped << i; };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives the list some turns of the event loop to lay itself out and build its entries.
    QTest::qWait(50);
    // entryCount() counts all threads, while entries() returns just the widgets built so far; the
    // difference between them is what this test is about.
    QCOMPARE(list->entryCount(), 3000);
    auto promptOf = [](QWidget* entry) { return entry->findChild<QLabel*>("threadPrompt")->text(); };
    QList<QWidget*> shown = list->entries();
    QVERIFY(!shown.isEmpty());
    // 100 is a loose bound: it leaves room for entries kept ready near the view, yet fails at once
    // if all 3000 are built.
    QVERIFY2(shown.size() < 100, qPrintable(QString::number(shown.size())));
    QCOMPARE(promptOf(shown.first()), QString("Question 0"));
    auto* scroll = list->findChild<QScrollArea*>("threadScroll");
    QWidget* first = shown.first();
    // The entry's top edge in the coordinates of the visible area, where 0 is the upper edge
    // whatever the scroll position.
    const int y = first->mapTo(scroll->viewport(), QPoint(0, 0)).y();
    // The first thread is in view: at the top, or at the bottom below 600 px.
    QVERIFY(y >= 0 && y < scroll->viewport()->height());
    // In the narrow list the first thread also has to sit at the lower end: its bottom edge may be
    // at most 60 px above the end of the view.
    if (width < 600) QVERIFY(y + first->height() > scroll->viewport()->height() - 60);
    QCOMPARE(first->findChildren<QLabel*>("threadPreview").size(), 0);  // an answer that is a picture

    // The far end is the opposite one in each layout: the narrow list starts at the bottom and so
    // goes to 0, the wide one goes to its maximum.
    scroll->verticalScrollBar()->setValue(width < 600 ? 0 : scroll->verticalScrollBar()->maximum());
    QTest::qWait(50);
    // Read again because scrolling changes which entries are built; the earlier widgets may no
    // longer exist.
    shown = list->entries();
    QVERIFY2(shown.size() < 100, qPrintable(QString::number(shown.size())));
    QCOMPARE(promptOf(shown.last()), QString("Question 2999"));
    QVERIFY(shown.last()->isVisible());
    QCOMPARE(shown.last()->findChild<QLabel*>("threadPreview")->text(), QString("Answer 2999"));
    static_cast<TapArea*>(shown.last())->tap();
    // The callback has to get the thread's index in the whole list, 2999, and not its place among
    // the few entries built.
    QCOMPARE(tapped, QList<int>{2999});
  }

  // ---- the owner's page -----------------------------------------------------------------------

  void theOwnersPrivateSpaceShowsItsThreadsAndTools() {
    // The seeded Lisbon space is private, has two threads and none shared, so the shared list
    // shows its "noThread" label.
    signIn(kDemo, "varnel-demo");
    const Space trip = entry("Trip to Lisbon");
    QCOMPARE(trip.isPublic, std::optional<QString>("0"));
    SpaceDetailView* view = open(trip);
    QVERIFY(view);
    QVERIFY(view->showsOwnerButtons());
    QVERIFY(view->ownerButton("editButton") && view->ownerButton("deleteButton") && view->ownerButton("inviteButton"));
    QTRY_COMPARE(view->threadList()->entries().size(), 2);
    QVERIFY(view->sharedThreadList()->findChild<QLabel*>("noThread"));
    QCOMPARE(view->findChild<QLabel*>("spaceTitle")->text(), QString("Trip to Lisbon"));

    // A shared space shows no owner tools, even to its owner.
    root->back();
    view = open(entry("Reading group"));
    QVERIFY(!view->showsOwnerButtons());
    QVERIFY(!view->ownerButton("editButton"));
  }

  void aThemeSwitchRecoloursThePage_data() {
    // One width on each side of the 1200 px limit, so that both layouts are rebuilt and checked.
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("narrow") << 800;
  }
  void aThemeSwitchRecoloursThePage() {
    QFETCH(int, width);
    signIn(kDemo, "varnel-demo");
    setAppWindowWidthOverride(width);
    SpaceDetailView* view = open(entry("Trip to Lisbon"));
    QVERIFY(view);
    QTRY_COMPARE(view->threadList()->entries().size(), 2);
    // Dark first and light second covers a switch in both directions and leaves the application
    // light for the tests that follow.
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      // The page is built again in the new look; the old one goes on the next turn of the loop.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCOMPARE(testing::pixelOf(view, {-2, 2}), t.pageBackground.rgb());
      // The tab, the button and the title are looked up again in each pass, since the rebuilt page
      // has new widgets and pointers from the pass before would be stale.
      QWidget* selected = view->tab(0);
      QCOMPARE(testing::pixelOf(selected, {4, selected->height() / 2}), t.formFill.rgb());
      QCOMPARE(static_cast<widgets::SvgIconButton*>(view->ownerButton("editButton"))->iconColor(),
               std::optional<QColor>(t.textColor));
      QCOMPARE(view->findChild<QLabel*>("spaceTitle")->palette().color(QPalette::WindowText), t.textColor);
    }
  }

  // Follows one question the whole way: from the space's field into the chat's arguments, from
  // there into the search request, then back to the space, where the thread list has grown from
  // two to three.
  void askingInsideTheSpacePutsTheThreadThere() {
    signIn(kDemo, "varnel-demo");
    SpaceDetailView* view = open(entry("Trip to Lisbon"));
    auto* c = view->controller();
    QTRY_COMPARE(view->threadList()->entries().size(), 2);
    // Asking uses the encrypted id. The thread actions and the edit use spaceRecordId() instead,
    // so the two must not be exchanged.
    const QString encrypted = c->viewSpaceResponse().data->encryptedSpaceId.value_or(QString());
    QVERIFY(!encrypted.isEmpty());
    c->promptController.set("What to eat in Lisbon?");
    c->selectedTool.set(ToolTypesEnum::deepResearch);
    // Started without waiting for its end, so that the test can look at the chat while the call
    // may still be under way.
    reactive::spawn(c->onAskAnythingTap());
    QTRY_COMPARE(root->currentRoute(), AppRoutes::chat);
    // Read while the chat is the current route, because the arguments belong to that route.
    const ChatArgs args = Navigator::routeArguments().value<ChatArgs>();
    QCOMPARE(args.prompt, QString("What to eat in Lisbon?"));
    QCOMPARE(args.spaceId, std::optional<QString>(encrypted));
    // Only the beginning of the tag is fixed here; what follows the second underscore is left
    // open.
    QVERIFY(args.tag.startsWith("space_" + encrypted + "_"));
    // The same lists, not copies.
    QCOMPARE(args.pdfBytes.get(), c->pdfBytes.get());
    // The chat's stream carries the space's id, and the backend puts the thread into the space.
    QTRY_VERIFY_WITH_TIMEOUT(sent("/search") == 1, testing::scaledMs(10000));
    // front() needs a recorded request, which the wait above guarantees. The server stores
    // std::string, hence the conversion.
    QCOMPARE(server->requestsTo("/search").front().queryValue("space_id"), encrypted.toStdString());
    // The chat's own back button leads to the space's page.
    auto* chat = qobject_cast<ChatView*>(root->currentWidget());
    QVERIFY(chat);
    // The answer is allowed to finish before the chat is left, so that going back does not cut off
    // its stream.
    QTRY_VERIFY(!chat->controller()->isGenerating());
    QVERIFY(chat->backButton()->isVisible());
    // Even at 1280 px the drawer stays hidden in a chat opened from a space; the back button is
    // the way out.
    QVERIFY(!chat->drawer()->isVisible());
    QTest::mouseClick(chat->backButton(), Qt::LeftButton);
    QTRY_COMPARE(root->currentRoute(), AppRoutes::spaceDetail);
    // The route changes first and the field is cleared after it, so the first check has to wait.
    // The thread count is waited for as well, since the new thread comes with a reload.
    QTRY_COMPARE(c->promptController(), QString());
    QCOMPARE(c->selectedTool(), ToolTypesEnum::none);
    QTRY_COMPARE(view->threadList()->entries().size(), 3);
    QVERIFY(view->threadList()->findChild<QLabel*>("threadPrompt"));
  }

  // The thread opens (a prompt handed along would be asked instead); back in the space the field
  // and the tool start afresh.
  void tappingAThreadOpensItAndResetsTheField() {
    signIn(kDemo, "varnel-demo");
    SpaceDetailView* view = open(entry("Trip to Lisbon"));
    auto* c = view->controller();
    QTRY_VERIFY(!view->threadList()->entries().isEmpty());
    // The typed text is held in two places, promptController and promptText. Both are filled here
    // so that the checks below catch a reset that forgets one of them.
    c->promptController.set("half a question");
    c->promptText.set("half a question");
    c->selectedTool.set(ToolTypesEnum::deepResearch);
    static_cast<TapArea*>(view->threadList()->entries().first())->tap();
    QTRY_COMPARE(root->currentRoute(), AppRoutes::chat);
    const ChatArgs args = Navigator::routeArguments().value<ChatArgs>();
    // The thread is named by chatId alone. With a prompt beside it the chat would ask a new
    // question.
    QCOMPARE(args.prompt, QString());
    QVERIFY(args.chatId && args.chatId->startsWith("space-thread-"));
    root->back();
    QTRY_COMPARE(c->promptController(), QString());
    QCOMPARE(c->promptText(), QString());
    QCOMPARE(c->selectedTool(), ToolTypesEnum::none);
    // The widget has to follow the controller's state, so its own text is checked as well.
    QCOMPARE(view->promptField()->text(), QString());
  }

  // A PDF or a picture asked with goes once: back in the space the field holds none.
  void anAttachmentSentFromTheSpaceIsGoneOnReturn_data() {
    QTest::addColumn<bool>("pdf");
    QTest::newRow("pdf") << true;
    QTest::newRow("image") << false;
  }
  void anAttachmentSentFromTheSpaceIsGoneOnReturn() {
    QFETCH(bool, pdf);
    QTemporaryDir dir;
    const QString file = dir.filePath(pdf ? "notes.pdf" : "photo.png");
    {
      // The inner block ends the life of the QFile, which flushes and closes it before the
      // controller reads the same path.
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(pdf ? "%PDF-1.4 notes" : "PNGDATA");
    }
    signIn(kDemo, "varnel-demo");
    SpaceDetailView* view = open(entry("Trip to Lisbon"));
    auto* c = view->controller();
    // Asking does nothing until the space has loaded, so the test must not go on before the data
    // is there.
    QTRY_VERIFY(c->viewSpaceResponse().data);
    runTask(pdf ? c->selectPdf(file) : c->selectImage(file));
    QCOMPARE(pdf ? c->pdfPaths->value() : c->selectedImagePaths->value(), QStringList{file});
    c->promptController.set("Summarise this");
    reactive::spawn(c->onAskAnythingTap());
    QTRY_COMPARE(root->currentRoute(), AppRoutes::chat);
    auto* chat = qobject_cast<ChatView*>(root->currentWidget());
    QVERIFY(chat);
    QTRY_VERIFY_WITH_TIMEOUT(!chat->controller()->isGenerating(), testing::scaledMs(10000));
    root->back();
    QTRY_COMPARE(root->currentRoute(), AppRoutes::spaceDetail);
    // Both kinds are checked in every row, paths and contents alike, since a leftover in any of
    // the four lists would be sent again with the next question.
    QTRY_VERIFY(c->pdfBytes->value().isEmpty() && c->pdfPaths->value().isEmpty() &&
                c->selectedImagePaths->value().isEmpty() && c->selectedImagesBase64->value().isEmpty());
    // The field draws its attachments from its options, so these have to be empty as well as the
    // controller's lists.
    QVERIFY(view->promptField()->options().pdfs.isEmpty() && view->promptField()->options().images.isEmpty());
  }

  // Dictation in the space's field: the words become the prompt and the field's text; nothing
  // heard keeps what was there.
  void dictationFillsTheSpacePrompt() {
    signIn(kDemo, "varnel-demo");
    SpaceDetailView* view = open(entry("Trip to Lisbon"));
    auto* c = view->controller();
    PromptField* field = view->promptField();
    QVERIFY(field->micButton());
    QVERIFY(field->options().onSpeechResult);
    // The callback is called directly in place of a recogniser, so no microphone is needed.
    field->options().onSpeechResult("what to see in Belem");
    QCOMPARE(c->promptText(), QString("what to see in Belem"));
    QCOMPARE(field->text(), QString("what to see in Belem"));
    // A null string is how "nothing heard" arrives; it must not overwrite the words from before.
    field->options().onSpeechResult(QString());
    QCOMPARE(field->text(), QString("what to see in Belem"));
  }

  void theImagePickerServiceChoosesTheSpacesPicture() {
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.png");
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("PNGDATA");
    }
    auto* picker = new ChosenPicture;
    picker->path = file;
    // The type is spelled out so that the fake is registered as ImagePickerService, the type the
    // controller looks up. Without it the entry would be filed under ChosenPicture.
    Deps::put<ImagePickerService>(picker);
    SpaceDetailController c(Deps::find<SpaceRepositoryImpl>());
    runTask(c.showImagePicker());
    QCOMPARE(picker->asked, 1);
    QCOMPARE(c.selectedImagePaths->value(), QStringList{file});
    // The expected text is the plain Base64 of the file's bytes, with no data-URL prefix before
    // it.
    QCOMPARE(c.selectedImagesBase64->value(), QStringList{QString::fromLatin1(QByteArray("PNGDATA").toBase64())});
  }

  // A guest's "+" or tools choice, and the log-in dialog's Login after it, stop reading aloud.
  void aGuestsChoiceStopsTheSpeech_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("pressLogin");
    QTest::newRow("upload") << "upload" << false;
    QTest::newRow("tool") << "tool" << false;
    QTest::newRow("login button") << "upload" << true;
  }
  void aGuestsChoiceStopsTheSpeech() {
    QFETCH(QString, choice);
    QFETCH(bool, pressLogin);
    // The real service runs over the silent engine. The factory passes on the parent it is given,
    // which the inherited constructor takes.
    auto* tts = new TextToSpeechService([](QObject* parent) { return new SilentVoice(parent); });
    Deps::put(tts);
    // No one signs in here, and that is what makes the reader a guest.
    Space guestSpace;
    guestSpace.spaceId = "sp-guest";
    SpaceDetailView* view = open(guestSpace);
    QVERIFY(view);
    auto speak = [tts] {
      // Started without waiting for its end, because the engine goes on until it is stopped. The
      // check after it waits for the queued started signal, so the speech is known to run before
      // anything tries to stop it.
      reactive::spawn(tts->speak("a long answer"));
      QTRY_VERIFY(tts->speaking());
    };
    speak();
    if (choice == "upload") {
      view->promptField()->options().onUploadSelected("image");
    } else {
      view->promptField()->options().onToolSelected(ToolTypesEnum::deepResearch);
    }
    QTRY_VERIFY(!tts->speaking());
    // In every row the tool stays at none: the guest's choice opens the log-in dialog instead of
    // taking effect.
    QCOMPARE(view->controller()->selectedTool(), ToolTypesEnum::none);
    widgets::ModalOverlay* dialog = nullptr;
    // The doubled parentheses mark an intended assignment. The macro repeats the expression until
    // a dialog appears, and the pointer is then used below.
    QTRY_VERIFY((dialog = topDialog()));
    // The first two rows end here; the third goes on to press Login.
    if (!pressLogin) return;
    // The choice has already stopped the speech, so it is started again. Otherwise the check after
    // the click would pass whatever Login does.
    speak();
    auto* login = dialog->findChild<QWidget*>("loginDialogButton");
    QVERIFY(login);
    QTest::mouseClick(login, Qt::LeftButton);
    QTRY_VERIFY(!tts->speaking());
    QTRY_VERIFY(!topDialog());
  }

  void askingBeforeTheSpaceLoadedDoesNothing() {
    // This controller never fetches, so it has no space data. The route must still be the FAQ page
    // set in init().
    SpaceDetailController c(Deps::find<SpaceRepositoryImpl>());
    runTask(c.onAskAnythingTap());
    QCOMPARE(root->currentRoute(), AppRoutes::faq);
  }

  void threadActionsReloadTheSpace() {
    signIn(kDemo, "varnel-demo");
    SpaceDetailView* view = open(entry("Trip to Lisbon"));
    auto* c = view->controller();
    QTRY_VERIFY(c->viewSpaceResponse().data);
    const QString id = c->spaceRecordId();
    const QString chat = c->viewSpaceResponse().data->threadData.first().chatId.value_or(QString());
    // Sharing is followed by a reload, so the new state is waited for in the response instead of
    // being expected at once.
    runTask(c->shareThreadWithSpace(id, chat));
    QTRY_VERIFY(c->viewSpaceResponse().data->sharedChats.contains(chat));
    QTRY_VERIFY(!Loader::isShowing());
    // Said, and the thread is listed under "Shared Thread" too.
    QVERIFY(toasted("Thread shared with the space", 1));
    QVERIFY(std::any_of(c->viewSpaceResponse().data->sharedThreadData.cbegin(),
                        c->viewSpaceResponse().data->sharedThreadData.cend(),
                        [&](const SharedThreadDatum& t) { return t.chatId == chat; }));
    // The widget is compared with the model, since the page is rebuilt from the response a little
    // later than the response itself changes.
    QTRY_COMPARE(view->sharedThreadList()->entries().size(), c->viewSpaceResponse().data->sharedThreadData.size());
    const auto shareSent = server->requestsTo("/shareSpaceChat");
    QCOMPARE(shareSent.size(), std::size_t(1));
    QCOMPARE(shareSent.front().form.at("space_id"), id.toStdString());
    runTask(c->makeThreadPrivate(id, chat));
    QTRY_VERIFY(!c->viewSpaceResponse().data->sharedChats.contains(chat));
    // A refused action changes nothing and leaves no loader.
    const auto before = c->viewSpaceResponse().data->threadData.size();
    // Forgets the earlier loads, so that the count of viewSpace requests below covers the refused
    // action alone.
    server->clearRequests();
    runTask(c->removeFromSpace(id, "no-such-thread"));
    QTRY_VERIFY(!Loader::isShowing());
    QVERIFY(toasted("This thread is not in the space", 2));
    // That something does not happen cannot be waited for, so a reload sent late gets 100 ms to
    // show up before the count is taken.
    QTest::qWait(100);
    QCOMPARE(sent("/app/viewSpace"), std::size_t(0));
    QCOMPARE(c->viewSpaceResponse().data->threadData.size(), before);
  }

  // A load started before a change may come back after the load that follows it: the page shows
  // the load started last.
  void anOlderLoadArrivingLastIsDropped() {
    signIn(kDemo, "varnel-demo");
    SpaceDetailView* view = open(entry("Trip to Lisbon"));
    auto* c = view->controller();
    QTRY_VERIFY(c->viewSpaceResponse().data);
    const auto threads = c->viewSpaceResponse().data->threadData.size();
    // The stale reply is used for one request and held back 300 ms, so the first load gets it and
    // the second gets the real space at once.
    devserver::ReplyOverride slow;
    slow.body =
        QJsonDocument(QJsonObject{{"success", true}, {"data", QJsonObject{{"title", "Stale"}}}}).toJson().toStdString();
    slow.times = 1;
    slow.delayMs = 300;
    QVERIFY(server->overrideReply("/app/viewSpace", slow));
    // Opening the page has already loaded the space, so the new request is counted from here.
    const std::size_t before = sent("/app/viewSpace");
    reactive::spawn(c->fetchSpaces());
    // The second load may start only after the first has reached the server. Otherwise the two
    // could swap places and the newer one would take the stale reply.
    QTRY_COMPARE(sent("/app/viewSpace"), before + 1);
    QTest::qWait(20);
    runTask(c->fetchSpaces());
    // Longer than the 300 ms delay, so the stale reply has arrived and had its chance to replace
    // the title before the checks.
    QTest::qWait(500);
    QCOMPARE(c->viewSpaceResponse().data->title, std::optional<QString>("Trip to Lisbon"));
    QCOMPARE(view->threadList()->entries().size(), threads);
  }

  // A space that does not load says so with a Retry, on either tab, instead of showing empty
  // lists; Retry loads it; a reload that fails later keeps the threads that showed.
  void aFailedLoadSaysSoAndRetries_data() {
    QTest::addColumn<int>("status");
    // The second row is an HTTP success whose body says success false; the page has to treat it as
    // a failed load just like the 500.
    QTest::newRow("server error") << 500;
    QTest::newRow("success false") << 200;
  }
  void aFailedLoadSaysSoAndRetries() {
    QFETCH(int, status);
    signIn(kDemo, "varnel-demo");
    const Space space = entry("Trip to Lisbon");
    // The failure is served once, which is why Retry below reaches the real space.
    QVERIFY(app.backend().answer("/app/viewSpace", status == 200 ? R"({"success":false})" : "", status, 1));
    SpaceDetailView* view = open(space);
    QVERIFY(view);
    auto* tabs = view->findChild<QStackedWidget*>("threadTabs");
    QVERIFY(tabs);
    LoadFailedView* failed = nullptr;
    // The stack shows the failure view in place of a list. The cast gives null for any other
    // widget, so the macro repeats until the failed load has come back.
    QTRY_VERIFY((failed = qobject_cast<LoadFailedView*>(tabs->currentWidget())));
    QVERIFY(failed->isVisible());
    // Changing the tab during a failure must leave the very same failure view in front.
    view->controller()->selectedTabIndex.set(1);
    QCOMPARE(tabs->currentWidget(), failed);

    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(view->controller()->viewSpaceResponse().data);
    QTRY_VERIFY(!qobject_cast<LoadFailedView*>(tabs->currentWidget()));
    // The tab chosen while the failure was showing is remembered, and its list appears after the
    // successful retry.
    QCOMPARE(tabs->currentIndex(), 1);
    view->controller()->selectedTabIndex.set(0);
    const auto threads = view->threadList()->entries().size();
    QVERIFY(threads > 0);

    QVERIFY(app.backend().answer("/app/viewSpace", "", 500, 1));
    runTask(view->controller()->fetchSpaces());
    // With data already on screen a failing reload does not count as a failed load, so the list
    // stays in front with the same number of threads.
    QVERIFY(!view->controller()->loadFailed());
    QCOMPARE(tabs->currentWidget(), view->threadList());
    QCOMPARE(view->threadList()->entries().size(), threads);
  }

  // A thread shared into a space opens for the space's owner and its accepted members; a thread
  // that is not shared, or a space the reader is not a member of, keeps it closed.
  void aSharedThreadOpensForTheSpacesMembersOnly_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("chatId");
    QTest::addColumn<QString>("prompt");  // "" when the thread must stay closed
    QTest::newRow("member reads the owner's") << kFriend << "space-thread-1003"
                                              << "Summarise the first chapter of Middlemarch";
    QTest::newRow("owner reads the member's") << kDemo << "space-thread-1004"
                                              << "Who narrates Middlemarch?";
    QTest::newRow("not shared") << kFriend << "space-thread-1001"
                                << "";
  }
  void aSharedThreadOpensForTheSpacesMembersOnly() {
    QFETCH(QString, reader);
    QFETCH(QString, chatId);
    QFETCH(QString, prompt);
    // The temporary byte array lives until the end of this statement, so the pointer into it is
    // valid for the whole signIn() call.
    signIn(reader.toUtf8().constData(), reader == kDemo ? "varnel-demo" : "varnel-friend");
    QString opened, error;
    // A refused thread is reported by an exception. Outcome and message are kept, so that every
    // row can be checked in the same way after the block.
    try {
      const auto reply = runTaskValue(ChatHistoryRepository::fetchChatById(chatId));
      if (!reply.datalist.isEmpty()) opened = reply.datalist.first().search;
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    // For the closed thread nothing is assigned to opened; a null QString compares equal to the
    // row's empty prompt.
    QCOMPARE(opened, prompt);
    if (prompt.isEmpty()) QCOMPARE(error, QString("Chat not found"));
  }

  // A member taps a thread another member shared: the chat opens it.
  void aMemberOpensASharedThreadInTheChat() {
    signIn(kFriend, "varnel-friend");
    SpaceDetailView* view = open(entry("Reading group"));
    QVERIFY(view);
    QTRY_VERIFY(!view->sharedThreadList()->entries().isEmpty());
    static_cast<TapArea*>(view->sharedThreadList()->entries().first())->tap();
    QTRY_COMPARE(root->currentRoute(), AppRoutes::chat);
    auto* chat = qobject_cast<ChatView*>(root->currentWidget());
    QVERIFY(chat);
    // The shared thread holds a single question, so one message shows that it was loaded and that
    // no new question was asked.
    QTRY_COMPARE(chat->controller()->messages().size(), 1);
    QCOMPARE(chat->controller()->messages().first()->prompt, QString("Summarise the first chapter of Middlemarch"));
    QVERIFY(!toasts.contains({QString("Chat not found"), 2}));
  }

  // ---- invitations ----------------------------------------------------------------------------

  void aWaitingInvitationAsks_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("asks");
    // The three spellings must all ask, so the comparison cannot depend on case.
    QTest::newRow("pending") << "pending" << true;
    QTest::newRow("Pending") << "Pending" << true;
    QTest::newRow("PENDING") << "PENDING" << true;
    QTest::newRow("approved") << "approved" << false;
    QTest::newRow("none") << "" << false;
  }
  void aWaitingInvitationAsks() {
    QFETCH(QString, status);
    QFETCH(bool, asks);
    signIn(kDemo, "varnel-demo");
    QJsonObject data{{"id", "9"}, {"space_id", "sp-x"}, {"encrypted_space_id", "es-x"}};
    // For the last row the key is left out entirely, as in a reply for a space with no invitation.
    if (!status.isEmpty()) data.insert("share_user_status", status);
    override("/app/viewSpace", QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson());
    SpaceDetailController c(Deps::find<SpaceRepositoryImpl>());
    // Has to exist before the fetch, since a spy records only what is emitted after it was
    // connected.
    QSignalSpy asked(&c, &SpaceDetailController::invitationRequired);
    runTask(c.fetchSpaces());
    QCOMPARE(asked.size(), asks ? 1 : 0);
  }

  void theInvitedAccountAcceptsAndThenSeesTheSharedThreads() {
    // The demo account invites the friend account to a space of its own.
    signIn(kDemo, "varnel-demo");
    SpaceController* spaces = Deps::put(new SpaceController(Deps::find<SpaceRepositoryImpl>()));
    // The time in milliseconds makes the title unique, so entry() cannot pick another space with
    // the same name.
    const QString title = "Invite " + QString::number(QDateTime::currentMSecsSinceEpoch());
    runTask(spaces->createSpace(title, "", ""));
    SpaceDetailView* view = open(entry(title));
    auto* c = view->controller();
    QTRY_VERIFY(c->viewSpaceResponse().data);
    // The blanks around the address are removed before sending, but its capitals are kept, as the
    // recorded form shows.
    runTask(c->onShareTap("  Friend@Varnel.test "));
    QTRY_VERIFY(toasted("Invitation sent", 1));
    QCOMPARE(server->requestsTo("/shareSpace").front().form.at("sharespaceemail"), std::string("Friend@Varnel.test"));
    // The address as the space lists it is not sent again; in another case it goes to the
    // backend, which answers for it.
    runTask(c->fetchSpaces());
    // The backend lists the address in lower case, and this is the spelling the next call is
    // compared with.
    QCOMPARE(c->viewSpaceResponse().data->shareEmails, QStringList{"friend@varnel.test"});
    runTask(c->onShareTap("friend@varnel.test"));
    QVERIFY(toasted("This space has already been shared with friend@varnel.test", 3));
    QCOMPARE(sent("/shareSpace"), std::size_t(1));
    runTask(c->onShareTap("FRIEND@varnel.test"));
    QCOMPARE(sent("/shareSpace"), std::size_t(2));
    // The notice built from the typed spelling must not appear: the page's own check is exact
    // about case, and a different spelling is left to the backend.
    QVERIFY(!toasted("This space has already been shared with FRIEND@varnel.test", 3));
    root->back();

    // The friend sees the invitation on the space's page and accepts it.
    UserProvider::onLogout();
    // entry() would otherwise go on using the controller made for the demo account; without it, a
    // new one is created for the friend.
    Deps::remove<SpaceController>({}, true);
    signIn(kFriend, "varnel-friend");
    const Space invited = entry(title);
    QVERIFY(invited.isPending());
    view = open(invited);
    QVERIFY(view);
    widgets::ModalOverlay* dialog = nullptr;
    QTRY_VERIFY((dialog = topDialog()));
    QVERIFY(dialog->findChild<SpaceInvitationDialog*>());
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("acceptButton"), Qt::LeftButton);
    // The accepted space stays on screen, loaded again for its new member.
    QTRY_COMPARE(server->requestsTo("/shareActionPerform").size(), std::size_t(1));
    QCOMPARE(server->requestsTo("/shareActionPerform").front().form.at("action"), std::string("accept"));
    // The status comes from the reload after the answer, so it is waited for; an absent status
    // counts as no longer pending.
    QTRY_VERIFY(view->controller()->viewSpaceResponse().data->shareUserStatus.value_or(QString()) != "pending");
    QCOMPARE(root->currentRoute(), AppRoutes::spaceDetail);
    // Accepting gives the member the right to share threads, without opening the page again.
    QVERIFY(view->controller()->canShare());
    // The reload could ask a second time, so a late dialog gets 300 ms to appear before its
    // absence is checked.
    QTest::qWait(300);
    QVERIFY(!topDialog());
    QVERIFY(!entry(title).isPending());
  }

  void theInvitationsCloseMarkLeavesThePage() {
    signIn(kDemo, "varnel-demo");
    // This seeded space holds an invitation that the demo account has not answered.
    const Space garden = entry("Garden plans");
    QVERIFY(garden.isPending());
    QVERIFY(open(garden));
    widgets::ModalOverlay* dialog = nullptr;
    QTRY_VERIFY((dialog = topDialog()));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("dialogClose"), Qt::LeftButton);
    QTRY_COMPARE(root->currentRoute(), AppRoutes::faq);
    QTRY_VERIFY(!topDialog());
    // Closing is neither accepting nor declining, so no answer may reach the backend.
    QCOMPARE(sent("/shareActionPerform"), std::size_t(0));
  }

  // ---- edit -----------------------------------------------------------------------------------

  void anEditIsSentOnceAndRenamesThePage() {
    signIn(kDemo, "varnel-demo");
    SpaceController* spaces = Deps::put(new SpaceController(Deps::find<SpaceRepositoryImpl>()));
    const QString title = "Rename " + QString::number(QDateTime::currentMSecsSinceEpoch());
    runTask(spaces->createSpace(title, "d", ""));
    SpaceDetailView* view = open(entry(title));
    auto* c = view->controller();
    QTRY_VERIFY(c->viewSpaceResponse().data);
    // The dialog is opened so that the test can see it close after the update; the edit itself is
    // sent through the controller below.
    view->openEditDialog();
    QTRY_VERIFY(topDialog());
    // The first call is left running and the second comes while it is under way. Just one of them
    // may reach the backend, as the request count below shows.
    reactive::spawn(c->onEditTap(c->spaceRecordId(), "Renamed", "new d", "be brief"));
    runTask(c->onEditTap(c->spaceRecordId(), "Renamed", "new d", "be brief"));
    QTRY_COMPARE(c->title(), QString("Renamed"));
    QCOMPARE(sent("/editSpaceDetails"), std::size_t(1));
    QTRY_VERIFY(!topDialog());
    QVERIFY(toasted("Space updated successfully", 1));
    QCOMPARE(view->findChild<QLabel*>("spaceTitle")->text(), QString("Renamed"));
    // The list is fetched anew on each try. An entry that is not found comes back as a default
    // Space, so a filled id proves that the backend knows the new name.
    QTRY_VERIFY(!entry("Renamed").id.value_or(QString()).isEmpty());
  }

  // ---- attachments ----------------------------------------------------------------------------

  void attachmentsAreCappedAndExcludeEachOther() {
    QTemporaryDir dir;
    const QString small = dir.filePath("small.png"), large = dir.filePath("large.png"), pdf = dir.filePath("a.pdf");
    auto write = [](const QString& path, const QByteArray& bytes) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    };
    write(small, "PNGDATA");
    // One byte over the limit, the smallest file that must be refused.
    write(large, QByteArray(SpaceDetailController::kMaxAttachmentBytes + 1, 'x'));
    write(pdf, "%PDF-1.4");
    // The path stays empty, so this picker acts like a user who cancels, which the last step
    // relies on.
    Deps::put<ImagePickerService>(new ChosenPicture);  // chooses nothing
    SpaceDetailController c(Deps::find<SpaceRepositoryImpl>());
    runTask(c.selectImage(large));
    QVERIFY(toasted("File size must be less than 2MB", 2));
    // A refused file must leave nothing behind, so the small picture that follows starts from
    // empty lists.
    QVERIFY(c.selectedImagePaths->value().isEmpty());
    runTask(c.selectImage(small));
    QCOMPARE(c.selectedImagePaths->value(), QStringList{small});
    QCOMPARE(c.selectedImagesBase64->value(), QStringList{QString::fromLatin1(QByteArray("PNGDATA").toBase64())});
    auto picker = std::make_shared<testing::FakeFilePicker>();
    // The fake returns this file as the user's choice, so no system dialog opens.
    picker->answers = {pdf};
    plugins::FilePicker::setInstance(picker);
    runTask(c.showFilePicker());
    // Choosing a PDF drops the picture chosen before, both its path and its encoded content.
    QVERIFY(c.selectedImagePaths->value().isEmpty() && c.selectedImagesBase64->value().isEmpty());
    QCOMPARE(c.pdfPaths->value(), QStringList{pdf});
    // Cancelling the image picker still drops the PDF.
    runTask(c.showImagePicker());
    QVERIFY(c.pdfBytes->value().isEmpty() && c.pdfPaths->value().isEmpty());
  }
};

// Provides main() with the application object and runs the private slots. The moc file is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSpaceDetail)
#include "tst_space_detail.moc"
