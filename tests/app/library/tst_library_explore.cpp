// The image library and the explore page against the local backend: the list and its statuses,
// downloads by content type into the Downloads folder, deletion, the viewer and its strip, the
// grid's columns, and the explore page's ways into the drive and the room design.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_startup.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/explore_gpt/controllers/explore_gpt_controller.h"
#include "app/modules/explore_gpt/views/explore_gpt_view.h"
#include "app/modules/library/controllers/library_controller.h"
#include "app/modules/library/views/library_details_view.h"
#include "app/modules/library/views/library_view.h"
#include "app/modules/library/widgets/library_picture.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "app/routes/app_pages.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/sign_in_state.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "devserver/src/server.h"
#include "fenmark/app/routes/app_pages.h"
#include "platform/engine/widget_host.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "tests/support/time_scale.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"
#include "tests/support/app_window.h"
#include "tests/support/fakes.h"
#include "tests/support/test_support.h"
#include "tests/support/theme_check.h"

using reactive::Deps;
using reactive::Navigator;
using testing::runTask;
using testing::runTaskValue;

// Signs in as the demo user, loads the image list through the LibraryController registered in
// Deps, then checks the controller's state, the widgets drawn from it, the toasts and the files
// written under a temporary home. Where a test needs an empty, failed, late or shorter list, it
// overrides the server's reply before it starts the load. Tests that compare the list call
// library() before their own fetch starts, since a new controller sends a first fetch of its own.
// Views are built inside the shared test window, so their dialogs are found as that window's
// topmost overlay. The explore tests go through the shell's inner navigator and check which routes
// it holds.
class TestLibraryExplore : public testing::AppTest {
  Q_OBJECT
  QTemporaryDir home;

  // Finds the registered controller or registers a new one, so repeated calls within a test work
  // on the same instance. A call that finds one returns at once, without an event loop pass.
  LibraryController* library() {
    if (auto* c = Deps::tryFind<LibraryController>()) return c;
    auto* c = Deps::put(new LibraryController);
    // Its first fetch starts now (onReady, due on the next pass of the event loop), before the
    // test's own: the test's reply is the one that counts.
    QCoreApplication::processEvents();
    return c;
  }
  // Lists plain files only. A folder that does not exist gives an empty list, which the tests for
  // "nothing was written" rely on, since init() removes the folder.
  QStringList downloads() const { return QDir(home.filePath("Downloads")).entryList(QDir::Files); }
  // Null while no dialog is open, so callers poll it both for a dialog to appear and for one to
  // go.
  widgets::ModalOverlay* topDialog() const { return widgets::ModalOverlay::topmost(window); }

 private slots:
  // The environment is changed before the app starts, so that paths derived from the home
  // directory lead into the temporary one. Downloads then land where downloads() looks, and the
  // user's own folders stay untouched.
  void initTestCase() {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QVERIFY(app.start());
  }
  // Runs before every test and every data row. The Downloads folder goes too, so a test can expect
  // exactly one file, or none, without subtracting what an earlier row saved.
  void init() {
    app.reset();
    QDir(home.filePath("Downloads")).removeRecursively();
  }
  void cleanup() { app.clear(); }

  // ---- library -------------------------------------------------------------------------------

  void extensionsByContentType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("extension");
    // What follows the semicolon must not take part in the lookup: "image/png; charset=binary" is
    // looked up as image/png and gives png.
    QTest::newRow("with parameters") << "image/png; charset=binary"
                                     << "png";
    // Media types are compared without regard to case.
    QTest::newRow("upper case") << "IMAGE/JPEG"
                                << "jpg";
    QTest::newRow("word") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                          << "docx";
    QTest::newRow("webp has none") << "image/webp"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
  }
  void extensionsByContentType() {
    QFETCH(QString, type);
    QFETCH(QString, extension);
    // A missing extension is folded into an empty string, so the rows with "" expect a type that
    // is not in the table or an empty type.
    QCOMPARE(LibraryRepositoryImpl::_getExtensionFromContentType(type).value_or(QString()), extension);
  }

  void saveNamesAreMadeSafe() {
    // Dashes, spaces, colons and dots of the base name each become an underscore. The only dot
    // left is the one put before the extension, here giving "..._07_123456.png".
    QCOMPARE(LibraryRepositoryImpl::saveName("varnel_2025-03-04 05:06:07.123456", "png"),
             QString("varnel_2025_03_04_05_06_07_123456.png"));
    // A run of replaced characters gives a single underscore: the six characters "../../" become
    // one and the next slash another. No separator is left that could lead the file out of the
    // download folder.
    QCOMPARE(LibraryRepositoryImpl::saveName("../../etc/passwd", "txt"), QString("_etc_passwd.txt"));
    // Letter case and existing underscores are kept, and a base name that ends in "PNG" still gets
    // its extension.
    QCOMPARE(LibraryRepositoryImpl::saveName("shot_PNG", "png"), QString("shot_PNG.png"));
  }

  void listStatuses_data() {
    QTest::addColumn<QByteArray>("body");  // empty: the backend's own reply
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");  // the reply's HTTP status
    QTest::newRow("the demo's images") << QByteArray() << int(LibraryStatus::success) << 200;
    // The list decides, not the reply's own status field: "error" with an empty array under HTTP
    // 200 is an empty library.
    QTest::newRow("an empty list") << QByteArray("{\"status\":\"error\",\"images\":[]}") << int(LibraryStatus::empty)
                                   << 200;
    QTest::newRow("no images key") << QByteArray("{\"status\":\"success\"}") << int(LibraryStatus::empty) << 200;
    // The id is a number where the model holds a string. One such entry fails the whole load
    // instead of being skipped.
    QTest::newRow("a mistyped field") << QByteArray("{\"images\":[{\"id\":7}]}") << int(LibraryStatus::error) << 200;
    // A single space, because an empty QByteArray means "no override" here. The test trims it, so
    // the server really sends an empty body.
    QTest::newRow("no reply") << QByteArray(" ") << int(LibraryStatus::error) << 200;
    // An error reply is the error state, never the empty one.
    QTest::newRow("a server error") << QByteArray("{\"success\":false,\"message\":\"Internal error\"}")
                                    << int(LibraryStatus::error) << 500;
  }
  void listStatuses() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, code);
    // Without a signed-in user the status would stay at loading, whatever the server replies.
    QVERIFY(app.signInDemo());
    if (!body.isEmpty()) {
      devserver::ReplyOverride reply;
      reply.status = code;
      reply.body = body.trimmed().toStdString();
      server->overrideReply("/library", reply);
    }
    runTask(library()->fetchLibraryImages());
    QCOMPARE(int(library()->status()), status);
    // The list must be empty in the error state as well as the empty one, so both may be told
    // apart by the status alone.
    QCOMPARE(library()->images().isEmpty(), status != int(LibraryStatus::success));
  }

  // A failed load says so in the Part's words and is not a dead end: Retry loads again.
  void aFailedLoadCanBeRetried() {
    QVERIFY(app.signInDemo());
    LibraryView view(window);
    view.resize(1280, 700);
    view.show();
    devserver::ReplyOverride failure;
    failure.status = 500;
    failure.body = R"({"success":false,"message":"Internal error"})";
    server->overrideReply("/library", failure);
    runTask(library()->fetchLibraryImages());
    // Polled rather than compared once, so the view may swap its content on a later pass of the
    // event loop.
    QTRY_COMPARE(view.currentContent(), view.errorState());
    // The failure has to be lifted before the click. Otherwise Retry would get the same 500 reply
    // and the grid would never come up.
    server->clearReplyOverrides();
    auto* failed = qobject_cast<LoadFailedView*>(view.errorState());
    QVERIFY(failed);
    QCOMPARE(failed->message(), QString("Something went wrong!"));
    QVERIFY(testing::visibleIn(failed->retryButton()));
    // The load must come from the button itself, so the test does not call the controller here.
    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(view.currentContent(), view.grid());
    QVERIFY(!library()->images().isEmpty());
  }

  void aGuestKeepsLoadingAndSeesTheSignInState() {
    LibraryView view(window);
    library()->onReady();
    // A fixed wait, since the test expects that nothing changes and there is no event to wait for.
    // A status that wrongly moved on would have time to do so.
    QTest::qWait(50);
    QCOMPARE(library()->status(), LibraryStatus::loading);
    QCOMPARE(view.currentContent(), static_cast<QWidget*>(view.signInState()));
  }

  // A WebP picture has no entry in the table of extensions: it is saved as ".file", its bytes the
  // real WebP file, which opens by its content.
  void downloadsSaveByContentType_data() {
    // Picks the picture by the end of its URL. An empty suffix picks one whose file name has no
    // dot at all.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("extension");  // empty: nothing is written
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QByteArray>("magic");
    // The hex escape stops at the P, which is not a hex digit, so the bytes are 0x89 followed by
    // "PNG", the start of a PNG file.
    QTest::newRow("png") << ".png"
                         << ".png"
                         << "File saved to " << QByteArray("\x89PNG");
    QTest::newRow("webp") << ".webp"
                          << ".file"
                          << "File saved to " << QByteArray("RIFF");
    // The expected bytes stay empty because the test returns before it opens a file.
    QTest::newRow("no content type") << ""
                                     << ""
                                     << "Unknown content type." << QByteArray();
  }
  void downloadsSaveByContentType() {
    QFETCH(QString, suffix);
    QFETCH(QString, extension);
    QFETCH(QString, toast);
    QFETCH(QByteArray, magic);
    QVERIFY(app.signInDemo());
    runTask(library()->fetchLibraryImages());
    int index = -1;
    const auto images = library()->images();
    for (int i = 0; i < images.size() && index < 0; ++i) {
      const QString name = images[i].s3Url->section(u'/', -1);
      if (suffix.isEmpty() ? !name.contains(u'.') : name.endsWith(suffix)) index = i;
    }
    QVERIFY(index >= 0);
    runTask(library()->downloadImage(index));
    // Only the start is compared, because the text of a successful save goes on after these words.
    QVERIFY(toasts.last().first.startsWith(toast));
    // The loader has to be gone on each outcome, also when nothing could be saved.
    QVERIFY(!Loader::isShowing());
    if (extension.isEmpty()) {
      QVERIFY(downloads().isEmpty());
      return;
    }
    QCOMPARE(downloads().size(), 1);
    QVERIFY(downloads().first().startsWith("varnel_"));
    QVERIFY(downloads().first().endsWith(extension));
    QFile file(QDir(home.filePath("Downloads")).filePath(downloads().first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(magic));
    // Decoded from the bytes and not by file name, as ".file" says nothing about the format. The
    // full size shows that the file was written whole enough to decode.
    QCOMPARE(QImage::fromData(bytes).size(), QSize(640, 480));
  }

  // The library's WebP pictures show wherever its pictures show: the grid's cell, the viewer's
  // picture and its thumbnail, and an answer's network picture (decoded by their content).
  void webpPicturesShowInTheGridAndTheViewer() {
    QVERIFY(app.signInDemo());
    runTask(library()->fetchLibraryImages());
    LibraryView view(window);
    view.resize(1280, 700);
    view.show();
    QTRY_COMPARE(view.currentContent(), view.grid());
    int index = -1;
    const auto images = library()->images();
    for (int i = 0; i < images.size() && index < 0; ++i)
      if (images[i].s3Url->endsWith(".webp")) index = i;
    QVERIFY(index >= 0);
    const QString url = *images[index].s3Url;
    LibraryPicture* cell = nullptr;
    // pictures() holds the cells built for the part in view, so the WebP picture must lie within
    // that part at this window size to be found.
    for (LibraryPicture* p : view.pictures())
      if (p->url() == url) cell = p;
    QVERIFY(cell);
    // Waits for either outcome, so a picture that cannot be decoded ends the wait at once and the
    // next check reports it instead of a timeout.
    QTRY_VERIFY(cell->isLoaded() || cell->failed());
    QVERIFY(!cell->failed());
    QCOMPARE(cell->pictureSize(), QSize(640, 480));

    view.openViewer(index);
    LibraryDetailsView* viewer = nullptr;
    // The assignment sits inside the polled condition: each try looks for the dialog again, and
    // the && keeps findChild from being called on a null one. The pointer is set once the wait
    // succeeds.
    QTRY_VERIFY(topDialog() && (viewer = topDialog()->findChild<LibraryDetailsView*>()));
    QCOMPARE(viewer->image()->url(), url);
    QTRY_VERIFY(viewer->image()->isLoaded());
    QCOMPARE(viewer->image()->pictureSize(), QSize(640, 480));
    QTRY_VERIFY(viewer->thumbnails().at(index)->isLoaded());
    QCOMPARE(viewer->thumbnails().at(index)->pictureSize(), QSize(640, 480));

    QImage answerPicture;
    bool done = false;
    // The result comes through a callback, so `done` tells when the image may be read. The
    // requested box has the picture's own 4:3 shape, so 640 by 480 fits it exactly as 320 by 240.
    NetworkImageCache::instance().load(QUrl(url), QSize(320, 240), this, [&](const QImage& image) {
      answerPicture = image;
      done = true;
    });
    QTRY_VERIFY(done);
    QCOMPARE(answerPicture.size(), QSize(320, 240));
  }

  void aFailedDownloadSaysSo() {
    QVERIFY(app.signInDemo());
    runTask(library()->fetchLibraryImages());
    // The address is changed in the controller's list, from which downloadImage takes it by index.
    // Port 1 on the local host refuses the connection, so the failure needs no outside network.
    library()->images.mutate([](auto& list) { list[0].s3Url = QString::fromStdString("http://127.0.0.1:1/none.png"); });
    runTask(library()->downloadImage(0));
    QCOMPARE(toasts.last(), qMakePair(QString("Download failed."), 2));
    QVERIFY(downloads().isEmpty());
  }

  void deleteAsksAndRemovesFromGridAndServer() {
    QVERIFY(app.signInDemo());
    library();  // its first fetch out before the test's: the test's, started last, sets the list
    LibraryView view(window);
    view.resize(1280, 700);
    view.show();
    runTask(library()->fetchLibraryImages());
    const int before = view.pictures().size();
    // At least two, so a picture is left in the grid after the deletion and the count of cells
    // still has a meaning.
    QVERIFY(before > 1);
    // Copied out before the click, because index 0 belongs to another image once the first is
    // removed.
    const QString id = *library()->images().at(0).id;
    // The button only asks. The image goes after the dialog's confirm button has been pressed.
    QTest::mouseClick(view.deleteButton(0), Qt::LeftButton);
    widgets::ModalOverlay* dialog = nullptr;
    QTRY_VERIFY((dialog = topDialog()));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("dialogConfirm"), Qt::LeftButton);
    QTRY_COMPARE(view.pictures().size(), before - 1);
    QCOMPARE(toasts.last(), qMakePair(QString("Image has been deleted successfully!"), 1));
    // The count alone would also pass if the wrong image had gone, so the id is looked for as
    // well.
    for (const auto& image : library()->images()) QVERIFY(*image.id != id);
  }

  // Thousands of images: only the cells in view (and a margin) exist, wherever the grid stands,
  // and each one still acts on its own image.
  void aLargeLibraryBuildsOnlyTheCellsInView() {
    QVERIFY(app.signInDemo());
    library();  // its first fetch out before the test's: the test's, started last, sets the list
    LibraryView view(window);
    view.resize(1280, 700);
    view.show();
    runTask(library()->fetchLibraryImages());
    QList<library::ImageModel> many;
    for (int i = 0; i < 3000; ++i) {
      library::ImageModel m;
      m.id = QString::number(i);
      m.s3Url = QStringLiteral("about:blank");  // no fetch: the cells are what is counted
      many.append(m);
    }
    // Set directly on the observable list, without the server, so a reply that came in after this
    // would replace the 3000 entries.
    library()->images.set(many);
    QTRY_COMPARE(view.currentContent(), view.grid());
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    // A loose lower bound: in four columns 3000 images take 750 rows, so 15000 pixels would be
    // just 20 for each row.
    QVERIFY(bar->maximum() > 100 * 150);  // the whole grid's height is there to scroll
    QVERIFY(view.pictures().size() < 100);
    // The argument is an index into the image list, not a position among the built cells. It gives
    // null for an image that has no cell at the moment.
    QVERIFY(view.deleteButton(0));
    QVERIFY(!view.deleteButton(2999));
    // The checks below follow without a wait, so the view has to exchange its cells while the
    // scroll bar's change is being handled.
    bar->setValue(bar->maximum());
    QVERIFY(view.pictures().size() < 100);
    QVERIFY(!view.deleteButton(0));
    QVERIFY(view.deleteButton(2999));
    QVERIFY(view.deleteButton(2999)->isVisible());
    // The list shrinks while the grid is scrolled to its end. The cells for the old range must go,
    // and the two images left must get theirs although the old scroll position no longer exists.
    library()->images.set(many.mid(0, 2));
    QTRY_COMPARE(view.pictures().size(), 2);
  }

  void theViewerFollowsTheCurrentImage() {
    QVERIFY(app.signInDemo());
    runTask(library()->fetchLibraryImages());
    LibraryView view(window);
    view.show();
    view.openViewer(2);
    LibraryDetailsView* viewer = nullptr;
    QTRY_VERIFY(topDialog() && (viewer = topDialog()->findChild<LibraryDetailsView*>()));
    QCOMPARE(library()->currentIndex(), 2);
    QCOMPARE(viewer->prompt()->text(), *library()->images().at(2).prompt);
    // Exactly one thumbnail is bright, the one at the current index.
    for (int i = 0; i < viewer->thumbnails().size(); ++i) QCOMPARE(viewer->thumbnails()[i]->isDimmed(), i != 2);
    // The index, picture and dimming are compared right after the click, so they have to change
    // within it.
    QTest::mouseClick(viewer->thumbnails()[0], Qt::LeftButton);
    QCOMPARE(library()->currentIndex(), 0);
    QCOMPARE(viewer->image()->url(), *library()->images().at(0).s3Url);
    QVERIFY(!viewer->thumbnails()[0]->isDimmed());
    // Left and Right step through the pictures and stop at either end.
    QTRY_VERIFY(viewer->hasFocus() || viewer->isAncestorOf(QApplication::focusWidget()));
    // Already at the first picture: Left leaves the index at 0 and does not wrap round to the
    // last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(library()->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(library()->currentIndex(), 1);
    QCOMPARE(viewer->image()->url(), *library()->images().at(1).s3Url);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(library()->currentIndex(), 0);

    // The list gets shorter than the current index: the index stays inside it.
    library()->onIndexChanged(viewer->thumbnails().size() - 1);
    // The current index is now the last of the long list. The next reply holds one image, so that
    // index would point past the end unless the controller pulls it back to 0.
    devserver::ReplyOverride one;
    one.body =
        "{\"status\":\"success\",\"images\":[{\"id\":\"1\",\"prompt\":\"only\",\"s3_url\":\"http://127.0.0.1:1/"
        "a.png\"}]}";
    server->overrideReply("/library", one);
    runTask(library()->fetchLibraryImages());
    QCOMPARE(library()->currentIndex(), 0);
    // The viewer stays open through the reload and must rebuild its thumbnails and prompt from the
    // new list.
    QCOMPARE(viewer->thumbnails().size(), 1);
    QVERIFY(!viewer->thumbnails()[0]->isDimmed());
    QCOMPARE(viewer->prompt()->text(), QString("only"));
  }

  // Two fetches in flight: the earlier one, answered last, does not bring back its older list.
  void aLateReplyOfAnEarlierFetchIsDropped() {
    QVERIFY(app.signInDemo());
    runTask(library()->fetchLibraryImages());
    const qsizetype current = library()->images().size();
    // The late reply carries one image, so the two lists can be told apart by their size only if
    // the real one has more.
    QVERIFY(current > 1);
    devserver::ReplyOverride stale;
    // Serves one request only: the first fetch gets the old list, the second one the backend's
    // own.
    stale.times = 1;
    stale.delayMs = 800;
    stale.body =
        "{\"status\":\"success\",\"images\":[{\"id\":\"1\",\"prompt\":\"old\",\"s3_url\":\"http://127.0.0.1:1/"
        "a.png\"}]}";
    server->overrideReply("/library", stale);
    const std::size_t before = sent("/library");
    reactive::spawn(library()->fetchLibraryImages(), "test.earlierFetch");
    // The second fetch may start only after the server has counted the first. Otherwise it might
    // take the delayed reply itself and the order under test would be lost.
    QTRY_COMPARE(sent("/library"), before + 1);
    runTask(library()->fetchLibraryImages());
    QCOMPARE(library()->images().size(), current);
    // Outlasts the 800 ms delay, so the old reply has arrived before the list is compared for the
    // last time.
    QTest::qWait(testing::scaledMs(1200));
    QCOMPARE(library()->images().size(), current);
    QCOMPARE(int(library()->status()), int(LibraryStatus::success));
  }

  void aThemeSwitchRecoloursTheLibraryTheViewerAndExplore_data() {
    QTest::addColumn<QString>("screen");
    for (const char* screen : {"library", "viewer", "explore"}) QTest::newRow(screen) << QString(screen);
  }
  void aThemeSwitchRecoloursTheLibraryTheViewerAndExplore() {
    QFETCH(QString, screen);
    QVERIFY(app.signInDemo());
    if (screen == "explore") {
      ExploreGptView view(window);
      view.resize(1000, 700);
      view.show();
      QLabel* title = view.findChild<QLabel*>();
      // The view is built before either theme is applied and both are applied in turn, so it has
      // to recolour itself at least once, whichever theme it started with.
      for (const bool dark : {true, false}) {
        const AppTheme& t = testing::applyTheme(dark);
        QCOMPARE(testing::pixelOf(&view, {-2, -2}), t.pageBackground.rgb());
        QCOMPARE(testing::pixelOf(view.driveCard(), {view.driveCard()->width() / 2, 6}), t.coverCard.rgb());
        QCOMPARE(title->palette().color(QPalette::WindowText), t.textColor);
      }
      return;
    }
    runTask(library()->fetchLibraryImages());
    LibraryView view(window);
    view.resize(1000, 700);
    view.show();
    QTRY_COMPARE(view.currentContent(), view.grid());
    if (screen == "library") {
      // The empty state is not the current content here, yet its label must take the new colour,
      // or it would show the old look when it comes up later.
      QLabel* emptyLine = view.emptyState()->findChild<QLabel*>();
      for (const bool dark : {true, false}) {
        const AppTheme& t = testing::applyTheme(dark);
        QCOMPARE(testing::pixelOf(&view, {-2, -2}), t.pageBackground.rgb());
        QCOMPARE(view.downloadButton(0)->iconColor(), std::optional<QColor>(t.textColor));
        QCOMPARE(emptyLine->palette().color(QPalette::WindowText), t.mutedIcon);
      }
      return;
    }
    // The viewer is dark in both looks, with its own entries.
    view.openViewer(0);
    LibraryDetailsView* viewer = nullptr;
    QTRY_VERIFY(topDialog() && (viewer = topDialog()->findChild<LibraryDetailsView*>()));
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      QCOMPARE(testing::pixelOf(topDialog(), {2, topDialog()->height() / 2}), t.viewerBackground.rgb());
      QCOMPARE(viewer->prompt()->palette().color(QPalette::WindowText), t.viewerForeground);
      QCOMPARE(viewer->closeButton()->iconColor(), std::optional<QColor>(t.viewerForeground));
    }
  }

  void gridColumnsFollowTheWidth_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    // One width for each number of columns. The exact widths at which the number changes are not
    // pinned down by these rows.
    QTest::newRow("1300") << 1300.0 << 4;
    QTest::newRow("900") << 900.0 << 3;
    QTest::newRow("400") << 400.0 << 2;
  }
  void gridColumnsFollowTheWidth() {
    QFETCH(double, width);
    QFETCH(int, columns);
    QCOMPARE(LibraryView::columnsForWidth(width), columns);
  }

  void libraryOpensFromTheDrawerWithItsController() {
    QVERIFY(app.signInDemo());
    // Builds the shell first: its controller and the inner navigator looked up below exist only
    // with it.
    root->offAllNamed(AppRoutes::responsiveNavBar);
    Deps::find<ResponsiveNavBarController>()->changePageForDesktop(6, AppRoutes::library);
    Navigator* content = Navigator::byId(ResponsiveNavBarController::kNavigatorId);
    auto* view = qobject_cast<LibraryView*>(content->currentWidget());
    QVERIFY(view);
    // The test never calls library(), so the controller must have been registered by opening the
    // route. The grid below then fills from the controller's own first fetch.
    QVERIFY(Deps::isRegistered<LibraryController>());
    QTRY_COMPARE(view->currentContent(), view->grid());
  }

  // ---- explore -------------------------------------------------------------------------------

  void driveDialogMargins_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("margin");
    QTest::newRow("1000 by 700") << QSize(1000, 700) << 350;
    // Same width as the row above, lower height: the height takes part in the choice, and -1
    // stands for the phone layout, which has no margin of this kind.
    QTest::newRow("1000 by 500 is a phone") << QSize(1000, 500) << -1;
  }
  void driveDialogMargins() {
    QFETCH(QSize, window);
    QFETCH(int, margin);
    QCOMPARE(ExploreGptView::driveDialogMargin(window), margin);
  }

  void driveEntriesReplaceTheExplorePage() {
    QVERIFY(app.signInDemo());
    root->offAllNamed(AppRoutes::responsiveNavBar);
    auto* shell = Deps::find<ResponsiveNavBarController>();
    shell->changePageForDesktop(5, AppRoutes::exploreGpt);
    Navigator* content = Navigator::byId(ResponsiveNavBarController::kNavigatorId);
    auto* explore = qobject_cast<ExploreGptView*>(content->currentWidget());
    QVERIFY(explore);
    QVERIFY(Deps::isRegistered<ExploreGptController>());
    // Registered before the drive page opens, to show below that the page takes over this
    // controller, with its selected tab, and does not put a new one in its place.
    auto* drive = Deps::put(new ZurUzireController);
    const int depth = content->depth();
    widgets::ModalOverlay* dialog = explore->openDriveDialog();
    QVERIFY(dialog);
    explore->onIconTap(DriveType::trash);
    QTRY_VERIFY(!topDialog());
    QCOMPARE(Deps::find<ZurUzireController>(), drive);
    QCOMPARE(drive->selectedTab(), int(DriveType::trash));
    QCOMPARE(content->currentRoute(), AppRoutes::zurUzire);
    // An equal depth shows that the drive took the explore page's place. Had it been pushed on
    // top, the depth would be one more.
    QCOMPARE(content->depth(), depth);
    // The change happens inside the shell, so the root navigator still stands on the same route.
    QCOMPARE(root->currentRoute(), AppRoutes::responsiveNavBar);
  }

  void fenmarkOpensAboveTheExplorePage() {
    QVERIFY(app.signInDemo());
    root->offAllNamed(AppRoutes::responsiveNavBar);
    Deps::find<ResponsiveNavBarController>()->changePageForDesktop(5, AppRoutes::exploreGpt);
    Navigator* content = Navigator::byId(ResponsiveNavBarController::kNavigatorId);
    auto* explore = qobject_cast<ExploreGptView*>(content->currentWidget());
    QVERIFY(explore);
    QTest::mouseClick(explore->fenmarkCard(), Qt::LeftButton);
    QCOMPARE(content->currentRoute(), QString("/fenmark"));
    // Unlike the drive, this page is pushed, so going back finds the explore page beneath it.
    QVERIFY(content->back());
    QCOMPARE(content->currentRoute(), AppRoutes::exploreGpt);
  }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated .moc has to be included after it.
QTEST_MAIN(TestLibraryExplore)
#include "tst_library_explore.moc"
