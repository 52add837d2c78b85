// The style questionnaire's screen in the whole client against devserver: the route and its app
// bar, a walk through the ten pages with the mouse and the keyboard (choices, chips, the photo
// field, a number that cannot be read, the size panels, the results), the pages of each gender,
// the greeting after "Back", the results' layouts and links, and a theme switch. With
// VARNEL_STYLE_SHOTS set to a folder, the walk saves a picture of each page there.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/config/theme_service.h"
#include "app/data/services/image_picker_service.h"
#include "app/modules/vided_ozo/controllers/vided_ozo_controller.h"
#include "app/modules/vided_ozo/views/clothing_size_view.h"
#include "app/modules/vided_ozo/views/question_pages.h"
#include "app/modules/vided_ozo/views/recommended_view.h"
#include "app/modules/vided_ozo/views/vided_ozo_view.h"
#include "app/modules/vided_ozo/widgets/page_view.h"
#include "app/modules/vided_ozo/widgets/vided_ozo_main_card.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/common_network_image/common_network_image.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "fenmark/app/data/local/local_store.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/deps.h"
#include "tests/support/app_window.h"
#include "tests/support/theme_check.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

using reactive::Deps;

namespace {
// A failed check marks the running test as failed and leaves this helper alone; the calling test
// goes on with its next line.
void click(QWidget* w) {
  QVERIFY(w);
  // A hidden widget would still take the synthetic click, since QTest sends it straight to the
  // widget. The check keeps a test from passing through something a user could not reach; the
  // object name tells which widget it was.
  QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

template <typename T>
T* button(QWidget* page, const QString& name) {
  for (T* b : page->findChildren<T*>())
    if (b->isVisible() && (b->text() == name || b->accessibleName() == name)) return b;
  return nullptr;
}
}  // namespace

// One running client serves all tests. `init` puts it back to a signed-in demo user at 1280 pixels
// before each of them, so a test may change width, theme or answers freely. Tests that skip pages
// write to the controller and jump the pager; the long walk does everything through widgets.
class TestStylePages : public testing::AppTest {
  Q_OBJECT
  std::shared_ptr<testing::FixedFilePicker> picker;
  // Holds the files `bigFile` writes and is deleted with the test object, so the picked paths stay
  // valid for the whole run.
  QTemporaryDir files;
  // Addresses the client asked to open, in order. The opener set in `init` fills it, and no
  // browser starts.
  QList<QUrl> opened;
  QString shots = qEnvironmentVariable("VARNEL_STYLE_SHOTS");

  // Pushes the route and gives its view, or null when the push fails or the page holds another
  // widget. It waits until the window is exposed, because the clicks and visibility checks that
  // follow need a shown window.
  VidedOzoView* open() {
    reactive::PageHandle* page = app.root()->push(AppRoutes::exploreVidedOzo);
    if (!page) return nullptr;
    auto* view = qobject_cast<VidedOzoView*>(page->widget.data());
    if (view) QTest::qWaitForWindowExposed(view->window());
    return view;
  }
  // Waits for the pager to stand on `index`; returns that page.
  template <typename T>
  T* at(VidedOzoView* view, int index) {
    // The position is a fraction while a page move runs, so comparing it with the whole index also
    // waits for the end of the animation. After five seconds the result is null, which callers
    // check before using the page.
    if (!QTest::qWaitFor([&] { return view->controller()->questionPageController->position() == index; }, 5000))
      return nullptr;
    // Ten more milliseconds of event loop let work queued by the arrival, such as a layout, run
    // before the page is handed out.
    QTest::qWait(10);
    return view->page<T>(index);
  }
  // Does nothing without a folder. Otherwise it waits 50 ms for pending repaints, creates the
  // folder with its parents and saves the whole window; a second run overwrites pictures of the
  // same name.
  void shot(VidedOzoView* view, const QString& name) {
    if (shots.isEmpty()) return;
    QTest::qWait(50);
    QDir().mkpath(shots);
    view->window()->grab().save(QDir(shots).filePath(name + ".png"));
  }
  QStringList toastTexts() {
    QStringList out;
    for (const auto& t : app.toasts()) out << t.first;
    return out;
  }
  // 150,000 bytes: a picture, or as many bytes of filler that are none.
  QString bigFile(bool picture = true) {
    // The names mislead on purpose of the check: PNG data is saved as "me.jpg" and plain filler as
    // "noise.png". A check that went by the extension would judge both files the other way round.
    QByteArray bytes;
    if (picture) {
      QImage image(16, 16, QImage::Format_RGB32);
      image.fill(QColor(40, 90, 160));
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
    }
    // Fills up to exactly 150,000 bytes, above the 102,400 a photo has to exceed. A PNG of 100
    // bytes would get 149,900 zeros, which readers skip because they follow the PNG's own end
    // chunk; without a picture all 150,000 bytes are "x".
    bytes.append(QByteArray(150000 - bytes.size(), picture ? '\0' : 'x'));
    const QString path = files.filePath(picture ? "me.jpg" : "noise.png");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // The file object closes as the function returns, which writes out what is buffered before the
    // caller hands the path to the picker.
    return path;
  }
  // Three widths have to agree: the override that width-dependent code reads, the window and the
  // root widget. The short wait delivers the resize events, so a test that goes on at once sees
  // the new layout.
  void resizeTo(int width, int height = 800) {
    setAppWindowWidthOverride(width);
    app.window()->resize(width, height);
    app.root()->resize(width, height);
    QTest::qWait(20);
  }

 private slots:
  // Runs once. If the folder or the client cannot be set up, QtTest runs none of the tests.
  void initTestCase() {
    QVERIFY(files.isValid());
    QVERIFY(app.start());
  }
  // The reset comes first, then the fakes, then the sign-in. A new picker per test means that its
  // `opened` count starts at zero and no file is left in `next` from the test before.
  void init() {
    app.reset();
    picker = std::make_shared<testing::FixedFilePicker>();
    plugins::FilePicker::setInstance(picker);
    Deps::put(new ImagePickerService, {}, true);
    opened.clear();
    // Records the address and reports success, so the client takes the link as opened.
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& u) {
      opened << u;
      return true;
    });
    QVERIFY(app.signInDemo());
    // Comes after the sign-in because it loads the user that the sign-in has stored.
    fenmark::UserProvider::loadUser();
    // Undoes whatever width the previous test left behind.
    resizeTo(1280);
  }
  // The opener holds a pointer to this object, so it is taken out again after each test, along
  // with the fake picker, before the client is cleared.
  void cleanup() {
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    plugins::FilePicker::setInstance(nullptr);
    app.clear();
  }

  void theRouteOpensTheQuestionnaireAndItsBackIconClosesIt() {
    // Another route lies underneath, so closing the questionnaire has somewhere to return to, and
    // the last check can tell that exactly one route was closed.
    QVERIFY(app.root()->push(AppRoutes::faq));
    VidedOzoView* view = open();
    QVERIFY(view);
    QCOMPARE(view->appBar()->title(), QString("Vided OZO"));
    QVERIFY(Deps::isRegistered<VidedOzoController>());
    QVERIFY(view->page<GenderView>(0));
    QVERIFY(!view->pageAt(1));  // pages are built when they come into view
    QVERIFY(view->appBar()->showsBack());
    click(view->appBar()->backButton());
    // The controller lives as long as the screen. Closing may finish after the click has returned,
    // hence the wait.
    QTRY_VERIFY(!Deps::isRegistered<VidedOzoController>());
    QCOMPARE(app.root()->currentRoute(), AppRoutes::faq);
  }

  void aWalkThroughEveryPageEndsWithTheRecommendedLooks_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    // The two widths lie on either side of the 600 and 1200 limits, and each takes one of the
    // themes, so two runs cover both looks.
    QTest::newRow("wide, light") << 1280 << false;
    QTest::newRow("narrow, dark") << 480 << true;
  }
  // The steps build on each other: answers given on one page are what later pages, and at last the
  // request, use. A failed check therefore ends the walk, and a new step has to leave the pager
  // where the next one expects it.
  void aWalkThroughEveryPageEndsWithTheRecommendedLooks() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    QVERIFY(app.root()->push(AppRoutes::faq));
    const QString tag = QString::number(width) + (dark ? "-dark" : "-light");
    // Theme and width are set before the view is opened, so the screen is built with them;
    // switching an open screen has a test of its own.
    testing::applyTheme(dark);
    resizeTo(width);
    VidedOzoView* view = open();
    QVERIFY(view);
    VidedOzoController* c = view->controller();
    QList<int> entered;
    // Collects the index of every page the pager reports as entered. The counts are looked at on
    // the sizes page, when the greeting is well behind.
    connect(view->pager(), &PageView::pageEntered, this, [&entered](int i) { entered << i; });

    // 1: no "Continue" before a choice; the chosen card is highlighted.
    GenderView* gender = at<GenderView>(view, 0);
    QVERIFY(gender);
    QVERIFY(!gender->continueButton()->isVisible());
    shot(view, tag + "-1-gender");
    // Women first, then men: the second choice has to replace the first, not join it.
    click(gender->cards()[1]);
    QVERIFY(gender->cards()[1]->chosen());
    QVERIFY(gender->continueButton()->isVisible());
    click(gender->cards()[0]);
    QVERIFY(gender->cards()[0]->chosen() && !gender->cards()[1]->chosen());
    // The controller keeps the option's value "men", not its title "Men".
    QCOMPARE(c->selectedGender(), QString("men"));
    click(gender->continueButton());

    // 2: name and photo; the photo field is read-only and opens the picker.
    NameView* name = at<NameView>(view, 1);
    QVERIFY(name);
    // Pressed with both fields empty. Both messages have to appear at once, not the first one
    // alone.
    click(name->buttons()->continueButton());
    QCOMPARE(name->nameField()->errorText(), QString("Please enter your name"));
    QCOMPARE(name->imageField()->errorText(), QString("Please upload an image"));
    QVERIFY(name->imageField()->lineEdit()->isReadOnly());
    // A file that is no picture is not taken, and the field says so.
    picker->next = bigFile(false);
    QTest::mouseClick(name->imageField()->lineEdit(), Qt::LeftButton);
    // Picking and decoding go on after the click has returned, so the message is waited for. The
    // field stays empty because the refused path is not taken over.
    QTRY_COMPARE(name->imageField()->errorText(), QString("Could not decode image. Please upload an image."));
    QVERIFY(name->imageField()->text().isEmpty());
    // A picture is; a message the field's value no longer earns goes at once.
    picker->next = bigFile();
    QTest::mouseClick(name->imageField()->lineEdit(), Qt::LeftButton);
    QTRY_COMPARE(name->imageField()->text(), *picker->next);
    QCOMPARE(name->imageField()->errorText(), QString());
    // One opening for each of the two clicks on the photo field; pressing "Continue" opened none.
    QCOMPARE(picker->opened, 2);
    name->nameField()->lineEdit()->setFocus();
    // A single blank changes the text but still counts as no name, so the message has to stay.
    QTest::keyClicks(name->nameField()->lineEdit(), " ");
    QCOMPARE(name->nameField()->errorText(), QString("Please enter your name"));
    // The field now holds two blanks, "Sam" and one more blank. The greeting below shows "Sam",
    // which proves that the name was trimmed before it was stored.
    QTest::keyClicks(name->nameField()->lineEdit(), " Sam ");
    QCOMPARE(name->nameField()->errorText(), QString());
    shot(view, tag + "-2-name");
    click(name->buttons()->continueButton());

    // 3: the greeting, then page 4 by itself.
    GetStartedView* greeting = at<GetStartedView>(view, 2);
    QVERIFY(greeting);
    QCOMPARE(greeting->greeting()->text(), QString("Nice to meet you, Sam.\nLet's get started..."));
    shot(view, tag + "-3-greeting");
    ClothingPreferenceView* prefs = nullptr;
    // Nobody clicks here; the greeting's timer moves the pager. The page can exist before the move
    // has ended, so both its presence and the full position 3 are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(
        (prefs = view->page<ClothingPreferenceView>(3)) && c->questionPageController->position() == 3,
        testing::scaledMs(4000));

    // 4: the men's four preferences; a second tap takes a chip back.
    QCOMPARE(prefs->chips().size(), 4);
    QCOMPARE(prefs->question()->text(), QString("When shopping for clothes, what's important to you?"));
    // With nothing chosen the page stays and tells why in a toast. The same page is used again
    // right below.
    click(prefs->buttons()->continueButton());
    QCOMPARE(toastTexts(), QStringList{"Please select at least one item."});
    click(prefs->chips()[1]);
    click(prefs->chips()[1]);
    QVERIFY(!prefs->chips()[1]->chosen());
    click(prefs->chips()[0]);
    click(prefs->chips()[3]);
    QVERIFY(prefs->chips()[0]->chosen());
    // The answers are kept as texts in the order of choosing. The chip that was switched on and
    // off has left no trace.
    QCOMPARE(c->selectedClothingPrefs(), (QStringList{"A Good Fit", "Improve My Style"}));
    shot(view, tag + "-4-preferences");
    click(prefs->buttons()->continueButton());

    // 5: six types for men.
    ClothingTypeView* types = at<ClothingTypeView>(view, 4);
    QVERIFY(types);
    QCOMPARE(types->chips().size(), 6);
    click(types->chips()[0]);
    click(types->chips()[3]);
    shot(view, tag + "-5-types");
    click(types->buttons()->continueButton());

    // 6: a number that cannot be read empties its field and says so.
    HeightView* height = at<HeightView>(view, 5);
    QVERIFY(height);
    height->feetField()->lineEdit()->setFocus();
    QTest::keyClicks(height->feetField()->lineEdit(), "abc");
    // The toast about the missing preference is still in the list and would spoil the exact
    // comparison below.
    app.toasts().clear();
    click(height->buttons()->continueButton());
    QCOMPARE(height->feetField()->text(), QString());
    QCOMPARE(toastTexts(), QStringList{"Invalid number."});
    // Exactly 5.0 shows that no move to the next page has begun.
    QCOMPARE(c->questionPageController->position(), 5.0);
    // The unreadable text was cleared, so this key alone makes the field "8". A readable number
    // outside the range gets a message at the field and no clearing.
    QTest::keyClicks(height->feetField()->lineEdit(), "8");
    click(height->buttons()->continueButton());
    QCOMPARE(height->feetField()->errorText(), QString("Feet value should be between 3 to 7"));
    shot(view, tag + "-6-height-error");
    height->feetField()->setText("5");
    height->inchesField()->setText("10");
    click(height->buttons()->continueButton());

    // 7: weight.
    WeightView* weight = at<WeightView>(view, 6);
    QVERIFY(weight);
    // One above the upper limit of 500; the field's message has to name the range.
    weight->lbsField()->setText("501");
    click(weight->buttons()->continueButton());
    QCOMPARE(weight->lbsField()->errorText(), QString("Lbs value should be between 30 to 500"));
    weight->lbsField()->setText("160");
    shot(view, tag + "-7-weight");
    click(weight->buttons()->continueButton());

    // 8: body type.
    BodyTypeView* body = at<BodyTypeView>(view, 7);
    QVERIFY(body);
    QCOMPARE(body->cards().size(), 4);
    click(body->cards()[2]);
    QVERIFY(body->cards()[2]->chosen());
    QCOMPARE(c->selectedBodyType(), QString("Oval"));
    // Each card shows its title and the whole of its wrapped description, inside the card and
    // under the title (two lines on the narrow card).
    const QFont subFont = (width >= 1200 ? AppTextStyles::style15400Roboto() : AppTextStyles::style14400Sans()).font();
    int twoLines = 0;
    // Measures each description as the card has to wrap it and compares that with the room the
    // card really gives it. The font above must be the card's own for this width, or the needed
    // height would be wrong.
    for (int i = 0; i < body->cards().size(); ++i) {
      PictureCard* card = body->cards()[i];
      const QRect title = card->titleRect(), sub = card->subtitleRect();
      const QString text = VidedOzoConfig::bodyType()[i].subtitle.value_or(QString());
      const QFontMetrics fm(subFont);
      // The rectangle is as wide as the card's text area and far taller than any description, so
      // only the width limits the text, and the result's height is that of all wrapped lines.
      const int needed = fm.boundingRect(QRect(0, 0, sub.width(), 10000), Qt::TextWordWrap, text).height();
      QVERIFY2(sub.height() >= needed, qPrintable(text));
      QVERIFY2(card->rect().contains(title) && card->rect().contains(sub), qPrintable(text));
      QVERIFY(title.bottom() < sub.top());
      // Counts descriptions of more than one line. With a line height of 16, a single line needs
      // 16 and is not counted, while two lines need about 32 and are.
      if (needed > fm.height()) ++twoLines;
    }
    // Makes sure that the narrow run really tests wrapping: if all descriptions fitted on one
    // line, the checks above would prove little.
    if (width < 1200) QVERIFY(twoLines >= 2);
    shot(view, tag + "-8-body");
    click(body->buttons()->continueButton());

    // 9: sizes, one panel open at a time; the runs are not needed.
    ClothingSizeView* sizes = at<ClothingSizeView>(view, 8);
    // Each page came into view once on the way: the greeting moved on once.
    QCOMPARE(entered.count(2), 1);
    QCOMPARE(entered.count(3), 1);
    QVERIFY(sizes);
    QCOMPARE(sizes->headers().size(), 5);
    QCOMPARE(sizes->headers()[3]->text(), QString("Blazer"));
    QVERIFY(!sizes->bodies()[0]->isVisible());
    click(sizes->headers()[0]);
    QVERIFY(sizes->bodies()[0]->isVisible());
    QTest::qWait(50);
    click(sizes->chipsOf(0)[2]);  // M
    QCOMPARE(c->shirtSize(), QString("M"));
    click(sizes->headers()[1]);
    QVERIFY(sizes->bodies()[1]->isVisible());
    QTRY_VERIFY(!sizes->bodies()[0]->isVisible());  // once it has closed
    const QList<ChoiceChip*> waist = sizes->chipsOf(1);
    // The waist group holds its 15 sizes followed by the 3 run choices in one list, so index 16 is
    // the second run, "Just right".
    QCOMPARE(waist.size(), 15 + 3);
    click(waist[15 + 1]);  // "Just right"
    QCOMPARE(c->waistRun(), QString("Just right"));
    // A run is stored apart from the size. Choosing one leaves the size open, and the group would
    // still count as unanswered.
    QVERIFY(c->waistSize().isEmpty());
    click(waist[4]);  // 32
    QTest::qWait(50);
    shot(view, tag + "-9-sizes");
    // Opening the first group again shows that closing it has not lost the choice.
    click(sizes->headers()[0]);
    QVERIFY(sizes->chipsOf(0)[2]->chosen());
    for (int g : {2, 3, 4}) {
      click(sizes->headers()[g]);
      click(sizes->chipsOf(g).last());
    }
    QCOMPARE(c->blazerSize(), QString("not sure"));
    // Emptied before the request so that the check on the results page speaks for the request
    // alone.
    app.toasts().clear();
    click(sizes->buttons()->continueButton());

    // 10: the look and the products.
    RecommendedView* results = nullptr;
    // The move waits for the server's reply, which is why the limit is longer here than on the
    // other pages.
    QTRY_VERIFY_WITH_TIMEOUT((results = view->page<RecommendedView>(9)) && c->questionPageController->position() == 9,
                             testing::scaledMs(8000));
    QVERIFY(toastTexts().isEmpty());
    QTRY_VERIFY(!results->productCards().isEmpty());
    // Look and products stand side by side from 600 up to 1199 pixels. Both widths of this walk,
    // 480 and 1280, lie outside, so false is expected twice; the layout test covers the true case.
    QCOMPARE(results->sideBySide(), width >= 600 && width < 1200);
    QVERIFY(results->productCards()[0]->priceText().startsWith("$"));
    // Accepts a loaded picture as well as a failed one; the point is that loading comes to an end
    // before the screen is saved.
    QTRY_VERIFY_WITH_TIMEOUT(results->look()->state() != CommonNetworkImage::State::loading, testing::scaledMs(5000));
    QTest::qWait(300);
    shot(view, tag + "-10-results");
    click(results->redesignButton());
    QTRY_VERIFY(!Deps::isRegistered<VidedOzoController>());
  }

  void theWomensPagesOfferTheirOwnLists() {
    VidedOzoView* view = open();
    VidedOzoController* c = view->controller();
    // Set straight on the controller before the pages are built, so the test can jump to the three
    // pages that depend on gender without answering the others.
    c->selectedGender = "women";
    c->questionPageController->jumpTo(VidedOzoController::preferences);
    auto* prefs = at<ClothingPreferenceView>(view, 3);
    QVERIFY(prefs);
    QCOMPARE(prefs->chips().size(), 8);
    QCOMPARE(prefs->question()->text(), QString("When it comes to style, what's important to you?"));
    c->questionPageController->jumpTo(VidedOzoController::clothingTypes);
    auto* types = at<ClothingTypeView>(view, 4);
    QCOMPARE(types->chips().size(), 5);
    c->questionPageController->jumpTo(VidedOzoController::sizes);
    auto* sizes = at<ClothingSizeView>(view, 8);
    QStringList headers;
    for (auto* h : sizes->headers()) headers << h->text();
    QCOMPARE(headers, (QStringList{"Tops", "Bottoms", "Dresses", "Jean Waist", "Shoe"}));
    // Sixteen sizes and no run choices, unlike the waist group of the men's page.
    QCOMPARE(sizes->chipsOf(1).size(), 16);
    // A chip in a closed group is not visible and `click` would fail, so each group is opened
    // before one of its chips is pressed.
    sizes->setOpenGroup(1);
    click(sizes->chipsOf(1)[0]);
    sizes->setOpenGroup(2);
    click(sizes->chipsOf(2)[3]);
    QCOMPARE(c->bottomsSize(), QString("00"));
    QCOMPARE(c->dressesSize(), QString("4"));
    // Back to the men's groups, with their own earlier choices.
    c->shirtSize = "L";
    // The sizes page is already built and on show. It has to swap its groups within this
    // assignment, since the header is read on the next line without a wait.
    c->selectedGender = "men";
    QCOMPARE(sizes->headers()[0]->text(), QString("Shirt"));
    sizes->setOpenGroup(0);
    // Index 3 is "L", one after the "M" at index 2. The chip has to show a value that was set on
    // the controller and not by a click.
    QVERIFY(sizes->chipsOf(0)[3]->chosen());
  }

  // A size group opens and closes over 200 ms: an opening one shows at once and grows to its
  // chips' full height, the one it replaces shrinks away at the same time.
  void sizeGroupsOpenAndCloseOverTime() {
    VidedOzoView* view = open();
    VidedOzoController* c = view->controller();
    c->selectedGender = "men";
    c->questionPageController->jumpTo(VidedOzoController::sizes);
    auto* sizes = at<ClothingSizeView>(view, 8);
    QVERIFY(sizes);
    // The opening runs from 0.0 for closed to 1.0 for fully open.
    QCOMPARE(sizes->opening(0)->value(), 0.0);
    click(sizes->headers()[0]);
    // The same object is read again below while the group closes, so a group has to keep its tween
    // from opening to closing.
    const widgets::Tween* shirt = sizes->opening(0);
    QCOMPARE(shirt->animation().duration(), ClothingSizeView::kOpenMs);
    QCOMPARE(ClothingSizeView::kOpenMs, 200);
    // The target changes at once with the click, while the value follows over the duration.
    QCOMPARE(shirt->target(), 1.0);
    QVERIFY(sizes->bodies()[0]->isVisible());
    QTRY_COMPARE(shirt->value(), 1.0);
    QWidget* body = sizes->bodies()[0];
    // The body keeps its full height and its parent, which clips it, grows. The group is
    // completely shown when the two heights are equal.
    QTRY_COMPARE(body->parentWidget()->height(), body->height());  // all of it shown
    QVERIFY(body->height() > 48);

    sizes->setOpenGroup(1);
    // Opening the second group starts the closing of the first in the same call, so both targets
    // are already set here.
    QCOMPARE(shirt->target(), 0.0);
    QCOMPARE(sizes->opening(1)->target(), 1.0);
    QVERIFY(sizes->bodies()[0]->isVisible());  // still shrinking
    QTRY_VERIFY(!sizes->bodies()[0]->isVisible());
    // Both groups run for the same time. Once the old one is hidden the new one has to be fully
    // open, which is why there is no further wait.
    QCOMPARE(sizes->opening(1)->value(), 1.0);
    QCOMPARE(sizes->openGroup(), 1);
  }

  // The greeting moves on by itself once; back on it, it stays and its buttons lead to the name
  // and photo again, or on.
  void backFromThePreferencesShowsTheGreetingToStay() {
    VidedOzoView* view = open();
    VidedOzoController* c = view->controller();
    // Jumps past the name page's checks and then moves on in the normal way, because the greeting
    // has to be entered as it is in a real walk.
    c->questionPageController->jumpTo(VidedOzoController::name);
    c->moveToNext();
    QTRY_COMPARE(c->questionPageController->position(), 2.0);
    auto* greeting = at<GetStartedView>(view, 2);
    // On the first visit the buttons are hidden, as the page is about to leave by itself.
    QVERIFY(greeting && !greeting->buttons()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(c->questionPageController->position(), 3.0, testing::scaledMs(4000));
    click(at<ClothingPreferenceView>(view, 3)->buttons()->backButton());
    QTRY_COMPARE(c->questionPageController->position(), 2.0);
    // Half a second longer than the greeting's own delay: a timer started again on this visit
    // would have moved the pager by now.
    QTest::qWait(VidedOzoController::kGreetingMs + 500);
    QCOMPARE(c->questionPageController->position(), 2.0);
    QVERIFY(greeting->buttons()->isVisible());
    click(greeting->buttons()->backButton());
    QTRY_COMPARE(c->questionPageController->position(), 1.0);
    c->moveToNext();
    QTRY_COMPARE(c->questionPageController->position(), 2.0);
    // On the way forward again the buttons are still there and usable at once, so the greeting
    // does not fall back to its first behaviour.
    click(greeting->buttons()->continueButton());
    QTRY_COMPARE(c->questionPageController->position(), 3.0);
  }

  void theResultsChooseTheirLayoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    // One width from each range: below 600, between 600 and 1199, and from 1200 up.
    QTest::newRow("500") << 500 << false;
    QTest::newRow("1000") << 1000 << true;
    QTest::newRow("1400") << 1400 << false;
  }
  void theResultsChooseTheirLayoutByWidth() {
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    resizeTo(width);
    VidedOzoView* view = open();
    VidedOzoController* c = view->controller();
    // The reply is made by hand and put on the controller before the jump, so the results page has
    // its products without a request.
    StyleResponseModel reply;
    ProductDetail withLink, without;
    withLink.price = 19.5;
    withLink.titleString = "Tee";
    withLink.redirectUrl = "https://shop.example/tee";
    without.titleString = "Cap";
    reply.productDetails = {withLink, without, without};
    c->styleResponse = reply;
    c->questionPageController->jumpTo(VidedOzoController::results);
    auto* results = at<RecommendedView>(view, 9);
    QVERIFY(results);
    QCOMPARE(results->sideBySide(), sideBySide);
    shot(view, QString::number(width) + "-results-layout");
    const QList<ProductCard*> cards = results->productCards();
    QVERIFY(!cards.isEmpty());
    // A price of 19.5 is written with two decimals.
    QCOMPARE(cards[0]->priceText(), QString("$19.50"));
    click(cards[0]->detailsButton());
    QCOMPARE(opened, QList<QUrl>{QUrl("https://shop.example/tee")});
    // The neighbour shows in part; the card without a link does nothing.
    c->recommendedPageController()->jumpTo(1);
    // The second card may not be built yet, so its presence is tested before its visibility.
    QTRY_VERIFY(results->carousel()->pageAt(1) && results->carousel()->pageAt(1)->isVisible());
    auto* second = results->carousel()->pageAt(1)->findChild<ProductCard*>();
    // A product without a price shows the bare currency sign.
    QCOMPARE(second->priceText(), QString("$"));
    click(second);
    click(second->detailsButton());
    // Neither the card nor its button has added an address; the one in the list is still that of
    // the first product.
    QCOMPARE(opened.size(), 1);
  }

  void aHandSwipeTurnsTheCarouselAndOpensNothing() {
    VidedOzoView* view = open();
    VidedOzoController* c = view->controller();
    StyleResponseModel reply;
    ProductDetail p;
    // Every product has a link, so a swipe taken for a tap would show up in `opened`.
    p.redirectUrl = "https://shop.example/p";
    reply.productDetails = {p, p, p};
    c->styleResponse = reply;
    c->questionPageController->jumpTo(VidedOzoController::results);
    auto* results = at<RecommendedView>(view, 9);
    QVERIFY(results);
    ProductCard* card = nullptr;
    QTRY_VERIFY(
        (card = results->carousel()->pageAt(0) ? results->carousel()->pageAt(0)->findChild<ProductCard*>() : nullptr));
    const QPoint from = card->rect().center();
    QTest::mousePress(card, Qt::LeftButton, {}, from);
    // Ten moves of 20 pixels to the left, as a hand would make them, end at 200 pixels, where the
    // button is released. That has to be enough to turn one card.
    for (int dx = 20; dx <= 200; dx += 20) QTest::mouseMove(card, from - QPoint(dx, 0));
    QTest::mouseRelease(card, Qt::LeftButton, {}, from - QPoint(200, 0));
    QTRY_COMPARE(c->recommendedPageController()->position(), 1.0);
    QVERIFY(opened.isEmpty());  // a swipe is not a tap
    // The timer keeps its own index: the next tick goes to the card after it.
    c->_autoSlide();
    // The swipe has brought the carousel to card 1, but the timer's index was still 0. The tick
    // raises it to 1, not to 2.
    QCOMPARE(c->recommendedIndex, 1);
  }

  void aThemeSwitchRecoloursTheScreen() {
    VidedOzoView* view = open();
    auto* gender = at<GenderView>(view, 0);
    QVERIFY(gender);
    click(gender->cards()[0]);
    // Goes to dark and then to light, so at least one of the two is a real change whatever theme
    // was set before.
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      // Reads a point close to the left edge, where the plain page background is expected. The
      // style sheets and the label's palette are checked as well, because each carries colours of
      // its own that a switch has to renew.
      QCOMPARE(testing::pixelOf(view, {2, 80}), t.pageBackground.rgb());
      QVERIFY(testing::styleSheetsUnder(view).contains(AppTheme::css(t.pageBackground)));
      auto* question = gender->findChild<QLabel*>("videdOzoQuestion");
      QCOMPARE(question->palette().color(QPalette::WindowText), t.textColor);
    }
  }
};

// Supplies `main` with an application object that widgets need. The class is declared in a source
// file, so its generated meta-object code has to be included below it.
QTEST_MAIN(TestStylePages)
#include "tst_style_pages.moc"
