// The space screens against the local backend: the list and its ages, creating, editing,
// deleting and sharing a space through its dialogs, and what each refusal leaves on screen.
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/data/local/user_provider.h"
#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"
#include "app/modules/space/create_or_update/views/create_update_dialog.h"
#include "app/modules/space/delete/controllers/delete_confirmation_dialog_controller.h"
#include "app/modules/space/delete/views/delete_confirmation_dialog.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/main/views/space_view.h"
#include "app/modules/space/repository/space_repository_impl.h"
#include "app/modules/space/share_dialog/controllers/share_dialog_controller.h"
#include "app/modules/space/share_dialog/views/share_dialog.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "app/modules/responsive_nav_bar/widgets/hover_space.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/load_failed_view.h"
#include "tests/support/app_window.h"
#include "tests/support/test_support.h"
#include "tests/support/theme_check.h"

using reactive::Deps;
using reactive::Navigator;
using testing::runTask;

namespace {
// Keeps one entry per space in reply order, an untitled space giving an empty string, so an index
// here is also the index in the reply's data. Tests rely on that when they find a card at that
// index plus one, past the create card.
QStringList titlesOf(const GetSpacesResponse& r) {
  QStringList out;
  for (const Space& s : r.data) out << s.title.value_or(QString());
  return out;
}
// The card built for the space titled `title`, else nullptr.
QWidget* cardTitled(const SpaceView& view, const QString& title) {
  // Only the cards the view holds right now are searched, so nullptr can also mean that the
  // space's card is scrolled out of reach. The match is on the label's whole accessible name, and
  // a card without a "spaceTitle" label is skipped.
  for (QWidget* card : view.cards()) {
    auto* label = card->findChild<QLabel*>("spaceTitle");
    if (label && label->accessibleName() == title) return card;
  }
  return nullptr;
}
// Matches a part of a label's text or the whole of its accessible name. Because isVisibleTo(w)
// asks only about visibility below w, labels count even while w itself is not on screen, but
// hidden labels inside w do not.
bool showsText(QWidget* w, const QString& text) {
  for (auto* l : w->findChildren<QLabel*>()) {
    if (l->isVisibleTo(w) && (l->text().contains(text) || l->accessibleName() == text)) return true;
  }
  return false;
}
}  // namespace

// Tests that need a user sign in before calling registerSpaces(), since registering is what sets
// off the first list fetch; a guest's registration sends none. Tests for a narrow window also set
// the width override before they build a view.
class TestSpaceScreens : public testing::AppTest {
  Q_OBJECT
  QStringList uncaught;

  // Looks for the exact pair of text and kind among the recorded toasts. In these tests kind 1
  // goes with a success and kind 2 with a refusal or a rejected entry.
  bool toasted(const QString& text, int kind) const { return toasts.contains({text, kind}); }
  // An overlay that has begun closing counts as gone, so waiting for !topDialog() ends when the
  // close starts, not when the widget is destroyed. A dialog lying under some other overlay is not
  // reported either.
  widgets::ModalOverlay* topDialog() const {
    auto* top = widgets::ModalOverlay::topmost(window);
    return top && top->objectName() == QLatin1String("dialogOverlay") && !top->isClosing() ? top : nullptr;
  }
  // Gives nullptr when no dialog is open or when the open one holds no T, so callers check the
  // result before using it. Comparing the pointer with an earlier one shows whether the same
  // dialog is still up.
  template <typename T>
  T* inDialog() const {
    auto* d = topDialog();
    return d ? d->findChild<T*>() : nullptr;
  }

  void signIn(const QString& email, const QString& password) { QVERIFY(app.signIn(email, password)); }
  // The spaces page's services as the shell registers them.
  SpaceController* registerSpaces() {
    // One repository instance serves both the delete dialog's controller and the list's
    // controller. The list's controller goes in last, once the three dialog controllers are
    // registered, and is the one tests talk to.
    auto* repo = Deps::put(new SpaceRepositoryImpl);
    Deps::put(new CreateUpdateDialogController);
    Deps::put(new DeleteConfirmationDialogController(repo));
    Deps::put(new ShareDialogController);
    return Deps::put(new SpaceController(repo));
  }
  // The answer stays in force for later requests until the overrides are cleared. A failing
  // QVERIFY here returns from this helper only: the test is marked failed, but the calling
  // function carries on.
  void override(const char* path, const char* body, int status = 200) {
    QVERIFY(app.backend().answer(path, body, status));
  }

 private slots:
  void initTestCase() {
    QVERIFY(app.start());
    // Errors from tasks that nobody awaits end up here instead of in the test that started them.
    // They are collected as text so that a test can assert that there were none; init() empties
    // the list between tests.
    reactive::setUncaughtErrorHandler([this](std::exception_ptr e, const std::string&) {
      try {
        // An exception_ptr cannot be read directly, so it is thrown again to reach what().
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        uncaught << QString::fromUtf8(ex.what());
      }
    });
  }
  void init() {
    app.reset();
    uncaught.clear();
    // Several tests narrow the window to 400 and do not put it back, so the wide default is
    // restored before each test.
    setAppWindowWidthOverride(1280);
    // Leaves the faq page as the only one on the stack. The delete tests count on this: depth 1
    // here, depth 2 after one push, and faq showing again when that page goes.
    root->offAllNamed(AppRoutes::faq);
  }
  void cleanup() { app.clear(); }

  // ---- ages -----------------------------------------------------------------------------------

  void timeAgoOfAnAge_data() {
    // The rows sit on both sides of each change of unit. The values must have exactly the column's
    // type, qint64, which is why the bare numbers are wrapped or carry LL; a plain int would not
    // match the column.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    const qint64 m = 60, h = 3600, d = 86400;
    QTest::newRow("0 s") << qint64(0) << "0 seconds ago";
    QTest::newRow("1 s") << qint64(1) << "1 seconds ago";
    QTest::newRow("59 s") << qint64(59) << "59 seconds ago";
    QTest::newRow("60 s") << 60LL << "1 minutes ago";
    // Ages are cut down to whole units, not rounded: 90 / 60 gives 1 minute.
    QTest::newRow("90 s") << 90LL << "1 minutes ago";
    QTest::newRow("59 min") << 59 * m << "59 minutes ago";
    QTest::newRow("23 h") << 23 * h << "23 hours ago";
    QTest::newRow("6 d") << 6 * d << "6 days ago";
    QTest::newRow("7 d") << 7 * d << "1 week ago";
    QTest::newRow("13 d") << 13 * d << "1 week ago";
    QTest::newRow("14 d") << 14 * d << "2 weeks ago";
    // Weeks run up to day 29, and 29 / 7 gives 4. At 30 days the unit changes to months of 30
    // days, so 59 days is still 1 month and 60 days is 2.
    QTest::newRow("29 d") << 29 * d << "4 weeks ago";
    QTest::newRow("30 d") << 30 * d << "1 month ago";
    QTest::newRow("59 d") << 59 * d << "1 month ago";
    QTest::newRow("60 d") << 60 * d << "2 months ago";
    // 364 / 30 gives 12, so "12 months ago" does appear, just below the 365 days at which years
    // take over.
    QTest::newRow("364 d") << 364 * d << "12 months ago";
    QTest::newRow("365 d") << 365 * d << "1 year ago";
    QTest::newRow("730 d") << 730 * d << "2 years ago";
    // Clocks disagree: a time ahead of this machine's is not "-30 seconds ago".
    QTest::newRow("30 s in the future") << -30LL << "just now";
  }
  void timeAgoOfAnAge() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    // A fixed "now" is passed in so that the result does not depend on the clock. Only the
    // distance matters: 90 puts `at` a minute and a half earlier, while -30 makes addSecs add 30
    // and puts it ahead.
    const QDateTime now = QDateTime::fromString("2026-06-01 12:00:00", "yyyy-MM-dd HH:mm:ss").toUTC();
    const QDateTime nowUtc(now.date(), now.time(), Qt::UTC);
    // The text carries no zone mark, so timeAgo has to read it as UTC for the age to come out
    // right on a machine in another zone.
    const QString at = nowUtc.addSecs(-seconds).toString("yyyy-MM-dd HH:mm:ss");
    QCOMPARE(timeAgo(at, nowUtc), text);
  }
  void timeAgoOfAnUnreadableTimeIsEmpty_data() {
    // The readable form is "yyyy-MM-dd HH:mm:ss". A valid ISO time with T and Z, or a date without
    // a time, is as unreadable here as plain garbage, and none of them may produce a made-up age.
    QTest::addColumn<QString>("at");
    QTest::newRow("absent") << QString();
    QTest::newRow("ISO with T") << "2026-06-01T10:00:00Z";
    QTest::newRow("date only") << "2026-06-01";
    QTest::newRow("garbage") << "yesterday";
  }
  void timeAgoOfAnUnreadableTimeIsEmpty() {
    QFETCH(QString, at);
    QCOMPARE(timeAgo(at), QString());
  }

  // ---- the list -------------------------------------------------------------------------------

  void aGuestSendsNothingAndSeesOnlyTheCreateCard() {
    auto* spaces = registerSpaces();
    // There is no event to wait for when nothing should happen, so the loop runs for a moment to
    // let an unwanted request show up before the count is taken.
    QTest::qWait(50);
    QCOMPARE(sent("/getSpaces"), std::size_t(0));
    SpaceView view(spaces);
    view.resize(1280, 700);
    view.show();
    QCOMPARE(view.cards().size(), 1);
    QCOMPARE(view.cards().first()->objectName(), QString("createSpaceCard"));
  }

  void theListShowsTheUsersSpacesAndARefusalEmptiesIt() {
    QVERIFY(app.signInDemo());
    auto* spaces = registerSpaces();
    QTRY_VERIFY(!spaces->spacesResponse().data.isEmpty());
    const QStringList titles = titlesOf(spaces->spacesResponse());
    QVERIFY2(titles.contains("Trip to Lisbon") && titles.contains("Garden plans"), qPrintable(titles.join(",")));

    SpaceView view(spaces);
    view.resize(1280, 700);
    view.show();
    QCOMPARE(view.cards().size(), titles.size() + 1);
    // Tiles in reply order after the create card, each saying whether it is private.
    QWidget* trip = view.cards().at(1 + titles.indexOf("Trip to Lisbon"));
    QVERIFY(showsText(trip, "Private"));
    QVERIFY(showsText(view.cards().at(1 + titles.indexOf("Garden plans")), "Shared"));

    // The refusal comes with status 200, so it is the success flag in the body that has to be
    // noticed. The view is already on screen and must drop its tiles by itself.
    override("/getSpaces", R"({"success": false, "message": "no"})");
    runTask(spaces->fetchSpaces());
    QVERIFY(spaces->spacesResponse().data.isEmpty());
    QCOMPARE(view.cards().size(), 1);
    // A reply that is not the list's shape, or no reply at all, gives the empty list as well.
    server->clearReplyOverrides();
    // The real list is loaded again first; otherwise the emptiness checked below could be left
    // over from the refusal and would prove nothing about the malformed reply.
    runTask(spaces->fetchSpaces());
    QVERIFY(!spaces->spacesResponse().data.isEmpty());
    // The id is a number here, while the well-formed list built in the long-list test sends it as
    // a string. The whole reply is then given up, not just the one entry.
    override("/getSpaces", R"({"success": true, "data": [{"id": 7}]})");
    runTask(spaces->fetchSpaces());
    QVERIFY(spaces->spacesResponse().data.isEmpty());
  }

  // A list that failed to load is said, with a retry, on the page and in the shell's panel; the
  // retry brings the list.
  void aFailedListSaysSoWithARetry_data() {
    // The two rows cover two kinds of failure as well as two layouts: an error status with an
    // empty body, and a normal status whose body says no.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("wide, 500") << 1280 << 500 << QByteArray();
    QTest::newRow("narrow, refused") << 400 << 200 << QByteArray(R"({"success": false, "message": "no"})");
  }
  void aFailedListSaysSoWithARetry() {
    QFETCH(int, width);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(width);
    auto* spaces = registerSpaces();
    QTRY_VERIFY(!spaces->spacesResponse().data.isEmpty());
    QVERIFY(!spaces->loadFailed());
    SpaceView view(spaces);
    view.resize(width, 700);
    view.show();
    // The panel is not handed the controller, yet it must report the same failure as the page, so
    // it is built after registerSpaces().
    HoverSpace panel;
    panel.resize(260, 600);
    panel.show();
    QVERIFY(!view.findChild<LoadFailedView*>() && !panel.findChild<LoadFailedView*>());
    devserver::ReplyOverride r;
    r.status = status;
    r.body = body.toStdString();
    // The failure is used up by the next fetch. The retry click further down therefore reaches the
    // backend's real list without the override being cleared.
    r.times = 1;
    QVERIFY(server->overrideReply("/getSpaces", r));
    runTask(spaces->fetchSpaces());
    QVERIFY(spaces->loadFailed());
    // Widgets given to deleteLater() stay children until this event is handled, so findChild could
    // otherwise return something from a page that has already been replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the pages built before
    for (QWidget* shown : {static_cast<QWidget*>(&view), static_cast<QWidget*>(&panel)}) {
      auto* failure = shown->findChild<LoadFailedView*>();
      QVERIFY(failure);
      QCOMPARE(failure->message(), QString("Something went wrong"));
      QTRY_VERIFY(failure->retryButton()->isVisible());
    }
    // "Nothing here" and "could not load" are different messages; a failed load must not also
    // claim that the list is empty.
    QVERIFY(panel.findChildren<QLabel*>("noSpaceFound").isEmpty());
    QCOMPARE(view.cards().size(), 1);  // "Create a Space" stays
    // Only the page's retry is clicked, yet the panel's message has to go too, since both follow
    // the state of one controller.
    QTest::mouseClick(view.findChild<LoadFailedView*>()->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(!spaces->spacesResponse().data.isEmpty());
    QVERIFY(!spaces->loadFailed());
    QTRY_VERIFY(!view.findChild<LoadFailedView*>());
    QVERIFY(!panel.findChild<LoadFailedView*>());
    QCOMPARE(view.cards().size(), spaces->spacesResponse().data.size() + 1);
  }

  // A list fetched before a create may come back after the fetch that follows the create: the
  // fetch started last decides, and the older list is dropped.
  void anOlderListArrivingLastIsDropped() {
    QVERIFY(app.signInDemo());
    auto* spaces = registerSpaces();
    QTRY_VERIFY(!spaces->spacesResponse().data.isEmpty());
    devserver::ReplyOverride slow;
    slow.body = R"({"success": true, "data": [{"title": "Stale"}]})";
    slow.times = 1;
    // The delay makes this reply arrive after that of the second fetch, which is started later and
    // is not delayed.
    slow.delayMs = 300;
    QVERIFY(server->overrideReply("/getSpaces", slow));
    // Registering has already fetched once, so the wait below is for one more than this count, not
    // for a fixed number.
    const std::size_t before = sent("/getSpaces");
    // Spawned and not awaited, so that two fetches overlap. The second may start only once the
    // server has seen this one; otherwise the single slow answer could go to the wrong fetch.
    reactive::spawn(spaces->fetchSpaces());
    QTRY_COMPARE(sent("/getSpaces"), before + 1);
    QTest::qWait(20);
    runTask(spaces->fetchSpaces());
    // Longer than the 300 ms delay, so the stale reply has had time to arrive and be ignored
    // before the titles are checked.
    QTest::qWait(500);
    const QStringList titles = titlesOf(spaces->spacesResponse());
    QVERIFY2(titles.contains("Trip to Lisbon") && !titles.contains("Stale"), qPrintable(titles.join(",")));
  }

  void narrowPagesShowRowsUnderTheAppBar() {
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(400);
    auto* spaces = registerSpaces();
    QTRY_VERIFY(!spaces->spacesResponse().data.isEmpty());
    SpaceView view(spaces);
    view.resize(400, 700);
    view.show();
    QVERIFY(!view.showsDesktopLayout());
    QVERIFY(showsText(&view, "My Space"));
    QCOMPARE(view.cards().size(), spaces->spacesResponse().data.size() + 1);
    for (QWidget* card : view.cards()) QCOMPARE(card->height(), 68);
    // The width override still says 400 here, so the change to the desktop layout has to come from
    // the page's own new size.
    view.resize(1300, 700);
    QTRY_VERIFY(view.showsDesktopLayout());
  }

  // Thousands of spaces: the wide grid and the narrow column alike build only the cards near the
  // view, the create card first; the end of the list shows the last space, the cards scrolled away
  // are let go of, and a tap on a card built late opens its space.
  void aLongListBuildsOnlyTheCardsNearTheView_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide grid") << 1280;
    QTest::newRow("narrow column") << 400;
  }
  void aLongListBuildsOnlyTheCardsNearTheView() {
    QFETCH(int, width);
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(width);
    auto* spaces = registerSpaces();
    QTRY_VERIFY(!spaces->spacesResponse().data.isEmpty());
    // Odd indexes are made public and even ones private, so neighbouring cards differ and a card
    // still showing another space's state can be noticed.
    const int count = 3000;
    QJsonArray list;
    for (int i = 0; i < count; ++i)
      list.append(QJsonObject{{"title", QString("Space %1").arg(i)},
                              {"space_id", QString("sp-%1").arg(i)},
                              {"id", QString::number(i + 1)},
                              {"is_public", i % 2 ? "1" : "0"},
                              {"updated_at", "2024-01-01 10:00:00"}});
    const QByteArray body = QJsonDocument(QJsonObject{{"success", true}, {"data", list}}).toJson();
    override("/getSpaces", body.constData());
    runTask(spaces->fetchSpaces());
    // The controller keeps all 3000 spaces; only the number of widgets built for them is limited.
    QCOMPARE(spaces->spacesResponse().data.size(), count);

    SpaceView view(spaces);
    view.resize(width, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(20);  // the cards above and below the view come after the frame
    // Cards let go of linger until their deferred deletion runs. Flushing it first makes the count
    // cover live widgets only.
    const auto widgets = [&view] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return view.findChildren<QWidget*>().size();
    };
    QVERIFY2(view.cards().size() < 100, qPrintable(QString::number(view.cards().size())));
    QVERIFY2(widgets() < 1000, qPrintable(QString::number(widgets())));
    QCOMPARE(view.cards().first()->objectName(), QString("createSpaceCard"));
    QVERIFY(cardTitled(view, "Space 0"));

    auto* scroll = view.findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    QWidget* last = nullptr;
    // The lookup sits inside the retried condition because the last card does not exist until the
    // view has reacted to the scroll; each attempt searches again.
    QTRY_VERIFY((last = cardTitled(view, QString("Space %1").arg(count - 1))) && last->isVisible());
    // The card's rectangle is moved into viewport coordinates, so this checks that all of the last
    // card can be seen at the end of the scroll range, with nothing cut off.
    QVERIFY(scroll->viewport()->rect().contains(QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size())));
    QTest::qWait(20);
    QVERIFY(!cardTitled(view, "Space 0"));
    QVERIFY2(view.cards().size() < 100, qPrintable(QString::number(view.cards().size())));
    QVERIFY2(widgets() < 1000, qPrintable(QString::number(widgets())));

    // Each card shows its own space (a card scrolled away may be taken over for another).
    QVERIFY(showsText(last, "Shared"));
    // The last space has index 2999, odd and so shared; this one has 2998 and is private. Checking
    // that "Shared" is absent as well catches a reused card that kept its former label.
    QWidget* before = cardTitled(view, QString("Space %1").arg(count - 2));
    QVERIFY(before && showsText(before, "Private") && !showsText(before, "Shared"));
    QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
    QTRY_COMPARE(root->currentRoute(), AppRoutes::spaceDetail);
    // The route carries the whole Space, so its id, sp-2999 here, shows that the click opened the
    // space the card displays and not one it stood for earlier.
    QCOMPARE(Navigator::routeArguments().value<Space>().spaceId, QString("sp-%1").arg(count - 1));
  }

  void aThemeSwitchRecoloursTheList_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("desktop tiles") << 1280;
    QTest::newRow("phone rows") << 400;
  }
  void aThemeSwitchRecoloursTheList() {
    QFETCH(int, width);
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(width);
    auto* spaces = registerSpaces();
    QTRY_VERIFY(!spaces->spacesResponse().data.isEmpty());
    SpaceView view(spaces);
    view.resize(width, 700);
    view.show();
    // Whichever theme was active before, the second round is a real switch, from dark to light.
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      // The page is built again in the new look; the old one goes on the next turn of the loop.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      // The new page settles (its scroll area lays itself out) before it is drawn.
      QTRY_COMPARE(testing::pixelOf(&view, {-2, -2}), t.pageBackground.rgb());
      // Taken anew in each round, because the switch rebuilds the page and a tile kept from the
      // round before would be gone. Index 0 is the create card, so 1 is the first space.
      QWidget* tile = view.cards().at(1);
      // One sheet on the list draws the borders of all its cards.
      QVERIFY2(tile->parentWidget()->styleSheet().contains(t.divider.name()),
               qPrintable(tile->parentWidget()->styleSheet()));
      QCOMPARE(testing::pixelOf(tile, {tile->width() / 2, 0}), t.divider.rgb());
      QCOMPARE(tile->findChild<QWidget*>("spaceTitle")->palette().color(QPalette::WindowText), t.textColor);
    }
  }

  // ---- creating -------------------------------------------------------------------------------

  void aSpaceKeyIsTheTitleAndTheTime() {
    // The title goes into the key untouched, double space included, followed by a dash and the
    // time in milliseconds since the epoch.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1765000000123, Qt::UTC);
    QCOMPARE(SpaceController::newSpaceKey("Team plans  2", t), QString("Team plans  2-1765000000123"));
  }

  void creatingASpaceClosesTheDialogAndListsIt() {
    QVERIFY(app.signInDemo());
    auto* spaces = registerSpaces();
    QTRY_VERIFY(!spaces->spacesResponse().data.isEmpty());
    auto* view = new SpaceView(spaces);
    root->pushPage(AppRoutes::space, view);
    view->openCreateDialog();
    auto* dialog = inDialog<CreateUpdateDialog>();
    QVERIFY(dialog);
    QVERIFY(showsText(dialog, "Create a Space"));
    QVERIFY(showsText(dialog, "(Optional)"));
    // The blanks around both texts are typed on purpose: the form fields checked below must arrive
    // without them.
    QTest::keyClicks(dialog->titleField(), "  Weekend hikes  ");
    QTest::keyClicks(dialog->descriptionField(), " Trails near town ");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!topDialog());
    QTRY_VERIFY(!Loader::isShowing());
    QVERIFY(toasted("Space created successfully", 1));
    const auto sentCreate = server->requestsTo("/createSpace");
    QCOMPARE(sentCreate.size(), std::size_t(1));
    QCOMPARE(sentCreate.front().form.at("spaceTitle"), std::string("Weekend hikes"));
    QCOMPARE(sentCreate.front().form.at("spaceDesc"), std::string("Trails near town"));
    // The end of the key is the time of the click, which the test cannot know, so only the title
    // and the dash are compared.
    QVERIFY(QString::fromStdString(sentCreate.front().form.at("space_id")).startsWith("Weekend hikes-"));
    // The test starts no fetch itself; the new title has to turn up because creating a space
    // brings the list up to date.
    QTRY_VERIFY(titlesOf(spaces->spacesResponse()).contains("Weekend hikes"));
    // The dialog's next opening starts empty.
    QVERIFY(Deps::find<CreateUpdateDialogController>()->titleController().isEmpty());
  }

  void aRefusedCreateSaysSoAndKeepsTheDialog_data() {
    // The server's own message is shown when there is one. Without one, or when the reply cannot
    // be parsed, the fixed sentence takes its place.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused with a message") << R"({"success": false, "message": "Too many spaces"})"
                                            << "Too many spaces";
    QTest::newRow("refused without one") << R"({"success": false})"
                                         << "Couldn't create the space. Please try again.";
    QTest::newRow("not JSON") << "<html>"
                              << "Couldn't create the space. Please try again.";
  }
  void aRefusedCreateSaysSoAndKeepsTheDialog() {
    QFETCH(QString, body);
    QFETCH(QString, toast);
    QVERIFY(app.signInDemo());
    auto* spaces = registerSpaces();
    auto* view = new SpaceView(spaces);
    root->pushPage(AppRoutes::space, view);
    view->openCreateDialog();
    auto* dialog = inDialog<CreateUpdateDialog>();
    QVERIFY(dialog);
    override("/createSpace", body.toUtf8().constData());
    QTest::keyClicks(dialog->titleField(), "Kept");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(toasted(toast, 2));
    QTRY_VERIFY(!Loader::isShowing());
    // The same pointer means that the dialog was kept, not closed and opened again, so the typed
    // title is still there for another try.
    QCOMPARE(inDialog<CreateUpdateDialog>(), dialog);
    QCOMPARE(dialog->titleField()->text(), QString("Kept"));
    // A reply that cannot be parsed has to end in the toast, not as an error escaping from the
    // submit task.
    QVERIFY(uncaught.isEmpty());
  }

  void aBlankTitleIsRefusedBeforeAnythingIsSent() {
    // The dialog is used directly, with its own controller and no overlay or signed-in user, as
    // the check must stop the submit before the callback is reached.
    CreateUpdateDialogController controller;
    int submitted = 0;
    CreateUpdateDialog dialog({.onSubmit = [&](const QString&, const QString&, const QString&) { ++submitted; }},
                              &controller);
    QTest::keyClicks(dialog.titleField(), "   ");
    dialog.submit();
    QCOMPARE(submitted, 0);
    QVERIFY(toasted("Space Name should not be blank", 2));
  }

  void theEditDialogShowsTheSpaceAndCloseResetsIt() {
    Deps::put(new CreateUpdateDialogController);
    auto* controller = Deps::find<CreateUpdateDialogController>();
    QStringList got;
    CreateUpdateDialog::open({.spaceId = QString(),
                              .title = QString("Old"),
                              .instructions = QString("Be brief"),
                              .onSubmit = [&](const QString& t, const QString& d, const QString& i) {
                                got = {t, d, i};
                              }});
    auto* dialog = inDialog<CreateUpdateDialog>();
    QVERIFY(dialog);
    // Edit mode even with an empty id; no "(Optional)" marks and no help line.
    QVERIFY(showsText(dialog, "Edit Space Details"));
    QVERIFY(!showsText(dialog, "(Optional)"));
    QVERIFY(!dialog->findChild<QLabel*>("instructionsHelp"));
    QCOMPARE(dialog->titleField()->text(), QString("Old"));
    QCOMPARE(dialog->descriptionField()->toPlainText(), QString());
    dialog->titleField()->selectAll();
    QTest::keyClicks(dialog->titleField(), " New ");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // The callback has already run when the click returns, so no wait is needed. The title comes
    // trimmed, the description that was never given is an empty string, and the untouched
    // instructions are passed back as they were.
    QCOMPARE(got, (QStringList{"New", "", "Be brief"}));
    // The dialog stays until the caller closes it; "Cancel" closes it and resets the form.
    QVERIFY(topDialog());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!topDialog());
    QVERIFY(!controller->isEdit());
    QVERIFY(controller->titleController().isEmpty());
    // Opened with no values at all, the dialog must be in create mode again, with nothing left of
    // the edit before it.
    CreateUpdateDialog::open({});
    dialog = inDialog<CreateUpdateDialog>();
    QVERIFY(dialog);
    QVERIFY(showsText(dialog, "Create a Space"));
    QVERIFY(dialog->findChild<QLabel*>("instructionsHelp"));
    QCOMPARE(dialog->titleField()->text(), QString());
  }

  // ---- sharing --------------------------------------------------------------------------------

  void theShareDialogChecksTheAddress_data() {
    // An empty expected error marks an address that is accepted. Spaces around an address are
    // tolerated, but a space inside the local part needs quotes.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << ""
                           << "Email address can't be empty";
    QTest::newRow("blank") << "   "
                           << "Email address can't be empty";
    QTest::newRow("no dot in the domain") << "ana@example"
                                          << "Please enter a valid email address";
    QTest::newRow("one-letter final label") << "ana@example.c"
                                            << "Please enter a valid email address";
    QTest::newRow("space in the local part") << "a na@example.com"
                                             << "Please enter a valid email address";
    QTest::newRow("spaces around") << "  ana@example.com "
                                   << "";
    QTest::newRow("bracketed address") << "ana@[10.0.0.1]"
                                       << "";
    QTest::newRow("quoted local part") << "\"a na\"@example.com"
                                       << "";
  }
  void theShareDialogChecksTheAddress() {
    QFETCH(QString, typed);
    QFETCH(QString, error);
    ShareDialogController controller;
    QStringList shared;
    ShareDialog dialog([&](const QString& e) { shared << e; }, &controller);
    dialog.emailField()->setText(typed);
    dialog.send();
    QCOMPARE(dialog.emailField()->errorText(), error);
    QCOMPARE(shared, error.isEmpty() ? QStringList{typed} : QStringList{});
  }

  // ---- deleting -------------------------------------------------------------------------------

  void deletingAsksFirstAndLeavesThePageBelow() {
    QVERIFY(app.signInDemo());
    auto* spaces = registerSpaces();
    Space space;
    space.title = "To delete";
    space.spaceId = "sp-delete-" + QString::number(QDateTime::currentMSecsSinceEpoch());
    runTask(spaces->createSpace(*space.title, "", ""));
    QTRY_VERIFY(titlesOf(spaces->spacesResponse()).contains("To delete"));
    // Deleting goes by the id the backend gave the space, which is known only from the list
    // fetched after the create.
    QString id;
    for (const Space& s : spaces->spacesResponse().data) {
      if (s.title == QString("To delete")) id = s.id.value_or(QString());
    }
    QVERIFY(!id.isEmpty());
    // A page over the one below, as the space's page is over the shell.
    root->pushPage(AppRoutes::spaceDetail, new QWidget);
    QCOMPARE(root->depth(), 2);
    DeleteConfirmationDialog::open(id);
    auto* dialog = inDialog<DeleteConfirmationDialog>();
    QVERIFY(dialog);
    QVERIFY(showsText(dialog, "delete this space?"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!topDialog());
    QCOMPARE(sent("/deleteSpaceDetails"), std::size_t(0));

    DeleteConfirmationDialog::open(id);
    dialog = inDialog<DeleteConfirmationDialog>();
    // Two quick clicks: one request, and only the space's page goes.
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(!topDialog());
    QTRY_VERIFY(!titlesOf(spaces->spacesResponse()).contains("To delete"));
    QCOMPARE(sent("/deleteSpaceDetails"), std::size_t(1));
    // Exactly one page has gone. Had the second click been acted on as well, the faq page
    // underneath could have been lost too.
    QCOMPARE(root->depth(), 1);
    QCOMPARE(root->currentRoute(), AppRoutes::faq);
    QVERIFY(toasted("Space deleted successfully", 1));
  }

  void aRefusedDeleteKeepsTheDialogAndThePage() {
    QVERIFY(app.signInDemo());
    registerSpaces();
    root->pushPage(AppRoutes::spaceDetail, new QWidget);
    // The backend knows no space with this id, so it refuses by itself and no override is needed.
    DeleteConfirmationDialog::open("no-such-space");
    auto* dialog = inDialog<DeleteConfirmationDialog>();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(sent("/deleteSpaceDetails"), std::size_t(1));
    // The request has been seen, but its reply may still be on the way. The pause lets it be
    // handled, so that the unchanged dialog and page mean something.
    QTest::qWait(100);
    QCOMPARE(inDialog<DeleteConfirmationDialog>(), dialog);
    QCOMPARE(root->depth(), 2);
    // A reply without its own message gets the fixed one.
    override("/deleteSpaceDetails", R"({"success": true})");
    // The refusal must leave the button usable: this click on the same dialog has to send a new
    // request, although a second click during a running delete is ignored.
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(toasted("Space has been deleted successfully!", 1));
    QTRY_COMPARE(root->depth(), 1);
  }
};

// Supplies main() with a QApplication and runs the private slots as tests, each fed by the slot of
// the same name ending in _data where there is one. The .moc include is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSpaceScreens)
#include "tst_space_screens.moc"
