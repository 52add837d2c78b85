// The design dashboard as the user sees it, against the local backend: its two layouts, the form
// and result parts, the product cards, and the image preview with save and share.
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/share_service.h"
#include "devserver/src/server.h"
#include "fenmark/app/data/local/local_store.h"
#include "fenmark/app/data/remote/api_service.h"
#include "fenmark/app/fenmark_module.h"
#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"
#include "fenmark/app/modules/dashboard/views/dashboard_view.h"
#include "fenmark/app/ui/components/animated_visibility.h"
#include "fenmark/app/ui/components/app_button.h"
#include "fenmark/app/ui/components/design_text.h"
#include "fenmark/app/ui/components/image_card.h"
#include "fenmark/app/ui/components/image_preview.h"
#include "fenmark/app/ui/components/product_card.h"
#include "fenmark/app/ui/components/room_theme_card.h"
#include "fenmark/app/ui/components/room_type_card.h"
#include "platform/plugins/file_saver/file_saver.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/gradient_spinner.h"
#include "platform/widgets/particle_reveal.h"
#include "platform/widgets/svg_icon_button.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/theme_check.h"
#include "tests/support/time_scale.h"

using fenmark::DashboardController;
using fenmark::DashboardView;
using Toasts = QList<QPair<QString, int>>;

namespace {
QByteArray pngBytes(int w, int h) { return testing::pngBytes(QSize(w, h), QColor(90, 120, 150)); }

// A save-as dialog that answers only when told to.
class SlowSaver : public plugins::FileSaver {
 public:
  // Counts the calls to saveFile(), so previewSavesOnceAndSharesOneFile can tell that two clicks
  // asked for one dialog.
  int opened = 0;
  // Hands back the suggested name as the chosen path and writes nothing, so a save can succeed
  // here without leaving a file on disk.
  QCoro::Task<std::optional<QString>> saveFile(QString name, QString, plugins::FileKind, QByteArray) override {
    ++opened;
    co_return name;
  }
};
}  // namespace

// The tests share one running backend and one FakeFileSaver, while init() builds a new window,
// navigator and sign-in for the next test. The DashboardController is held by Deps and outlives
// the view that uses it, so choices made in a test stay until cleanup() removes it or the user
// signs out.
class TestDashboardView : public testing::BackendTest {
  Q_OBJECT
  std::shared_ptr<testing::FakeFileSaver> saver;
  // The directory and the photo inside it go away with the test object.
  QTemporaryDir files;
  // A reference and not a copy: toasts.clear() empties the backend's own list. An entry pairs the
  // text with the kind of toast, for example 1 for "Image saved" and 4 for a failed download.
  Toasts& toasts = backend.toasts();
  // Texts passed to the share sheet. It has to stay empty when a picture is shared, since a
  // picture goes to the image sheet instead.
  QStringList shared;
  QStringList pictures;  // the kept copies of shared pictures, as the picture sheet got them
  // Parent of the navigator, so deleting it in cleanup() takes the navigator along.
  QWidget* window = nullptr;
  reactive::Navigator* root = nullptr;

  // Sizes and shows the window before it builds the view, because the view picks its layout by
  // width: under 600 is the phone layout. It can be called again in the same test after
  // root->back(), which then gives a second view on the same controller.
  DashboardView* open(int width, int height = 800) {
    window->resize(width, height);
    window->show();
    auto* view = new DashboardView;
    root->pushPage("/fenmark", view);
    // Gives the event loop one turn, so that events posted while the page was pushed are handled
    // before a test looks at the widgets.
    QTest::qWait(0);
    return view;
  }
  // Writes a 400 by 260 picture and returns its path. The QFile closes when it goes out of scope,
  // so the bytes are on disk before the caller reads them. A second call overwrites the same file.
  QString photo() {
    const QString path = files.filePath("room.png");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pngBytes(400, 260));
    return path;
  }
  // Runs a real design: the view ends in result mode with the backend's picture and products.
  void generate(DashboardController* c) {
    // Sets the choices straight on the controller instead of going through the file picker and the
    // form.
    c->pickedImage.set(photo());
    c->selectedRoomType.set("Bedroom");
    testing::runTask(c->generateImage());
    // A failed QVERIFY returns from this helper alone. The calling test is marked as failed but
    // runs on, so its later checks may fail as a consequence.
    QVERIFY(!c->generatedImageUrl().isEmpty());
  }

 private slots:
  // Runs once before the tests. If a check in here fails, Qt Test skips the test functions, so
  // they can count on a running backend.
  void initTestCase() {
    QVERIFY(backend.start());
    // Both handlers capture this and are stored in static hooks, which is why cleanupTestCase()
    // takes them out again.
    ShareService::setShareSheet([this](const QString& text) { shared.append(text); });
    ShareService::setImageSheet([this](const QString& path, const QImage& image) {
      // A null image is left out, so the size of the list counts shares that carried a real
      // picture.
      if (!image.isNull()) pictures.append(path);
    });
    saver = std::make_shared<testing::FakeFileSaver>();
    // The one saver for the whole class. A test that installs another has to put this one back,
    // because init() resets its answer and its list but does not install it again.
    plugins::FileSaver::setInstance(saver);
    fenmark::isFromVarnel().set(true);
    fenmark::APIService::resetForTests();
    fenmark::APIService::initializeAPIService();
    ApiClient::initialize({{"Accept", "application/json"}}, {});
  }
  void init() {
    shared.clear();
    pictures.clear();
    saver->saved.clear();
    saver->answer = testing::FakeFileSaver::Answer::save;
    backend.reset(testing::Backend::Client::none);
    // The sign-in has to come before loadUser(), which fills the module's own copy of the session
    // from what is stored at that moment.
    QVERIFY(backend.signInDemo());
    fenmark::UserProvider::loadUser();
    window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    root = new reactive::Navigator(0, window);
    layout->addWidget(root);
    // A plain page below the dashboard, so that root->back() has somewhere to go and the dashboard
    // really leaves the screen.
    root->pushPage("/under", new QWidget);
    // Starts from the light theme whatever the test before has applied.
    testing::applyTheme(false);
  }
  void cleanup() {
    // The window goes first, so the views are gone before the controller they work with is
    // removed.
    delete window;
    window = nullptr;
    // Closing the page does not drop the controller, as aDesignGoesOnWhileThePageIsAway relies on.
    // Without this line the next test could start with the photo, type and theme of this one.
    reactive::Deps::remove<DashboardController>({}, true);
    QTest::qWait(0);
    backend.clear(testing::Backend::Drop::none);
  }
  void cleanupTestCase() {
    plugins::FileSaver::setInstance(nullptr);
    ShareService::setShareSheet(nullptr);
    ShareService::setImageSheet(nullptr);
    server->stop();
  }

  // 599 and 600 are the two sides of the breakpoint: 599 is the last phone width and 600 the first
  // wide one. 360 and 1300 lie well inside their ranges.
  void theLayoutFollowsTheWindowWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("phone");
    QTest::newRow("599") << 599 << true;
    QTest::newRow("600") << 600 << false;
    QTest::newRow("1300") << 1300 << false;
    QTest::newRow("360") << 360 << true;
  }
  void theLayoutFollowsTheWindowWidth() {
    QFETCH(int, width);
    QFETCH(bool, phone);
    DashboardView* view = open(width);
    QCOMPARE(view->isPhoneLayout(), phone);
    // The room type has two forms: a combo box in the wide layout and nine cards on the phone. The
    // one not in use is null or an empty list, so a test must open the right width before it
    // touches either. The nine theme cards exist in both.
    QCOMPARE(view->roomTypeField() != nullptr, !phone);
    QCOMPARE(view->roomTypeCards().size(), phone ? 9 : 0);
    QCOMPARE(view->roomThemeCards().size(), 9);
    QVERIFY(view->roomThemeCards().first()->hasPicture());
    // Crossing the breakpoint rebuilds the page in the other layout.
    window->resize(phone ? 900 : 500, 800);
    // Polled, as the rebuild may need a turn of the event loop. A window of 599 grows to 900 and
    // turns wide; one of 600 shrinks to 500 and turns into the phone layout.
    QTRY_COMPARE(view->isPhoneLayout(), !phone);
  }

  void choosingATypeAndTogglingATheme() {
    DashboardView* view = open(1000);
    DashboardController* c = view->controller();
    view->roomTypeField()->setCurrentIndex(2);
    // QComboBox sends activated() for a choice by the user and not for setCurrentIndex(), so the
    // test emits it by hand to stand for the user's pick.
    emit view->roomTypeField()->activated(2);
    QCOMPARE(c->selectedRoomType(), QString("Bedroom"));
    fenmark::RoomThemeCard* card = view->roomThemeCards().at(4);
    QTest::mouseClick(card, Qt::LeftButton);
    QCOMPARE(c->selectedRoomTheme(), QString("Coastal"));
    QVERIFY(card->isSelected());
    // The second click on the selected card clears the theme, so having no theme is a valid state.
    QTest::mouseClick(card, Qt::LeftButton);
    QVERIFY(!c->isThemeSelected());
    QVERIFY(!card->isSelected());
  }

  void phoneCardsSelectAndClear() {
    DashboardView* view = open(420);
    DashboardController* c = view->controller();
    // Cards are picked by position: index 5 is the kitchen. A change in the order of the room
    // types breaks this test and the one above, which uses index 2 for the bedroom.
    fenmark::RoomTypeCard* kitchen = view->roomTypeCards().at(5);
    QTest::mouseClick(kitchen, Qt::LeftButton);
    QCOMPARE(c->selectedRoomType(), QString("Kitchen"));
    QVERIFY(kitchen->isSelected());
    QTest::mouseClick(kitchen, Qt::LeftButton);
    QVERIFY(!c->isTypeSelected());
  }

  void whileGeneratingTheResultControlsWait() {
    DashboardView* view = open(1000);
    DashboardController* c = view->controller();
    // Sets the two flags by hand, so no request runs and nothing ends the generating state while
    // the checks are made.
    c->isResultShown.set(true);
    c->isGenerating.set(true);
    for (auto* part : view->formParts()) QVERIFY(!part->isShown());
    for (auto* part : view->resultParts()) QVERIFY(part->isShown());
    QVERIFY(!view->redesignButton()->isEnabled());
    QVERIFY(!view->downloadButton()->isEnabled());
    QCOMPARE(view->imageCard()->generatingOpacity(), 1.0);
    QTRY_VERIFY(testing::visibleIn(view->productsProgress()));
    // The title takes the theme if there is one, then the type, then the word "Room". The steps
    // below show it: nothing chosen gives "Room", Office gives "Office", and Vintage on top of
    // Office gives "Vintage".
    QCOMPARE(view->resultTitle()->fullText(), QString("Room"));
    c->selectedRoomType.set("Office");
    QCOMPARE(view->resultTitle()->fullText(), QString("Office"));
    c->selectedRoomTheme.set("Vintage");
    QCOMPARE(view->resultTitle()->fullText(), QString("Vintage"));
    // A tap on the picture while it is generating opens nothing.
    c->generatedImageUrl.set(QString::fromStdString(server->baseUrl()) + "pictures/room.png");
    // A preview would be pushed as a page of its own, so an unchanged depth shows that none was
    // opened.
    const int depth = root->depth();
    QTest::mouseClick(view->imageCard(), Qt::LeftButton);
    QCOMPARE(root->depth(), depth);
    // A disabled button ignores the click, so the result stays on screen.
    QTest::mouseClick(view->redesignButton(), Qt::LeftButton);
    QVERIFY(c->isResultShown());
  }

  void aDesignIsRevealedWithItsProducts() {
    DashboardView* view = open(1000);
    DashboardController* c = view->controller();
    generate(c);
    QCOMPARE(view->imageCard()->shows(), fenmark::ImageCard::Shows::result);
    // The picture arrives, the generating state ends and the cover dissolves.
    QTRY_VERIFY(!c->isGenerating());
    QVERIFY(view->imageCard()->resultLoaded());
    // The cover dissolves in an animation that goes on after generating has ended, hence the
    // longer wait, scaled for the speed of the test run.
    QTRY_VERIFY_WITH_TIMEOUT(!c->spoilerController()->isEnabled(), testing::scaledMs(5000));
    QTRY_COMPARE(view->productCards().size(), 4);
    QVERIFY(view->redesignButton()->isEnabled());
    QVERIFY(view->downloadButton()->isEnabled());
    QTRY_COMPARE(view->imageCard()->generatingOpacity(), 0.0);
    // Now the picture opens the preview over the whole window.
    QTest::mouseClick(view->imageCard(), Qt::LeftButton);
    // The cast gives null if the page on top is something other than a preview, and the next line
    // then ends the test before the pointer is used.
    auto* preview = qobject_cast<fenmark::ImagePreview*>(root->currentWidget());
    QVERIFY(preview);
    QTRY_COMPARE(preview->state(), fenmark::ImagePreview::State::shown);
    QTest::mouseClick(preview->backButton(), Qt::LeftButton);
    QCOMPARE(root->currentWidget(), view);
    // Starting over empties the form and covers the next result again.
    QTest::mouseClick(view->redesignButton(), Qt::LeftButton);
    QVERIFY(!c->isResultShown());
    QCOMPARE(view->imageCard()->shows(), fenmark::ImageCard::Shows::uploadPill);
    QVERIFY(c->spoilerController()->isEnabled());
  }

  // A double click on Generate asks for one design. Leaving the page while it runs keeps the
  // photo, the type, the theme and the design that arrives meanwhile: it is there on return. A
  // sign-out empties the dashboard.
  void aDesignGoesOnWhileThePageIsAway() {
    DashboardView* view = open(1000);
    DashboardController* c = view->controller();
    c->pickedImage.set(photo());
    c->selectedRoomType.set("Office");
    c->selectedRoomTheme.set("Coastal");
    devserver::ReplyOverride slow;
    // Names two products where the backend's usual reply leads to four cards, so the two cards at
    // the end can only come from this reply.
    slow.body = "{\"status\": true, \"image\": \"" + server->baseUrl() +
                "pictures/away-design.png?w=400&h=260\", \"product_details\": [{\"title_string\": \"Lamp\"}, "
                "{\"title_string\": \"Desk\"}]}";
    // Keeps the reply back long enough for the second click and for leaving the page while the
    // request is still open.
    slow.delayMs = 400;
    const bool overridden = server->overrideReply("/app/redesign", slow);
    QVERIFY(overridden);
    // Forgets earlier requests, so the count below covers the two clicks alone.
    server->clearRequests();
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    QVERIFY(c->isGenerating());
    QVERIFY(root->back());
    QTRY_VERIFY(!c->generatedImageUrl().isEmpty());
    // Counted after the design has arrived, when a second request from the double click would have
    // had time to show up.
    QCOMPARE(server->requestsTo("/app/redesign").size(), std::size_t(1));
    server->clearReplyOverride("/app/redesign");

    DashboardView* again = open(1000);
    // The same pointer: the new view finds the controller that kept the running request, and needs
    // no state handed over from the first view.
    QCOMPARE(again->controller(), c);
    QVERIFY(c->isResultShown());
    QCOMPARE(c->selectedRoomType(), QString("Office"));
    QCOMPARE(c->selectedRoomTheme(), QString("Coastal"));
    QVERIFY(!c->pickedImage().isEmpty());
    QCOMPARE(again->imageCard()->shows(), fenmark::ImageCard::Shows::result);
    QTRY_VERIFY(!c->isGenerating());
    QTRY_COMPARE(again->productCards().size(), 2);

    // This is the host's sign-out, not the one in the fenmark namespace. It reaches the controller
    // while the page is still open.
    UserProvider::onLogout();
    QVERIFY(!c->isResultShown());
    QVERIFY(c->pickedImage().isEmpty());
    QVERIFY(c->selectedRoomType().isEmpty());
  }

  void thePhoneShowsItsProductsInARow() {
    DashboardView* view = open(420);
    DashboardController* c = view->controller();
    generate(c);
    QTRY_VERIFY(!c->isGenerating());
    QTRY_COMPARE(view->productCards().size(), 4);
    for (fenmark::ProductCard* card : view->productCards()) QTRY_VERIFY(testing::visibleIn(card));
    // Shows that the cards stand in one row and do not wrap in the 420 wide window. Four cards of
    // 345 laid edge to edge would end at 1379, as QRect::right() is one less than the sum, so
    // passing 1380 also takes some space around or between them.
    QVERIFY(view->productCards().last()->geometry().right() > 4 * 345);
  }

  // A price given as a number gets two decimals, 12 becoming "$12.00", while a price given as text
  // is kept as written, "40" becoming "€40". The dollar sign stands in for a missing currency.
  // Either image field is enough for a picture.
  void productCardsShowWhatTheyHave_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("picture");
    QTest::newRow("no currency")
        << R"({"title_string": "Lamp", "price": 12, "image_small": "http://127.0.0.1:9/a.png"})"
        << "$12.00" << true;
    QTest::newRow("own currency") << R"({"title_string": "Rug", "price": "40", "currency": "€"})"
                                  << "€40" << false;
    QTest::newRow("no price") << R"({"title_string": "Pot", "image_zoom": "http://127.0.0.1:9/b.png"})"
                              << "" << true;
  }
  void productCardsShowWhatTheyHave() {
    QFETCH(QString, json);
    QFETCH(QString, price);
    QFETCH(bool, picture);
    const auto product = fenmark::ProductDetail::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    fenmark::ProductCard card(product);
    QCOMPARE(card.width(), 345);
    QCOMPARE(card.height(), 184);
    // Without a price the label is not created at all, so priceLabel() is null and has to be
    // tested before use. The same holds for picture(), which exists as soon as there is an
    // address, loaded or not.
    QCOMPARE(card.priceLabel() != nullptr, !price.isEmpty());
    if (card.priceLabel()) QCOMPARE(card.priceLabel()->text(), price);
    QCOMPARE(card.picture() != nullptr, picture);
    // With false as second argument the card is not held to the 345 width and may stretch.
    fenmark::ProductCard wide(product, false);
    QVERIFY(wide.maximumWidth() > 345);
  }

  void previewSavesOnceAndSharesOneFile() {
    const QString url = QString::fromStdString(server->baseUrl()) + "pictures/preview-room.jpg?w=320&h=200";
    auto* preview = fenmark::ImagePreview::open(url);
    QVERIFY(preview);
    auto slow = std::make_shared<SlowSaver>();
    plugins::FileSaver::setInstance(slow);
    QTest::mouseClick(preview->saveButton(), Qt::LeftButton);
    // Comes while the first save is still under way, and must not open a second dialog.
    QTest::mouseClick(preview->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!preview->downloading());
    QCOMPARE(slow->opened, 1);
    QCOMPARE(toasts, (Toasts{{"Image saved", 1}}));
    // Puts the shared saver back, both for the cancelled save below and for the tests that follow.
    plugins::FileSaver::setInstance(saver);
    toasts.clear();
    saver->answer = testing::FakeFileSaver::Answer::cancel;
    testing::runTask(preview->save());
    // Cancelling the dialog is not an error, so it shows neither a success nor a failure toast.
    QVERIFY(toasts.isEmpty());

    // Each share shares the picture itself: a kept copy of its own, the earlier one gone.
    testing::runTask(preview->share());
    // Keeps the two shares from falling into the same millisecond; the checks below need two
    // different paths.
    QTest::qWait(2);
    testing::runTask(preview->share());
    QVERIFY(shared.isEmpty());
    QCOMPARE(pictures.size(), 2);
    QVERIFY(pictures[0] != pictures[1]);
    // The second share removes the file of the first, so one kept copy remains, and it must still
    // load as an image.
    QVERIFY(!QFileInfo::exists(pictures[0]));
    QVERIFY(!QImage(pictures[1]).isNull());
    QVERIFY(toasts.isEmpty());
  }

  void escapeLeavesThePreview() {
    const int depth = root->depth();
    // open() is not given a navigator and still adds a page to root, so the preview can be opened
    // without a dashboard.
    auto* preview =
        fenmark::ImagePreview::open(QString::fromStdString(server->baseUrl()) + "pictures/preview-room.jpg");
    QVERIFY(preview);
    QCOMPARE(root->depth(), depth + 1);
    QTest::keyClick(preview, Qt::Key_Escape);
    QCOMPARE(root->depth(), depth);
  }

  void aBrokenAddressShowsTheBrokenImage() {
    auto* preview = fenmark::ImagePreview::open(QString::fromStdString(server->baseUrl()) + "design/results/none.jpg");
    QTRY_COMPARE(preview->state(), fenmark::ImagePreview::State::failed);
    // This test does not show the window, so the preview may not be visible at all; the second
    // half of the condition allows for that.
    QVERIFY(testing::visibleIn(preview->brokenImage()) || !preview->isVisible());
    // Saving and sharing remain callable after the picture has failed to load, and then report
    // their own errors.
    testing::runTask(preview->save());
    QCOMPARE(toasts, (Toasts{{"Failed to download image", 4}}));
    toasts.clear();
    testing::runTask(preview->share());
    QCOMPARE(toasts, (Toasts{{"Failed to share image", 4}}));
  }

  void theDashboardFollowsTheTheme() {
    DashboardView* view = open(1000);
    // init() has applied the light theme, so both rounds are real changes: light to dark, then
    // back. The expected colours come from the theme that applyTheme() returns, not from fixed
    // values.
    for (bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      QCOMPARE(testing::pixelOf(view, {-3, -3}), t.designPage.rgb());
      QVERIFY(testing::styleSheetsUnder(view).contains(t.designText.name()));
    }
  }
};

// The test class is declared in a .cpp file, so the output of moc has to be included below it;
// without that the Q_OBJECT parts would not link.
QTEST_MAIN(TestDashboardView)
#include "tst_dashboard_view.moc"
