// The Images tab and the full-screen viewer, offscreen: the grid's cells per layout, the viewer's
// shared index (also when the list changes under it), site icons, zoom limits, pictures from data
// URIs and from the network, and the links they open.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/modules/chat/widgets/images/full_screen_image_view.h"
#include "app/modules/chat/widgets/images/image_view.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/modules/chat/widgets/tabs/chat_tab_bar.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/utils/app_texts_styles.h"
#include "devserver/src/server.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/deps.h"
#include "platform/widgets/zoomable_image.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"

using reactive::Deps;
using testing::visibleIn;

namespace {
QByteArray png(QSize size, QColor color) { return testing::pngBytes(size, color); }

// Builds a real, decodable PNG, so tests that use it get their pictures without a network request.
// The default 40 by 30 is deliberately unlike a square cell: a cell that took its shape from the
// picture would fail the width-equals-height check.
QString dataUri(QSize size = {40, 30}) {
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(size, Qt::red).toBase64());
}

// Makes one picture whose visible texts count from 1 while i counts from 0: image(2, ...) has
// position 3, source "Site 3" and title "Picture 3". An empty link is replaced by the default
// address, so this helper cannot produce a picture without a link.
ImageModel image(int i, QString thumbnail, QString favicon = QString(), QString link = QString()) {
  ImageModel m;
  m.position = i + 1;
  m.thumbnail = std::move(thumbnail);
  m.source = QStringLiteral("Site %1").arg(i + 1);
  m.title = QStringLiteral("Picture %1").arg(i + 1);
  m.favicon = std::move(favicon);
  m.link = link.isEmpty() ? QStringLiteral("https://photos.example.com/%1").arg(i + 1) : link;
  return m;
}

// All n pictures look the same and have no site icon. The tests tell them apart by the "Site n"
// text, which is how sourceText() shows which index the viewer is on.
QList<ImageModel> images(int n) {
  QList<ImageModel> out;
  for (int i = 0; i < n; ++i) out << image(i, dataUri());
  return out;
}

// Wraps the pictures in a finished-looking turn with fresh content and header keys. The list ends
// up in the optional imageList of the options, and later tests change it through the returned
// shared pointer.
MessageModelPtr turnWithImages(QList<ImageModel> list) {
  MessageModelOptions named;
  named.sourceHtml = QString("<div class=\"x\"></div>");
  named.imageList = std::move(list);
  return std::make_shared<MessageModel>(QString("chat_1"), MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                        0, MessageModel::kNoFeedback, QString("<p>The answer.</p>"),
                                        QString("pictures"), UserType::user, named);
}

// Counts rows and columns from cell positions. Five cells laid out four to a row have y values a,
// a, a, a, b, which gives 2 rows, and four different x values, which gives 4 columns.
int distinct(const QList<int>& values) { return int(QSet<int>(values.begin(), values.end()).size()); }

// Searches every widget of the application, because a click or openViewer() does not hand the
// viewer back to the test. Only a visible one counts, so a closed viewer still waiting for
// deletion is passed over. Returns nullptr when none is open, so callers check the result before
// using it.
FullScreenImageView* openedViewer() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* v = qobject_cast<FullScreenImageView*>(w); v && v->isVisible()) return v;
  return nullptr;
}
}  // namespace

// Each test, and each data row, begins with a reset backend, a fresh ChatBinding and an empty list
// of opened links. Widgets are then built on the stack or opened by clicks, and cleanup() destroys
// whatever top-level widgets are left before the chat is dropped from the backend.
class TestAnswerImages : public testing::BackendTest {
  Q_OBJECT
  QList<QUrl> opened;

 private slots:
  void initTestCase() {
    QVERIFY(backend.start(testing::Backend::Look::app));
    // Clicked links land in the opened list instead of starting a browser, and returning true
    // reports the launch as done. The lambda captures this, so cleanupTestCase() takes it out
    // again before the test object goes away.
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& url) {
      opened << url;
      return true;
    });
  }
  void init() {
    backend.reset(testing::Backend::Client::none);
    // Must follow the reset and precede the widgets: the tests fetch their controller with
    // Deps::find under the tag "default", the same tag they give to the widgets.
    ChatBinding({});
    opened.clear();
  }
  void cleanup() {
    // deleteLater() only queues the deletion, and the next line carries it out at once. Viewers
    // and pages opened by a click would otherwise live on into the next test, where openedViewer()
    // could find them, and would outlast the chat state cleared below.
    for (QWidget* w : QApplication::topLevelWidgets()) w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    backend.clear(testing::Backend::Drop::chat);
  }
  void cleanupTestCase() {
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    server->stop();
  }

  // Five pictures fill two columns on phone as 2 + 2 + 1, so 3 rows, and four columns on desktop
  // as 4 + 1, so 2 rows. A single picture takes one cell and does not stretch the count of
  // columns.
  void gridHasOneSquareCellPerPicture_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<ViewEnum>("view");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("one, desktop") << 1 << ViewEnum::desktop << 1 << 1;
    QTest::newRow("five, phone") << 5 << ViewEnum::phone << 3 << 2;
    QTest::newRow("five, desktop") << 5 << ViewEnum::desktop << 2 << 4;
  }
  void gridHasOneSquareCellPerPicture() {
    QFETCH(int, count);
    QFETCH(ViewEnum, view);
    QFETCH(int, rows);
    QFETCH(int, columns);
    ImageView v(turnWithImages(images(count)), view, "default");
    // The width drives the layout, so the widget gets a typical one for its view, and positions
    // are read only after the window is exposed and laid out.
    v.resize(view == ViewEnum::phone ? 400 : 1000, 900);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QCOMPARE(v.cells().size(), count);
    QList<int> xs, ys;
    for (const auto& c : v.cells()) {
      xs << c.box->x();
      ys << c.box->y();
      QCOMPARE(c.box->width(), c.box->height());
    }
    QCOMPARE(distinct(ys), rows);
    QCOMPARE(distinct(xs), columns);
    // The left margin is 30 pixels in both layouts, whatever the number of pictures.
    QCOMPARE(v.cells().first().box->x(), 30);
    // The grid's height follows from its width. If the two drifted apart, the last row would be
    // cut off or leave a gap below it.
    QCOMPARE(v.grid()->height(), v.grid()->heightForWidth(v.grid()->width()));
    // Compares two truth values, so it checks both directions: a top bar on phone and none on
    // desktop.
    QCOMPARE(v.topBar() != nullptr, view == ViewEnum::phone);
  }

  void aThemeSwitchRecoloursTheGridAndTheViewer_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<ViewEnum>("view");
    QTest::newRow("light to dark, phone") << true << ViewEnum::phone;
    QTest::newRow("dark to light, desktop") << false << ViewEnum::desktop;
  }
  // The widgets are built under the opposite theme and only then is the theme switched, so the
  // expected colours can come only from reacting to the change. With dark set to true, the grid
  // and viewer start light and must end with the dark colours.
  void aThemeSwitchRecoloursTheGridAndTheViewer() {
    QFETCH(bool, dark);
    QFETCH(ViewEnum, view);
    themeService()->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    ImageView v(turnWithImages(images(2)), view, "default");
    FullScreenImageView viewer(images(2), "default", 0, view);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const AnswerWidgetColors& c = dark ? AnswerWidgetColors::dark() : AnswerWidgetColors::light();
    for (const auto& cell : v.cells()) QCOMPARE(cell.source->color(), c.text);
    // The card colour is looked up with its alpha part, since the plain name() would leave the
    // transparency out and not match the style sheet.
    QVERIFY(v.styleSheet().contains(c.imageCard.name(QColor::HexArgb)));
    if (view == ViewEnum::phone)
      QVERIFY(v.styleSheet().contains((dark ? AppThemes::darkTheme() : AppThemes::lightTheme()).pageBackground.name()));
    QVERIFY(viewer.styleSheet().contains(c.viewerBackground.name()));
    QVERIFY(viewer.styleSheet().contains(c.viewerText.name()));
    // Back to light for the tests that follow: answerColorsName() compares with the light
    // selection colour.
    themeService()->setThemeMode(AppThemeMode::light);
  }

  // Follows one index through its two holders. A click in the grid or on a thumbnail sets the
  // controller's selectedImageIndex, and the viewer's picture, source text and highlighted
  // thumbnail must agree with it.
  void viewerSharesTheThreadsIndex() {
    auto* c = Deps::find<ChatController>("default");
    ImageView v(turnWithImages(images(4)), ViewEnum::desktop, "default");
    v.resize(1000, 700);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QTest::mouseClick(v.cells()[2].picture, Qt::LeftButton);
    FullScreenImageView* viewer = openedViewer();
    QVERIFY(viewer);
    QCOMPARE(c->selectedImageIndex(), 2);
    QCOMPARE(viewer->shownIndex(), 2);
    // A thumbnail shows that it is selected by carrying the selection colour in its style sheet,
    // so the unselected one is checked for the absence of that colour.
    QVERIFY(viewer->thumbnail(2)->styleSheet().contains(answerColorsName()));
    QVERIFY(!viewer->thumbnail(0)->styleSheet().contains(answerColorsName()));
    QCOMPARE(viewer->sourceText(), QString("Site 3"));

    QTest::mouseClick(viewer->thumbnail(0), Qt::LeftButton);
    QCOMPARE(c->selectedImageIndex(), 0);
    QCOMPARE(viewer->sourceText(), QString("Site 1"));
    QVERIFY(viewer->thumbnail(0)->styleSheet().contains(answerColorsName()));
    // The pointer turns null when the viewer is destroyed. Closing does not have to delete it
    // within the click, hence the retrying check two lines below.
    QPointer<FullScreenImageView> gone(viewer);
    QTest::mouseClick(viewer->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!gone);
    QCOMPARE(c->selectedImageIndex(), 0);  // closing keeps the last pick
  }

  // Left and Right step through the pictures from wherever the keyboard is in the viewer, and
  // stop at the first and the last.
  void theArrowKeysStepThroughThePictures_data() {
    QTest::addColumn<ViewEnum>("view");
    QTest::newRow("phone") << ViewEnum::phone;
    QTest::newRow("desktop") << ViewEnum::desktop;
  }
  void theArrowKeysStepThroughThePictures() {
    QFETCH(ViewEnum, view);
    ImageView v(turnWithImages(images(3)), view, "default");
    v.resize(1000, 700);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.openViewer(1);
    FullScreenImageView* viewer = openedViewer();
    QVERIFY(viewer);
    // Key presses need a focused widget. The window is made active first, and the next line waits
    // until the focus has arrived in the viewer or one of its children.
    QApplication::setActiveWindow(viewer->window());
    QTRY_VERIFY(viewer->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == viewer);
    // Kept for the whole sequence, so the same widget receives every press even if a step changes
    // which thumbnail is selected.
    QWidget* keys = QApplication::focusWidget();
    QTest::keyClick(keys, Qt::Key_Right);
    QCOMPARE(viewer->shownIndex(), 2);
    QCOMPARE(viewer->sourceText(), QString("Site 3"));
    // Index 2 is the last of three, so this press has no effect: stepping does not wrap round to
    // the first picture.
    QTest::keyClick(keys, Qt::Key_Right);
    QCOMPARE(viewer->shownIndex(), 2);
    QTest::keyClick(keys, Qt::Key_Left);
    QTest::keyClick(keys, Qt::Key_Left);
    QCOMPARE(viewer->shownIndex(), 0);
    QVERIFY(viewer->isThumbnailSelected(0));
    // From a thumbnail that has the keyboard as well.
    viewer->thumbnail(1)->setFocus();
    // Focus alone does not pick a thumbnail. The viewer is still on index 0, so Right leads to 1;
    // had focusing thumbnail 1 selected it, the result would be 2.
    QTest::keyClick(viewer->thumbnail(1), Qt::Key_Right);
    QCOMPARE(viewer->shownIndex(), 1);
    QTest::keyClick(viewer->thumbnail(1), Qt::Key_Left);
    QCOMPARE(viewer->shownIndex(), 0);
    QPointer<FullScreenImageView> gone(viewer);
    QTest::mouseClick(viewer->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!gone);
  }

  // The shared index may be out of range for this viewer's list, and the shown index is pulled
  // back to the nearest valid one. With three pictures 7 becomes 2, with one picture both a too
  // large value and -4 become 0, and with none it is -1.
  void viewerIndexStaysInsideTheList() {
    auto* c = Deps::find<ChatController>("default");
    FullScreenImageView viewer(images(3), "default", 1, ViewEnum::desktop);
    viewer.resize(1000, 700);
    viewer.show();
    c->selectedImageIndex.set(7);  // another turn's viewer had more pictures
    QCOMPARE(viewer.shownIndex(), 2);
    QCOMPARE(viewer.sourceText(), QString("Site 3"));
    // Shrinking the list has to correct the shown index too, without a new value arriving from the
    // controller.
    viewer.setImageList(images(1));
    QCOMPARE(viewer.shownIndex(), 0);
    c->selectedImageIndex.set(-4);
    QCOMPARE(viewer.shownIndex(), 0);
    // With an empty list there is no valid index, so -1 stands for no picture, and the source text
    // and link must go away rather than keep those of the last one.
    viewer.setImageList({});
    QCOMPARE(viewer.shownIndex(), -1);
    QCOMPARE(viewer.sourceText(), QString());
    viewer.select(0);  // nothing to pick: no effect, no crash
    QVERIFY(!visibleIn(viewer.sourceLink()));
  }

  void viewerFollowsImagesAddedToTheTurn() {
    auto* c = Deps::find<ChatController>("default");
    auto turn = turnWithImages(images(2));
    // The turn becomes part of the controller's thread before the widgets are built, as it would
    // be in a running chat.
    c->messages.mutate([&](QList<MessageModelPtr>& l) { l.append(turn); });
    ImageView v(turn, ViewEnum::desktop, "default");
    v.resize(1000, 600);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.openViewer(1);
    FullScreenImageView* viewer = openedViewer();
    QVERIFY(viewer);
    // Appending to the turn's own list notifies nobody. The turnChanged signal on the next line is
    // what tells the open viewer to take the longer list.
    turn->imageList->append(image(2, dataUri()));
    emit c->turnChanged(turn, ChatController::imagesChanged);
    QCOMPARE(viewer->imageList().size(), 3);
    QVERIFY(viewer->thumbnail(2));
    // The user was looking at the second picture, and new ones at the end must not move the
    // selection.
    QCOMPARE(viewer->shownIndex(), 1);
  }

  // The two places treat a missing site icon differently: the grid puts its fallback icon in the
  // row, the viewer leaves the icon out. The second picture has an icon address, which shows that
  // the viewer brings the icon back when the selection moves.
  void emptyFaviconShowsLinkIconInGridAndNothingInViewer() {
    QList<ImageModel> list{image(0, dataUri(), QString()), image(1, dataUri(), QStringLiteral("https://x.test/i.ico"))};
    ImageView v(turnWithImages(list), ViewEnum::desktop, "default");
    v.show();
    QVERIFY(v.cells()[0].icon->showsFallback());
    QCOMPARE(v.cells()[0].source->text(), QString("Site 1"));
    FullScreenImageView viewer(list, "default", 0, ViewEnum::desktop);
    QVERIFY(!viewer.showsSiteIcon());
    QCOMPARE(viewer.sourceText(), QString("Site 1"));
    viewer.select(1);
    QVERIFY(viewer.showsSiteIcon());
  }

  void largePictureZoomsOnlyOffPhone() {
    // The phone viewer has a fixed picture in place of the zoomable one, so zoomable() returns
    // null there and must be checked before use.
    FullScreenImageView phone(images(1), "default", 0, ViewEnum::phone);
    QVERIFY(!phone.zoomable());
    QVERIFY(phone.fixedPicture());

    FullScreenImageView desk(images(1), "default", 0, ViewEnum::desktop);
    desk.resize(1000, 700);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    widgets::ZoomableImage* z = desk.zoomable();
    QVERIFY(z);
    // The scales depend on the picture's size, so nothing is measured before it has been decoded.
    QTRY_VERIFY(!z->image().isNull());
    // Three parents up from the thumbnails sits the side panel with its fixed width of 300. Adding
    // or removing a container in between breaks this line though the layout may look the same.
    QCOMPARE(desk.thumbnails()->parentWidget()->parentWidget()->parentWidget()->width(), 300);
    QVERIFY(qFuzzyCompare(z->scale(), z->fitScale()));
    // Thirty steps of 1.5 multiply to far more than 100000, so the scale surely meets its upper
    // limit of twice the cover scale. The halving steps below do the same for the lower limit, 0.8
    // of the fit scale.
    for (int i = 0; i < 30; ++i) z->zoomBy(1.5, QPointF(z->rect().center()));
    QVERIFY(qFuzzyCompare(z->scale(), 2 * z->coverScale()));
    for (int i = 0; i < 30; ++i) z->zoomBy(0.5, QPointF(z->rect().center()));
    QVERIFY(qFuzzyCompare(z->scale(), 0.8 * z->fitScale()));
  }

  // The last column counts the requests that must reach the local server. Data URIs and the file
  // address must settle without one, while a 404 still costs its one request before the widget
  // fails.
  void picturesLoadFromDataOrNetwork_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<ChatImageWidget::State>("state");
    QTest::addColumn<int>("requests");
    QTest::newRow("data uri") << dataUri() << ChatImageWidget::State::loaded << 0;
    QTest::newRow("broken data uri") << QString("data:image/png;base64,AAAA") << ChatImageWidget::State::failed << 0;
    // The raw PNG bytes travel inside the query of the address, so they are percent-encoded; bytes
    // such as & or # would otherwise end the value early.
    const QString body = QString::fromLatin1(png({20, 20}, Qt::blue).toPercentEncoding());
    QTest::newRow("network") << QString::fromStdString(server->baseUrl()) +
                                    "test/reply?status=200&type=image/png&body=" + body
                             << ChatImageWidget::State::loaded << 1;
    QTest::newRow("not found") << QString::fromStdString(server->baseUrl()) +
                                      "test/reply?status=404&type=text/plain&body=x"
                               << ChatImageWidget::State::failed << 1;
    QTest::newRow("file address") << QString("file:///etc/hostname") << ChatImageWidget::State::failed << 0;
  }
  void picturesLoadFromDataOrNetwork() {
    QFETCH(QString, address);
    QFETCH(ChatImageWidget::State, state);
    QFETCH(int, requests);
    ChatImageWidget w(address);
    w.resize(80, 60);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.state(), state);
    // Checked after the state has settled, so a second attempt made on the way to that state would
    // show up here.
    QCOMPARE(int(server->requestsTo("/test/reply").size()), requests);
  }

  // The first picture's link has a scheme that is not http or https. It is clicked before the good
  // one, so the list must hold exactly the second address, and clicking the same link in the
  // viewer must leave the count at 1.
  void linksOpenOnlyOverHttp() {
    QList<ImageModel> list{image(0, dataUri(), {}, "javascript:alert(1)"),
                           image(1, dataUri(), {}, "https://ok.test/p")};
    ImageView v(turnWithImages(list), ViewEnum::desktop, "default");
    v.resize(1000, 600);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QTest::mouseClick(v.cells()[0].sourceRow, Qt::LeftButton);
    QTest::mouseClick(v.cells()[1].sourceRow, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl("https://ok.test/p")});
    FullScreenImageView viewer(list, "default", 0, ViewEnum::desktop);
    viewer.show();
    QTest::mouseClick(viewer.sourceLink(), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
  }

  void phoneImagesChipOpensThePage() {
    QWidget window;
    window.resize(400, 700);
    // The window owns the bar, and the page the chip opens also becomes a descendant of the
    // window, which is where findChildren looks for it.
    auto* bar = new ChatTabBar(turnWithImages(images(3)), {}, ViewEnum::phone, "default", &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(bar->chip(SelectedMessageTab::images), Qt::LeftButton);
    const auto pages = window.findChildren<ImageView*>();
    QCOMPARE(pages.size(), 1);
    QPointer<ImageView> page = pages.first();
    QVERIFY(page->isVisible());
    // The page covers the whole window, the tab bar included, so its back button is the way to
    // return.
    QCOMPARE(page->geometry(), window.rect());
    QCOMPARE(page->cells().size(), 3);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!page);
  }

 private:
  // Name of the colour that marks the selected thumbnail. It holds for the light theme only, so
  // tests that use it must run with that theme active.
  static QString answerColorsName();
};

QString TestAnswerImages::answerColorsName() { return AnswerWidgetColors::light().viewerSelection.name(); }

QTEST_MAIN(TestAnswerImages)
#include "tst_answer_images.moc"
