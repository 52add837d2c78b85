// The drive in the whole client against the local backend: the controllers' fetch and refetch
// rules and batch uploads, the three dialogs, the listing's tiles and empty states, and the drive
// and folder pages with what they trim and refetch after each change.
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QScrollArea>
#include <QWheelEvent>
#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/modules/zur_uzire/controllers/drive_upload_batch.h"
#include "app/modules/zur_uzire/controllers/folder_controller.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"
#include "app/modules/zur_uzire/views/folder_view.h"
#include "app/modules/zur_uzire/views/zur_uzire_view.h"
#include "app/modules/zur_uzire/widgets/drive_dialogs.h"
#include "app/modules/zur_uzire/widgets/drive_list_view.h"
#include "app/modules/zur_uzire/widgets/upload_progress_card.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/common_appbar.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "tests/support/app_window.h"
#include "tests/support/test_support.h"
#include "tests/support/theme_check.h"
#include "tests/support/time_scale.h"

using namespace zur_uzire;
using reactive::Deps;
using reactive::Navigator;
using testing::runTask;

namespace {

// The file dialog that answers with the paths a test set, and counts how often it was asked.
class FakePicker : public plugins::FilePicker {
 public:
  // An empty list stands for a cancelled dialog: pickFile then gives no value and pickFiles an
  // empty list.
  QStringList answer;
  // One count for both methods. init() installs a fresh picker before each test, so it starts at 0
  // there.
  int asked = 0;
  QCoro::Task<std::optional<QString>> pickFile(QString, QStringList) override {
    ++asked;
    co_return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer.first());
  }
  QCoro::Task<QStringList> pickFiles(QString, QStringList) override {
    ++asked;
    co_return answer;
  }
};

// Sets only the id and the name. Every other field keeps its default, so a test that needs an
// owner or a date fills it in itself.
FileElement fileNamed(const QString& id, const QString& name) {
  FileElement f;
  f.id = id;
  f.fileName = name;
  return f;
}

Folder folderNamed(const QString& id, const QString& name) {
  Folder f;
  f.id = id;
  f.name = name;
  return f;
}

// The pause keeps the refresh running for 20 ms, long enough for a caller to see it in progress
// before the count rises. The count is passed as a pointer, which the coroutine keeps in its own
// frame, so the int behind it must outlive the task.
QCoro::Task<> countRefresh(int* count) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(20));
  ++*count;
}

// Both lists are always set, even when empty. That means "fetched, nothing there", which the code
// under test tells apart from a default ZurUzireModel, whose lists are absent and mean "not
// fetched yet".
ZurUzireModel listing(QList<Folder> folders, QList<FileElement> files) {
  ZurUzireModel m;
  m.folders = std::move(folders);
  m.files = std::move(files);
  return m;
}

// An absent list and an empty one both come out as an empty result, so a test that cares about the
// difference has to look at the optional itself. A file without a name appears as "?".
QStringList fileNames(const ZurUzireModel& m) {
  QStringList out;
  for (const FileElement& f : m.files.value_or(QList<FileElement>())) out << f.fileName.value_or("?");
  return out;
}
QStringList folderNames(const ZurUzireModel& m) {
  QStringList out;
  for (const Folder& f : m.folders.value_or(QList<Folder>())) out << f.name.value_or("?");
  return out;
}

}  // namespace

// All tests share one running app and backend, started once in initTestCase(). init() resets them
// before each test, which then signs in to the demo account for ready-made content or to a fresh
// one when it needs an empty drive.
class TestDriveScreens : public testing::AppTest {
  Q_OBJECT
  QTemporaryDir home;
  // Holds the files the picker hands out. It lives as long as the test object and is not emptied
  // between tests, so a path meant to be missing, such as gone.txt, must be a name that no test
  // creates.
  QTemporaryDir files;
  // The same object that init() installs as the application's picker, so setting its answer here
  // decides what the next upload picks.
  std::shared_ptr<FakePicker> picker;

  // Counts the requests to one endpoint since the record was last cleared. The cast to int lets
  // QCOMPARE take it against plain literals, as both sides must have the same type.
  int sent(const std::string& path) const { return int(app.sent(path)); }
  // Writing replaces a file of the same name. The QFile closes when the function returns, so the
  // bytes are on disk before the caller uses the path. A failed open ends the whole run, since the
  // upload tests mean nothing without their input.
  QString makeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the test file");
    f.write(bytes);
    return path;
  }
  // Null when no dialog is open, which is how the tests check that one has gone. A dialog that is
  // closing can still be returned, so tests that expect it to stay open also ask isClosing().
  widgets::ModalOverlay* topDialog() const { return widgets::ModalOverlay::topmost(window); }
  template <typename T>
  T* openDialog() const {
    // Searches the topmost overlay at any depth, so the result is null both when nothing is open
    // and when the open dialog is of another type.
    auto* overlay = topDialog();
    return overlay ? overlay->findChild<T*>() : nullptr;
  }
  // Both conditions are needed: the loading flag is also down before the first fetch has begun,
  // and the folder list is absent until a reply has been read. On a timeout the macro leaves only
  // this helper, so the caller runs on with the failure already recorded.
  static void waitForRoot(ZurUzireController* c) {
    QTRY_VERIFY_WITH_TIMEOUT(!c->isMyDriveLoading() && c->myDriveData().folders.has_value(), testing::scaledMs(5000));
  }
  // The drive page on the root navigator, its first listing in.
  ZurUzireView* openDrive() {
    // The result is null when the push gives no page or the page is not a drive page, and the wait
    // is then skipped.
    reactive::PageHandle* page = root->push(AppRoutes::zurUzire);
    auto* view = page ? qobject_cast<ZurUzireView*>(page->widget.data()) : nullptr;
    if (view) waitForRoot(view->controller());
    return view;
  }
  // Works without a page: it takes the registered controller or registers one. Nothing here asks
  // for a listing, so the controller's own first fetch is what the wait is for. Tests clear the
  // request record afterwards to keep that fetch out of their counts.
  ZurUzireController* driveController() {
    auto* c = Deps::tryFind<ZurUzireController>();
    if (!c) c = Deps::put(new ZurUzireController);
    waitForRoot(c);
    return c;
  }
  // Gives a copy of the first tile whose folder has that name, or nothing. A folder without a name
  // never matches, because an empty optional is unequal to any string.
  std::optional<FolderTile> folderTile(DriveListView* list, const QString& name) {
    for (const FolderTile& t : list->folderTiles())
      if (t.folder().name == name) return t;
    return std::nullopt;
  }
  std::optional<DataTile> dataTile(DriveListView* list, const QString& name) {
    for (const DataTile& t : list->dataTiles())
      if (t.file().fileName == name) return t;
    return std::nullopt;
  }
  // Clicks the middle of the row of the folder of that name, as a user would.
  void clickFolderRow(DriveListView* list, const QString& name) {
    // The position among the folder tiles is used directly as the model row. That holds only while
    // folders are listed before files.
    const QList<FolderTile> folders = list->folderTiles();
    for (int row = 0; row < folders.size(); ++row) {
      if (folders[row].folder().name != name) continue;
      // A row outside the visible part would give a rectangle outside the viewport and the click
      // would miss it, so the row is scrolled into view before its rectangle is read.
      list->itemsView()->scrollTo(list->model()->index(row, 0));
      QTest::mouseClick(list->itemsView()->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
      return;
    }
    QFAIL("no such folder");
  }

 private slots:
  void initTestCase() {
    // Both temporary directories must exist before anything else, because the environment set next
    // points into one of them.
    QVERIFY(home.isValid() && files.isValid());
    // The home and configuration paths are redirected before the app starts, so that settings are
    // looked up in the temporary directory and not in those of whoever runs the tests.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QVERIFY(app.start());
  }
  void init() {
    app.reset();
    // A new picker for each test drops the paths and the count of the one before.
    picker = std::make_shared<FakePicker>();
    plugins::FilePicker::setInstance(picker);
  }
  // Qt Test runs this after a failed test too, so no page, picker or window width reaches the next
  // one.
  void cleanup() {
    app.clear();
    plugins::FilePicker::setInstance(nullptr);
    setAppWindowWidthOverride(std::nullopt);
  }

  // ---- controllers ---------------------------------------------------------------------------

  void aListingWithItemsIsFetchedOnceUnlessForced() {
    QVERIFY(app.signInDemo());
    ZurUzireController* c = driveController();
    // Cleared once the controller has its root listing, so the counts below cover only what this
    // test asks for.
    server->clearRequests();
    runTask(c->fetchShareDriveData());
    QCOMPARE(sent("/varnelbox/share/list"), 1);
    QCOMPARE(folderNames(c->sharedData()), QStringList{"Garden plans"});
    // The shared listing now holds "Garden plans", so an unforced fetch returns without a request
    // and the count stays at 1. Only the forced one after it raises the count to 2.
    runTask(c->fetchShareDriveData());
    QCOMPARE(sent("/varnelbox/share/list"), 1);
    runTask(c->fetchShareDriveData(/*forceLoad=*/true));
    QCOMPARE(sent("/varnelbox/share/list"), 2);
    // An empty listing is fetched again at every request; a failed fetch keeps what was there.
    devserver::ReplyOverride empty;
    // With no limit on its uses, this reply serves all three fetches below: the forced one brings
    // the empty listing, and the two unforced ones go out because nothing is held. That makes 2 +
    // 1 + 2 = 5 requests.
    empty.body = R"({"shared_folders": [], "shared_files": []})";
    server->overrideReply("/varnelbox/share/list", empty);
    runTask(c->fetchShareDriveData(true));
    runTask(c->fetchShareDriveData());
    runTask(c->fetchShareDriveData());
    QCOMPARE(sent("/varnelbox/share/list"), 5);
    devserver::ReplyOverride broken;
    // A body that cannot be read as a listing. No force is needed to send this request, as the
    // listing held so far is empty.
    broken.body = R"({"files": [{"id": 7}]})";
    server->overrideReply("/varnelbox/share/list", broken);
    runTask(c->fetchShareDriveData());
    // The list must still be present as well as empty: the failed fetch left the earlier lists in
    // place and did not put absent ones there.
    QVERIFY(c->sharedData().folders && c->sharedData().folders->isEmpty());
    QVERIFY(!c->isSharedLoading());
  }

  void aFetchWithTheLoaderKeepsOthersOut() {
    QVERIFY(app.signInDemo());
    ZurUzireController* c = driveController();
    server->clearRequests();
    devserver::ReplyOverride slow;
    // The 400 ms delay keeps the first fetch running while two others are tried, and the limit of
    // one use confines the override to that fetch.
    slow.body = R"({"folders": [], "files": []})";
    slow.delayMs = 400;
    slow.times = 1;
    server->overrideReply("/varnelbox/trash/list", slow);
    // Started without waiting for its end. The loading flag has to be up as soon as spawn()
    // returns, since the next line checks it with no event loop in between.
    reactive::spawn(c->fetchTrashDriveData(true, true));
    QVERIFY(c->isTrashLoading());
    // One attempt is a forced fetch without the loader, the other a silent refetch of tab 3, the
    // trash. Both meet the raised flag and return without sending anything, although each would
    // otherwise go out.
    runTask(c->fetchTrashDriveData(true, false));
    runTask(c->fetchDataWithoutLoader(QJsonObject(), 3));
    // Not even the slow fetch is on record yet, since neither call waited for a reply. The count
    // of 1 at the end is that slow fetch alone.
    QCOMPARE(sent("/varnelbox/trash/list"), 0);
    QTRY_VERIFY(!c->isTrashLoading());
    QCOMPARE(sent("/varnelbox/trash/list"), 1);
  }

  // The column is an int, so -1 stands for "no tab forced" and is turned into an empty optional
  // below. The other values are tab numbers, 0 for the root and 3 for the trash.
  void aSilentRefetchNeedsAReply_data() {
    QTest::addColumn<int>("forced");  // -1: none
    QTest::newRow("the selected tab") << -1;
    QTest::newRow("the root") << 0;
    QTest::newRow("the trash") << 3;
  }
  void aSilentRefetchNeedsAReply() {
    QFETCH(int, forced);
    QVERIFY(app.signInDemo());
    ZurUzireController* c = driveController();
    server->clearRequests();
    // The missing first argument is what is tested: it is the reply of the change before the
    // refetch, and without one there is nothing new to fetch. An empty JSON object would count as
    // a reply.
    runTask(c->fetchDataWithoutLoader(std::nullopt, forced < 0 ? std::nullopt : std::optional<int>(forced)));
    // The sum over all three listings also catches a request sent for the wrong tab.
    QCOMPARE(sent("/varnelbox/drive/list") + sent("/varnelbox/trash/list") + sent("/varnelbox/share/list"), 0);
  }

  void theInitialPageSelectsItsTabAndRefetchesSilently() {
    QVERIFY(app.signInDemo());
    ZurUzireController* c = driveController();
    // The trash already has its item before the page is set. The request counted below therefore
    // shows that setInitialPage() refetches even a listing that an unforced fetch would leave
    // alone.
    runTask(c->fetchTrashDriveData());
    server->clearRequests();
    bool loaderShown = false;
    // Collects every change of the flag, so a loader that came up and went down again during the
    // call is noticed too.
    c->isTrashLoading.listen(this, [&](bool on) { loaderShown |= on; });
    runTask(c->setInitialPage(DriveType::trash));
    QCOMPARE(c->selectedTab(), 3);
    // The selected tab and the index of the tab controller are separate values: setInitialPage()
    // moves the first to 3, while the second is at 0.
    QCOMPARE(c->tabController->index(), 0);
    QCOMPARE(sent("/varnelbox/trash/list"), 1);
    QVERIFY(!loaderShown);
    QCOMPARE(fileNames(c->trashData()), QStringList{"Old draft.txt"});
  }

  void aLocalTrimTouchesTheSelectedTabOnly() {
    QVERIFY(app.signInDemo());
    ZurUzireController* c = driveController();
    // The id "x" is given to a folder and a file in both listings on purpose. A trim that mixed up
    // the tabs, or folders with files, would remove an entry that the checks below still expect.
    c->myDriveData.set(listing({folderNamed("x", "Same")}, {fileNamed("x", "same.txt")}));
    c->sharedData.set(listing({folderNamed("x", "Same")}, {fileNamed("x", "same.txt"), fileNamed("y", "other.txt")}));
    // Tab 2 is the shared listing, so the file goes there and My Drive keeps its own file with the
    // same id.
    c->selectedTab.set(2);
    c->deleteFileLocally("x");
    QCOMPARE(fileNames(c->sharedData()), QStringList{"other.txt"});
    QCOMPARE(fileNames(c->myDriveData()), QStringList{"same.txt"});
    // Tab 1 works on the root listing. This time the folder goes, and the shared folder with the
    // same id stays.
    c->selectedTab.set(1);
    c->deleteFolderLocally("x");
    QVERIFY(c->myDriveData().folders->isEmpty());
    QCOMPARE(folderNames(c->sharedData()), QStringList{"Same"});
    // An absent list stays absent.
    c->trashData.set(ZurUzireModel());
    c->selectedTab.set(3);
    // Trimming must not turn the absent list into an empty one, because an empty list would be
    // drawn as "Nothing in trash" before any trash had been fetched.
    c->deleteFileLocally("x");
    QVERIFY(!c->trashData().files);
  }

  void cancellingThePickerSendsNothing() {
    QVERIFY(app.signInDemo());
    ZurUzireController* c = driveController();
    server->clearRequests();
    bool progressShown = false;
    // The listener refers to a local variable, while its context is the test object, which
    // outlives the test. It is disconnected before the function ends so that a later upload cannot
    // reach the variable.
    QMetaObject::Connection watch = drive_upload::state().active.listen(this, [&](bool) { progressShown = true; });
    runTask(c->uploadFile());
    disconnect(watch);
    // Shows that the upload got as far as the dialog. Without this check the zero requests below
    // would also pass if uploadFile() had returned earlier.
    QCOMPARE(picker->asked, 1);
    QVERIFY(!progressShown && !drive_upload::state().active());
    QCOMPARE(sent("/varnelbox/upload") + sent("/varnelbox/drive/list"), 0);
  }

  void threePickedFilesGoOneAfterAnother() {
    // A fresh account has no files of its own, so the listing at the end can be compared with
    // exactly the three uploaded names.
    QVERIFY(app.signInFresh("drive"));
    ZurUzireController* c = driveController();
    server->clearRequests();
    picker->answer = {makeFile("a.txt", "a"), makeFile("b.txt", "bb"), makeFile("c.txt", "ccc")};
    QStringList shown;
    // Runs as each file's turn is announced. A refetch between two files would put an extra entry
    // into the list, so the comparison of the whole list below checks the order of the requests as
    // well as the texts.
    QMetaObject::Connection watch = drive_upload::state().message.listen(this, [&](const QString& m) {
      shown << m;
      // The listing is refetched once, after the last file.
      if (sent("/varnelbox/drive/list") != 0) shown << "refetched too early";
    });
    runTask(c->uploadFile());
    disconnect(watch);
    QCOMPARE(shown, (QStringList{"Uploading 1 of 3", "Uploading 2 of 3", "Uploading 3 of 3"}));
    QCOMPARE(sent("/varnelbox/upload"), 3);
    QCOMPARE(sent("/varnelbox/drive/list"), 1);
    QCOMPARE(fileNames(c->myDriveData()), (QStringList{"a.txt", "b.txt", "c.txt"}));
    QVERIFY(!drive_upload::state().active());
  }

  // A file that cannot be read stops the batch: the rest is not sent and nothing is refetched.
  void aFileThatIsGoneStopsTheBatch() {
    QVERIFY(app.signInFresh("drive"));
    ZurUzireController* c = driveController();
    server->clearRequests();
    // The missing file stands between two good ones to show both halves of the rule: the first is
    // already sent when the gap is found, and the third is never tried. Three paths thus give one
    // upload.
    picker->answer = {makeFile("first.txt", "1"), files.filePath("gone.txt"), makeFile("third.txt", "3")};
    runTask(c->uploadFile());
    QCOMPARE(sent("/varnelbox/upload"), 1);
    QCOMPARE(sent("/varnelbox/drive/list"), 0);
    QVERIFY(!drive_upload::state().active());
  }

  // A large upload runs in the background: the page shows "Uploading 1 of 1" and a percentage that
  // moves, the window takes input meanwhile, and Cancel stops the chunks, says so and refetches.
  void aLargeUploadShowsProgressAndCanBeCancelled() {
    QVERIFY(app.signInFresh("drive"));
    ZurUzireView* view = openDrive();
    QVERIFY(view);
    server->clearRequests();
    // 13 MiB is large enough for the upload to be cut into chunks, which go to an endpoint of
    // their own, rather than sent in one request.
    picker->answer = {makeFile("large.bin", QByteArray(13 * 1024 * 1024, 'z'))};
    QString shown;
    bool windowTookInput = false;
    QMetaObject::Connection watch = drive_upload::state().percent.listen(this, [&](int percent) {
      // Skips the report of 0 at the start and anything after the first real step, so that Cancel
      // is clicked once.
      if (percent == 0 || !shown.isEmpty()) return;
      // After the first of seven chunks: the window is not blocked, and Cancel is there.
      shown = view->uploadCard()->message() + u' ' + view->uploadCard()->percentText();
      // The blocking loader must be down while the progress card is visible. Both are read in the
      // middle of the upload, because at its end they would say nothing about the time in between.
      windowTookInput = !Loader::isShowing() && view->uploadCard()->isVisible();
      // The click happens inside the progress report of the first chunk, so the cancel is known
      // before the second would be sent. That is why exactly one chunk is counted below.
      QTest::mouseClick(view->uploadCard()->cancelButton(), Qt::LeftButton);
    });
    runTask(view->controller()->uploadFile());
    disconnect(watch);
    QVERIFY(windowTookInput);
    // The percentage follows bytes, not chunks: 2 of 13 MiB are 15.4 percent, shown as 15, while
    // one of seven chunks would give 14.
    QCOMPARE(shown, QStringLiteral("Uploading 1 of 1 15%"));
    QCOMPARE(sent("/varnelbox/upload/chunk"), 1);
    // The closing request is what would turn the chunks into a file, so a cancelled upload must
    // not send it.
    QCOMPARE(sent("/varnelbox/upload/complete"), 0);
    QVERIFY(app.toasts().contains(qMakePair(QStringLiteral("Upload cancelled"), 4)));
    // A cancel still refetches the listing once, unlike a batch stopped by an unreadable file.
    QCOMPARE(sent("/varnelbox/drive/list"), 1);
    QVERIFY(!view->uploadCard()->isVisible());
    QVERIFY(!drive_upload::state().active());
  }

  // Home and My Drive share an endpoint, and only the shared view has another. The folder ids and
  // file names are those of the demo account.
  void aFolderListsThroughTheEndpointOfItsView_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("files");
    QTest::newRow("home") << int(DriveType::home) << "fo-1"
                          << "/varnelbox/drive/list"
                          << "Budget 2025.csv";
    QTest::newRow("my drive") << int(DriveType::myDrive) << "fo-1"
                              << "/varnelbox/drive/list"
                              << "Budget 2025.csv";
    QTest::newRow("shared with me") << int(DriveType::sharedWithMe) << "fo-8"
                                    << "/varnelbox/share/list"
                                    << "Planting calendar.txt";
  }
  void aFolderListsThroughTheEndpointOfItsView() {
    QFETCH(int, type);
    QFETCH(QString, folderId);
    QFETCH(QString, path);
    QFETCH(QString, files);
    QVERIFY(app.signInDemo());
    server->clearRequests();
    FolderController c;  // not registered: no route arguments read, no fetch of its own
    c.readArguments(QVariantMap{{"folder", QVariant::fromValue(folderNamed(folderId, "F"))},
                                {"driveType", QVariant::fromValue(DriveType(type))}});
    // Nothing has been fetched by this controller yet, so no force is needed for the request to go
    // out.
    runTask(c.fetchFolderData());
    const auto requests = server->requestsTo(path.toStdString());
    QCOMPARE(int(requests.size()), 1);
    // The folder is named in the form of the request. Without it the reply would be the listing of
    // the view's top level.
    QCOMPARE(QString::fromStdString(requests.front().form.at("folder_id")), folderId);
    QCOMPARE(fileNames(c.folderData()).join(','), files);
  }

  void aFolderUploadGoesIntoThatFolder() {
    QVERIFY(app.signInFresh("drive"));
    // The empty second argument is the parent and puts the folder at the top. Its id is taken from
    // the reply because the backend assigns it.
    const auto created = testing::runTaskValue(ZURUzireProvider::createFolder("Inbox", ""));
    QVERIFY(created);
    const QString id = created->value("folder_id").toString();
    // Registered under the folder's id, as a folder page registers its own. A registered
    // controller starts by itself but has no route to read here, so the test waits for it to be
    // idle before handing it the arguments.
    auto* c = Deps::put(new FolderController, id);
    QTRY_VERIFY(!c->isLoading());
    c->readArguments(QVariantMap{{"folder", QVariant::fromValue(folderNamed(id, "Inbox"))},
                                 {"driveType", QVariant::fromValue(DriveType::myDrive)}});
    // Forced, so that whatever the controller already holds from its own start is replaced by the
    // listing of this folder.
    runTask(c->fetchFolderData(true));
    server->clearRequests();
    picker->answer = {makeFile("in.txt", "in")};
    runTask(c->uploadFile());
    QCOMPARE(QString::fromStdString(server->requestsTo("/varnelbox/upload").front().form.at("folder_id")), id);
    QCOMPARE(fileNames(c->folderData()), QStringList{"in.txt"});
  }

  // ---- dialogs -------------------------------------------------------------------------------

  void aNewFolderIsCheckedTrimmedAndCreated() {
    const testing::Account fresh = app.signInFresh("drive");
    QVERIFY(fresh);
    const QString userId = fresh.userId;
    QList<DriveReply> created;
    showAddFolderDialog([&](const DriveReply& r) { created << r; });
    auto* dialog = openDialog<AddFolderDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("New folder"));
    server->clearRequests();
    // Three blanks are trimmed to nothing, so the field shows its message and no request leaves
    // the dialog.
    dialog->field()->setText("   ");
    runTask(dialog->create());
    QCOMPARE(dialog->field()->errorText(), QStringLiteral("Please enter a folder name"));
    QCOMPARE(sent("/varnelbox/create-folder"), 0);
    // The outer blanks are dropped before sending: the request below carries "Plans", without
    // them.
    dialog->field()->setText("  Plans  ");
    runTask(dialog->create());
    const auto r = server->requestsTo("/varnelbox/create-folder");
    QCOMPARE(int(r.size()), 1);
    QCOMPARE(QString::fromStdString(r.front().form.at("folder_name")), QStringLiteral("Plans"));
    // The dialog was opened without a parent, yet the form still has the field, empty, which means
    // the top of the drive.
    QCOMPARE(QString::fromStdString(r.front().form.at("parent_id")), QString());
    QCOMPARE(created.size(), 1);
    QVERIFY(created.first() && created.first()->value("success").toBool());
    // Closing goes on after create() has returned, so the overlay is waited for and not checked at
    // once.
    QTRY_VERIFY(!topDialog());
    QVERIFY(!Loader::isShowing());
    // The same name again is refused: the dialog stays open with the name, and nothing is handed on.
    showAddFolderDialog([&](const DriveReply& r) { created << r; }, QString());
    auto* again = openDialog<AddFolderDialog>();
    again->field()->setText("Plans");
    runTask(again->create());
    // Still the one reply from the first dialog: the refusal is not handed to the callback, so the
    // page behind would not refetch for it.
    QCOMPARE(created.size(), 1);
    QVERIFY(topDialog() && !topDialog()->isClosing());
    QCOMPARE(again->field()->text(), QStringLiteral("Plans"));
    // Each toast is a text with a number for its kind. In these tests 1 goes with a success, 2
    // with a failure and 4 with the cancelled upload.
    QCOMPARE(app.toasts().last(), (QPair<QString, int>{"A folder of that name already exists here", 2}));
    Q_UNUSED(userId);
  }

  // Enter in a dialog's field does what its main button does (the share field's hint says so), and
  // a message under the field goes once what is typed passes.
  void enterInTheFieldSubmits_data() {
    QTest::addColumn<bool>("share");
    QTest::newRow("new folder") << false;
    QTest::newRow("share") << true;
  }
  void enterInTheFieldSubmits() {
    QFETCH(bool, share);
    QVERIFY(app.signInDemo());
    QList<DriveReply> created;
    if (share)
      showShareFileDialog(true, "fi-4", "Notes.txt");
    else
      showAddFolderDialog([&](const DriveReply& r) { created << r; });
    // The two branches give unrelated pointer types, so each is cast to the common base for the
    // conditional expression. The field is not reached through that base, hence the casts back
    // below.
    DriveDialog* dialog = share ? static_cast<DriveDialog*>(openDialog<ShareDialog>())
                                : static_cast<DriveDialog*>(openDialog<AddFolderDialog>());
    QVERIFY(dialog);
    AppTextField* field =
        share ? static_cast<ShareDialog*>(dialog)->field() : static_cast<AddFolderDialog*>(dialog)->field();
    const std::string path = share ? "/varnelbox/shareFile" : "/varnelbox/create-folder";
    server->clearRequests();
    // Enter in the empty field has to bring the message first; the typing below then shows when it
    // goes away.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    QCOMPARE(field->errorText(),
             share ? QStringLiteral("Please enter an email address") : QStringLiteral("Please enter a folder name"));
    // "friend@varnel" has no dot in its domain and is still invalid, so the message changes from
    // the one for an empty field to the one for a bad address. Adding ".test" completes it and
    // clears the message.
    QTest::keyClicks(field->lineEdit(), share ? "friend@varnel" : "Trips");
    // The folder name passes with its first letter; the address only once it is whole.
    QCOMPARE(field->errorText(), share ? QStringLiteral("Please enter a valid email address") : QString());
    if (share) QTest::keyClicks(field->lineEdit(), ".test");
    QVERIFY(field->errorText().isEmpty());
    // Typing only rechecks the text; nothing is sent before the second Enter.
    QCOMPARE(sent(path), 0);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    // The key press starts the request without handing the test a task to wait for, so the count
    // is polled.
    QTRY_COMPARE(sent(path), 1);
    QTRY_VERIFY(!topDialog());
    QVERIFY(app.toasts().contains(share ? qMakePair(QStringLiteral("File shared successfully"), 1)
                                        : qMakePair(QStringLiteral("Folder created successfully"), 1)));
    // Only the new-folder dialog was given a callback, so sharing leaves the list empty.
    QCOMPARE(created.size(), share ? 0 : 1);
  }

  // The blanks in the expected titles are exact: two after "Share File", one after "Share Folder".
  // With an empty name the blank that would be left at the end is trimmed.
  void theShareTitleNamesTheItem_data() {
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("a file: two blanks") << true << "Notes.txt"
                                        << "Share File  Notes.txt";
    QTest::newRow("a folder: one blank") << false << "Photos"
                                         << "Share Folder Photos";
    QTest::newRow("outer blanks go") << false << ""
                                     << "Share Folder";
  }
  void theShareTitleNamesTheItem() {
    QFETCH(bool, isFile);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(ShareDialog::titleFor(isFile, name), title);
  }

  // The rows come in pairs around the limits of the rule. A blank passes inside quotes but not in
  // a bare local part, and a domain needs a dot and an ending of at least two letters unless it is
  // an address in brackets.
  void theShareAddressIsChecked_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");  // "" when valid
    QTest::newRow("empty") << ""
                           << "Please enter an email address";
    QTest::newRow("plain") << "ana@example.com"
                           << "";
    QTest::newRow("dotted local part") << "ana.maria@mail.example.org"
                                       << "";
    QTest::newRow("quoted local part") << "\"ana maria\"@example.com"
                                       << "";
    QTest::newRow("an IPv4 address") << "ana@[192.168.0.1]"
                                     << "";
    QTest::newRow("no dot in the domain") << "ana@example"
                                          << "Please enter a valid email address";
    QTest::newRow("a one-letter ending") << "ana@example.c"
                                         << "Please enter a valid email address";
    QTest::newRow("two at signs") << "ana@@example.com"
                                  << "Please enter a valid email address";
    QTest::newRow("a blank inside") << "ana maria@example.com"
                                    << "Please enter a valid email address";
    QTest::newRow("blanks around it are not part of it") << " ana@example.com "
                                                         << "";
    QTest::newRow("blanks alone") << "   "
                                  << "Please enter an email address";
  }
  void theShareAddressIsChecked() {
    QFETCH(QString, address);
    QFETCH(QString, message);
    // The validator returns no value for a good address, which becomes the empty string of the
    // table.
    QCOMPARE(ShareDialog::validateEmail(address).value_or(QString()), message);
  }

  void aShareClosesOnlyOnSuccess() {
    QVERIFY(app.signInDemo());
    showShareFileDialog(true, "fi-4", "Notes.txt");
    auto* dialog = openDialog<ShareDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Share File  Notes.txt"));
    // A well-formed address that the backend does not know. It passes the check in the field, so
    // the refusal comes from the reply and the dialog has to stay open for another try.
    dialog->field()->setText("nobody@varnel.test");
    runTask(dialog->share());
    QCOMPARE(app.toasts().last(), (QPair<QString, int>{"No user with that email address", 2}));
    QVERIFY(topDialog() && !topDialog()->isClosing());
    server->clearRequests();
    // The same dialog is used again, and the blanks around the address must be gone from what is
    // sent.
    dialog->field()->setText(" friend@varnel.test ");
    runTask(dialog->share());
    // The share request carries JSON rather than a form, so its raw body is searched. The text
    // matches only compact JSON, with no blank after the colon.
    QCOMPARE(QString::fromStdString(server->requestsTo("/varnelbox/shareFile").front().body)
                 .contains("\"target_user\":\"friend@varnel.test\""),
             true);
    QCOMPARE(app.toasts().last(), (QPair<QString, int>{"File shared successfully", 1}));
    QTRY_VERIFY(!topDialog());
  }

  void aRemovalAlwaysClosesAndHandsOnTheReply() {
    QVERIFY(app.signInDemo());
    devserver::ReplyOverride empty;
    // With neither content type nor body the answer counts as no reply at all, which is the worst
    // case for the dialog.
    empty.contentType = "";
    server->overrideReply("/varnelbox/remove-file", empty);
    QList<DriveReply> replies;
    showDeleteDataDialog(
        false, [&](const DriveReply& r) { replies << r; }, fileNamed("fi-4", "Notes.txt"));
    auto* dialog = openDialog<DeleteDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Remove file?"));
    QCOMPARE(dialog->messageLabel()->text(),
             QStringLiteral("Are you sure you want to remove this file? This action cannot be undone."));
    runTask(dialog->remove());
    QCOMPARE(replies.size(), 1);
    // The callback is run with an empty reply rather than skipped, so the pages must test the
    // reply before trimming anything.
    QVERIFY(!replies.first());
    QTRY_VERIFY(!topDialog());
    QCOMPARE(app.toasts().last(), (QPair<QString, int>{"Failed to delete file", 2}));
  }

  // ---- the listing ---------------------------------------------------------------------------

  void anEmptyListingShowsTheEmptyStateOfItsView_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("my drive") << int(DriveType::myDrive) << "assets/svg/emptyDrive.svg"
                              << "Hit the ‘New’ button to upload."
                              << "";
    QTest::newRow("shared") << int(DriveType::sharedWithMe) << "assets/svg/emptyShareWithMe.svg"
                            << "One home for all your files."
                            << "Click ‘New’ to start uploading your files.";
    QTest::newRow("trash") << int(DriveType::trash) << "assets/svg/emptyTrash.svg"
                           << "Nothing in trash"
                           << "Items in the trash will be permanently deleted after 30 days.";
  }
  void anEmptyListingShowsTheEmptyStateOfItsView() {
    QFETCH(int, type);
    QFETCH(QString, picture);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    // Built on its own, without callbacks or backend; only the view type decides which picture and
    // texts appear.
    DriveListView list(DriveType(type), {});
    QVERIFY(!list.emptyView());  // not fetched yet: blank
    list.setListing(listing({}, {}));
    QVERIFY(list.emptyView());
    QCOMPARE(list.emptyView()->picture(), picture);
    QCOMPARE(list.emptyView()->title(), title);
    QCOMPARE(list.emptyView()->subtitle(), subtitle);
    // A single folder is enough to take the empty state away, even though the file list is still
    // empty.
    list.setListing(listing({folderNamed("a", "A")}, {}));
    QVERIFY(!list.emptyView());
  }

  // A listing the backend answered with an error shows the failure and a retry, never the empty
  // state; the retry brings the listing.
  void aFailedListingIsNotDrawnAsEmpty() {
    QVERIFY(app.signInFresh("drive"));
    devserver::ReplyOverride broken;
    broken.status = 500;
    broken.body = R"({"success":false,"message":"Internal error"})";
    // The error is used up by the first fetch, so the retry reaches the real backend.
    broken.times = 1;
    server->overrideReply("/varnelbox/drive/list", broken);
    // Pushed directly instead of through openDrive(), which waits for a folder list. A failed
    // first fetch brings none, so that wait would run into its timeout.
    reactive::PageHandle* page = root->push(AppRoutes::zurUzire);
    auto* view = qobject_cast<ZurUzireView*>(page->widget.data());
    QVERIFY(view);
    DriveListView* list = view->listOf(0);
    // The failure view appears only once the error has arrived, so it is waited for; the empty
    // state must be absent at that same moment.
    QTRY_VERIFY(list->failureView());
    QVERIFY(!list->emptyView());
    QCOMPARE(list->failureView()->title(), QStringLiteral("Something went wrong"));
    QVERIFY(app.toasts().contains(qMakePair(QStringLiteral("Something went wrong"), 2)));
    QTest::mouseClick(list->failureView()->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(list->emptyView());  // a fresh account's drive is empty
    QVERIFY(!list->failureView());
  }

  // Turning the wheel up at the top of the list (or dragging down there) runs the refresh, once at a
  // time.
  void pullingAtTheTopRefreshes() {
    int refreshed = 0;
    DriveListView::Callbacks cb;
    // The lambda only calls the coroutine and is not one itself, so nothing it captured is needed
    // once the call has returned.
    cb.onRefresh = [&refreshed]() -> QCoro::Task<> { return countRefresh(&refreshed); };
    DriveListView list(DriveType::myDrive, cb);
    list.resize(700, 400);
    // Two items fit easily into 400 pixels, so the list is at its top from the start.
    list.setListing(listing({folderNamed("a", "A")}, {fileNamed("b", "b.txt")}));
    list.show();
    QWidget* viewport = list.itemsView()->viewport();
    // A vertical delta of 120 is one notch of a usual mouse wheel, positive when turned away from
    // the user. The event is sent rather than posted, so it has been handled when the helper
    // returns.
    auto wheel = [viewport](int dy) {
      QWheelEvent e(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, dy), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(viewport, &e);
    };
    wheel(120);
    QCOMPARE(refreshed, 0);
    // One notch is not enough to pull, but the second brings the sum to 240 and starts the
    // refresh.
    wheel(120);
    QTRY_COMPARE(refreshed, 1);
    // The next turn of the wheel waits for the refresh to end, so that what follows is decided by
    // the distance pulled and not by a refresh still running.
    QTRY_VERIFY(!list.isRefreshing());
    wheel(-120);  // scrolling down starts over
    // After the notch down the sum has started again, so this one stands alone at 120 and is too
    // little.
    wheel(120);
    QCOMPARE(refreshed, 1);
  }

  // A card (phone) and a row (table) of the same files: the owner's badge and name, the icon by
  // the file's ending, the dates in each form.
  void aFileShowsAsCardOrRow_data() {
    // A row puts a blank before the name, so " REPORT.XLSX " gets two in front, while the icon is
    // found despite blanks and capitals. The badge is the owner's first letter in upper case;
    // without an owner a card falls back to "Unknown Owner" and "U", a row to a dash. The row's
    // date is day first, so 05/01/2025 is 5 January.
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("name");  // "<none>": no name
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("shownOwner");
    QTest::addColumn<QString>("date");
    QTest::newRow("card without an owner") << true << "Notes.txt"
                                           << "<none>"
                                           << "assets/svg/doc.svg"
                                           << "Notes.txt"
                                           << "U"
                                           << "Unknown Owner"
                                           << "Jan 05,2025";
    QTest::newRow("row without an owner") << false << "Notes.txt"
                                          << "<none>"
                                          << "assets/svg/doc.svg"
                                          << " Notes.txt"
                                          << "-"
                                          << "-"
                                          << "05/01/2025";
    QTest::newRow("a spreadsheet in capitals") << false << " REPORT.XLSX "
                                               << "ana@example.com"
                                               << "assets/svg/excel.svg"
                                               << "  REPORT.XLSX "
                                               << "A"
                                               << "ana@example.com"
                                               << "05/01/2025";
    QTest::newRow("no name") << true << "<none>"
                             << "bo"
                             << "assets/svg/doc.svg"
                             << "-"
                             << "B"
                             << "bo"
                             << "Jan 05,2025";
  }
  void aFileShowsAsCardOrRow() {
    QFETCH(bool, phone);
    QFETCH(QString, name);
    QFETCH(QString, owner);
    QFETCH(QString, icon);
    QFETCH(QString, shownName);
    QFETCH(QString, badge);
    QFETCH(QString, shownOwner);
    QFETCH(QString, date);
    FileElement f;
    f.id = "f";
    // The marker leaves the field absent, which is not the same as an empty name or owner.
    if (name != "<none>") f.fileName = name;
    if (owner != "<none>") f.owner = owner;
    // Ten o'clock UTC falls on 5 January in every time zone from ten hours behind to thirteen
    // ahead, so the expected date holds there even if the tile converts to local time.
    f.uploadedAt = QDateTime(QDate(2025, 1, 5), QTime(10, 0), Qt::UTC);
    DataTile tile(f, DriveType::myDrive, phone, {}, {});
    QCOMPARE(tile.iconAsset(), icon);
    QCOMPARE(tile.nameText(), shownName);
    QCOMPARE(tile.badge(), badge);
    QCOMPARE(tile.ownerText(), shownOwner);
    QCOMPARE(tile.dateText(), date);
  }

  // Shared items can only be downloaded, which leaves a shared folder with no action at all. The
  // trash offers nothing but restore.
  void theActionsFollowTheView_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("folder");
    QTest::newRow("my drive") << int(DriveType::myDrive) << QStringList{"download", "share", "remove"}
                              << QStringList{"share", "remove"};
    QTest::newRow("shared") << int(DriveType::sharedWithMe) << QStringList{"download"} << QStringList{};
    QTest::newRow("trash") << int(DriveType::trash) << QStringList{"restore"} << QStringList{"restore"};
  }
  void theActionsFollowTheView() {
    QFETCH(int, type);
    QFETCH(QStringList, file);
    QFETCH(QStringList, folder);
    // The list of actions must not depend on the layout; only the way they are offered does.
    for (const bool phone : {false, true}) {
      DataTile d(fileNamed("f", "a.txt"), DriveType(type), phone, {}, {});
      FolderTile t(folderNamed("d", "D"), DriveType(type), phone, {}, {});
      QCOMPARE(d.actions(), file);
      QCOMPARE(t.actions(), folder);
      // A card shows round buttons for a file; a folder card a menu, or a button in the trash.
      QCOMPARE(d.hasMenu(), !phone);
      for (const QString& a : file) QCOMPARE(d.buttons().contains(a), phone);
      // A shared folder has no actions and therefore no menu in either layout. In the trash the
      // row has a menu with restore in it, while the card has a button instead; every other folder
      // has a menu.
      QCOMPARE(t.hasMenu(), !folder.isEmpty() && !(phone && type == int(DriveType::trash)));
      if (phone && type == int(DriveType::trash)) QVERIFY(t.buttons().contains("restore"));
    }
  }

  void aFolderOpensOverTheShellUnlessInTheTrash() {
    QVERIFY(app.signInDemo());
    const int depth = root->depth();
    FolderTile trashed(folderNamed("fo-2", "Photos"), DriveType::trash, false, {}, {});
    trashed.tap();
    // The same depth as before means that the tap opened no page.
    QCOMPARE(root->depth(), depth);
    FolderTile shared(folderNamed("fo-8", "Garden plans"), DriveType::sharedWithMe, false, {}, {});
    shared.tap();
    QCOMPARE(root->currentRoute(), QStringLiteral("/folder/fo-8"));
    auto* page = qobject_cast<FolderView*>(root->currentWidget());
    QVERIFY(page);
    // The page's controller is registered under the folder's id, so pages for different folders
    // each have their own.
    QCOMPARE(page->controller(), Deps::find<FolderController>("fo-8"));
    QCOMPARE(page->title(), QStringLiteral("Garden plans"));
    // Shared folders take no new content here, so the page has no New button.
    QVERIFY(!page->newButton());
    QTRY_COMPARE(page->list()->dataTiles().size(), 1);
    // Nothing cleared the record in this test, so the count also shows that the page fetched its
    // listing only once while opening.
    QCOMPARE(sent("/varnelbox/share/list"), 1);
    // A folder without an id opens under "default_" and the time.
    const QString tag = folderTag(Folder(), QDateTime(QDate(2025, 1, 5), QTime(9, 30)));
    QCOMPARE(tag, QStringLiteral("default_2025-01-05T09:30:00.000"));
    FolderTile nameless(Folder(), DriveType::myDrive, false, {}, {});
    nameless.tap();
    // The time in this tag is that of the tap and cannot be known here, so only the fixed start is
    // compared.
    QVERIFY(root->currentRoute().startsWith("/folder/default_"));
    auto* unnamed = qobject_cast<FolderView*>(root->currentWidget());
    QCOMPARE(unnamed->title(), QStringLiteral("Unknown Folder"));
    QCOMPARE(nameless.shownName(), QStringLiteral("Untitled Folder"));
    QVERIFY(unnamed->newButton());
  }

  // ---- the pages -----------------------------------------------------------------------------

  void theDrivePageTitleAndMenuFollowTheTab() {
    QVERIFY(app.signInDemo());
    ZurUzireView* view = openDrive();
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible());
    const QStringList titles{"Welcome To ZUR Uzire", "My Drive", "Shared with me", "Trash"};
    for (int tab = 0; tab < 4; ++tab) {
      QTest::mouseClick(view->tabs()[tab], Qt::LeftButton);
      QCOMPARE(view->controller()->selectedTab(), tab);
      QCOMPARE(view->titleLabel()->text(), titles[tab]);
      // Home shows the root listing as My Drive does, but only My Drive offers the New button.
      QCOMPARE(view->newButton()->isVisible(), tab == 1);
      // A tab opened for the first time has to fetch, so its list is waited for. This also makes
      // sure that the shared and trash listings are in before the checks after the loop.
      QTRY_VERIFY(qobject_cast<DriveListView*>(view->currentTabContent()));
    }
    QCOMPARE(folderNames(view->controller()->sharedData()), QStringList{"Garden plans"});
    QCOMPARE(view->listOf(3)->dataTiles().size(), 1);
  }

  // On My Drive a removed file is trimmed at once and the trash refetched silently; on Home it is
  // only trimmed.
  void aRemovalTrimsAndOnMyDriveRefetchesTheTrash() {
    QVERIFY(app.signInFresh("drive"));
    // With this folder the root listing never becomes empty in this test, even after both files
    // are removed.
    testing::runTaskValue(ZURUzireProvider::createFolder("Keep", ""));
    ZurUzireView* view = openDrive();
    ZurUzireController* c = view->controller();
    picker->answer = {makeFile("one.txt", "1"), makeFile("two.txt", "2")};
    view->onTabChange(1);
    QTRY_VERIFY(!c->isMyDriveLoading());
    runTask(c->uploadFile());
    QCOMPARE(fileNames(c->myDriveData()), (QStringList{"one.txt", "two.txt"}));
    // The trash is fetched and seen empty first, so the removed file can only get there through
    // the silent refetch.
    runTask(c->fetchTrashDriveData());
    QVERIFY(c->trashData().files->isEmpty());

    server->clearRequests();
    dataTile(view->listOf(1), "one.txt")->trigger(DriveAction::remove);
    runTask(openDialog<DeleteDialog>()->remove());
    // Already true when remove() has finished: the entry is taken out of the held listing. The
    // trash on the next line is polled, because its refetch is still on the way.
    QCOMPARE(fileNames(c->myDriveData()), QStringList{"two.txt"});
    QTRY_COMPARE(fileNames(c->trashData()), QStringList{"one.txt"});
    QVERIFY(!c->isTrashLoading());

    view->onTabChange(0);
    QTRY_VERIFY(!c->isMyDriveLoading());
    server->clearRequests();
    dataTile(view->listOf(0), "two.txt")->trigger(DriveAction::remove);
    runTask(openDialog<DeleteDialog>()->remove());
    QVERIFY(fileNames(c->myDriveData()).isEmpty());
    // A request that should not come cannot be waited for, so the test leaves 100 ms in which one
    // would show up.
    QTest::qWait(100);
    QCOMPARE(sent("/varnelbox/trash/list"), 0);
    // The held trash listing does not have two.txt, because on Home nothing asked for it again.
    QCOMPARE(fileNames(c->trashData()), QStringList{"one.txt"});
  }

  // A restore in the trash leaves the item until the silent refetch, and refetches the root too.
  void aRestoreInTheTrashRefetchesTrashAndRoot() {
    QVERIFY(app.signInFresh("drive"));
    const auto made = testing::runTaskValue(ZURUzireProvider::createFolder("Old", ""));
    Folder old = folderNamed(made->value("folder_id").toString(), "Old");
    // Deleted through the provider before the page opens, so the first root listing is already
    // without the folder and the trash has it.
    testing::runTaskValue(ZURUzireProvider::deleteFolder(old));
    ZurUzireView* view = openDrive();
    ZurUzireController* c = view->controller();
    view->onTabChange(3);
    QTRY_COMPARE(folderNames(c->trashData()), QStringList{"Old"});
    QVERIFY(folderNames(c->myDriveData()).isEmpty());
    server->clearRequests();
    QList<QStringList> trashSeen;
    // Attached after the first trash listing has arrived, so it records only the changes made by
    // the restore.
    c->trashData.listen(this, [&](const ZurUzireModel& m) { trashSeen << folderNames(m); });
    folderTile(view->listOf(3), "Old")->trigger(DriveAction::restore);
    QTRY_COMPARE(folderNames(c->myDriveData()), QStringList{"Old"});
    QTRY_VERIFY(folderNames(c->trashData()).isEmpty());
    // Exactly one change, straight to empty. A local trim before the refetch would have added an
    // entry of its own.
    QCOMPARE(trashSeen, QList<QStringList>{QStringList{}});  // never trimmed locally first
    QCOMPARE(sent("/varnelbox/trash/list"), 1);
    QCOMPARE(sent("/varnelbox/drive/list"), 1);
  }

  void theNewMenuCreatesAtTheTopOrInTheFolder() {
    QVERIFY(app.signInFresh("drive"));
    ZurUzireView* view = openDrive();
    ZurUzireController* c = view->controller();
    view->onTabChange(1);
    QTRY_VERIFY(!c->isMyDriveLoading());
    server->clearRequests();
    // Calls the handler of the menu entry directly; from there the way through the dialog and the
    // refetch is the same as for a user.
    view->onNewMenu(DriveAction::newFolder);
    auto* dialog = openDialog<AddFolderDialog>();
    QVERIFY(dialog);
    dialog->field()->setText("Top");
    runTask(dialog->create());
    QCOMPARE(QString::fromStdString(server->requestsTo("/varnelbox/create-folder").front().form.at("parent_id")),
             QString());
    QTRY_COMPARE(folderNames(c->myDriveData()), QStringList{"Top"});
    QCOMPARE(root->currentWidget(), view);

    // Into the folder's page: the folder's id as the parent, the page stays.
    clickFolderRow(view->listOf(1), "Top");
    auto* page = qobject_cast<FolderView*>(root->currentWidget());
    QVERIFY(page && page->newButton());
    // The page's own first listing has to be in before the record is cleared, or its request could
    // be mixed up with those of the new folder.
    QTRY_VERIFY(page->controller()->folderData().folders.has_value());
    server->clearRequests();
    page->onNewMenu(DriveAction::newFolder);
    auto* inner = openDialog<AddFolderDialog>();
    inner->field()->setText("Inner");
    runTask(inner->create());
    const QString topId = *page->controller()->folder().id;
    QCOMPARE(QString::fromStdString(server->requestsTo("/varnelbox/create-folder").front().form.at("parent_id")),
             topId);
    QTRY_COMPARE(folderNames(page->controller()->folderData()), QStringList{"Inner"});
    QCOMPARE(root->currentWidget(), page);

    // A removal inside trims the page and leaves it open; going back refetches nothing.
    folderTile(page->list(), "Inner")->trigger(DriveAction::remove);
    runTask(openDialog<DeleteDialog>()->remove());
    // Checked without waiting, since the entry is trimmed from the listing already held.
    QVERIFY(folderNames(page->controller()->folderData()).isEmpty());
    QCOMPARE(root->currentWidget(), page);
    server->clearRequests();
    QVERIFY(page->appBar()->showsBack());
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    QTRY_COMPARE(root->currentWidget(), view);
    // Leaves time for an unwanted refetch to show before the count is taken.
    QTest::qWait(50);
    QCOMPARE(sent("/varnelbox/drive/list"), 0);
    // The drive page kept its listing while the folder page lay over it, so it needs no request to
    // be shown again.
    QCOMPARE(folderNames(c->myDriveData()), QStringList{"Top"});
  }

  void thePagesFollowTheTheme() {
    QVERIFY(app.signInDemo());
    ZurUzireView* view = openDrive();
    QTRY_VERIFY(view->isVisible());
    // Opening a folder puts its page over the drive page, so one pass of the loop checks both
    // while they are alive.
    clickFolderRow(view->listOf(0), "Documents");
    auto* page = qobject_cast<FolderView*>(root->currentWidget());
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    // Switching to dark and then to light shows that pages already built take on a new theme, and
    // leaves the light one set at the end.
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      // Compares a pixel as painted, which a palette alone would not prove. The drive page is
      // covered by the folder page, so its colours are read from the palettes.
      QCOMPARE(testing::pixelOf(page, {-2, -2}), t.pageBackground.rgb());
      QCOMPARE(page->appBar()->titleLabel()->palette().color(QPalette::WindowText), t.textColor);
      QCOMPARE(view->palette().color(QPalette::Window), t.pageBackground);
      QCOMPARE(view->titleLabel()->palette().color(QPalette::WindowText), t.textColor);
    }
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDriveScreens)
#include "tst_drive_screens.moc"
