// The style questionnaire's logic against devserver: the option lists, the field rules and every
// page's "Continue", the photo rule, the size check, the two forms of the request, reading the
// reply, the request end to end (whose user id, what the server keeps, a failure) and the
// carousel's timer.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/image_picker_service.h"
#include "app/modules/vided_ozo/controllers/vided_ozo_controller.h"
#include "app/modules/vided_ozo/models/style_models.h"
#include "app/modules/vided_ozo/models/vided_ozo_model.h"
#include "app/modules/vided_ozo/repository/vided_ozo_repository.h"
#include "app/ui/components/app_loader.h"
#include "devserver/src/server.h"
#include "fenmark/app/data/local/local_store.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/reactive/deps.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

using reactive::Deps;

namespace {
// Reduces a list to its titles so that single entries can be looked for by text.
QStringList titles(const QList<VidedOzoModel>& list) {
  QStringList out;
  for (const auto& m : list) out << m.title;
  return out;
}

// Goes through the form in order, since it is a list of pairs and not a lookup table. A missing
// key gives an invalid value, which reads as "" just like an empty answer; tests that care compare
// the list of keys too.
QVariant valueOf(const FormMap& form, const QString& key) {
  for (const auto& [k, v] : form)
    if (k == key) return v;
  return QVariant();
}
}  // namespace

// Runs the controller without any of its pages. Each test gets a controller of its own and acts as
// the widgets would: it writes the field texts, calls the "Continue" methods and then reads the
// pager's position, the toasts and what the server received.
class TestStyleQuestionnaire : public testing::BackendTest {
  Q_OBJECT
  std::shared_ptr<testing::FixedFilePicker> picker;
  QTemporaryDir files;
  // A reference to the backend's own list, so each toast shows up here without being copied. The
  // backend belongs to the base class and therefore exists before this member is set.
  QList<QPair<QString, int>>& toasts = backend.toasts();
  // Made in `init` and deleted in `cleanup`, so no answer, timer or page position passes from one
  // test to the next.
  VidedOzoController* c = nullptr;

  // A file of `bytes` bytes in the test's folder.
  QString fileOf(qint64 bytes, const QString& name = QStringLiteral("photo.jpg")) {
    const QString path = files.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // A run of "x" of the wanted length, which no image reader can decode. A second call with the
    // same name replaces the file.
    f.write(QByteArray(bytes, 'x'));
    return path;
  }
  // A picture (a PNG, whatever the name says) of exactly `bytes` bytes: what follows its end is
  // filler a reader skips.
  QString pictureOf(qint64 bytes, const QString& name = QStringLiteral("photo.jpg")) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Fills the PNG up with zeros. A PNG of 100 bytes asked to be 102,401 long gets 102,301 of
    // them. If the wanted size is below that of the PNG, the difference would be negative, so it
    // is held at zero.
    png.append(QByteArray(qMax<qint64>(0, bytes - png.size()), '\0'));
    const QString path = files.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Keeps the promise of the exact size in the short case, at the price of cutting the picture
    // off.
    f.write(png.left(bytes));
    return path;
  }
  // A man who answered every page up to the sizes.
  void answerAll(const QString& gender = QStringLiteral("men")) {
    // Set first because the answers below are taken from the list of this gender. The page methods
    // are called as in a real walk, so the stored answers have passed the field rules.
    c->selectedGender = gender;
    c->nameController = QStringLiteral("  Sam ");
    // At 150,000 bytes the photo is well above the minimum, and it is a file that exists, which
    // the request needs in order to carry it.
    c->imagePathController = pictureOf(150000);
    // Checks both fields and stores the trimmed name. This call and those for height and weight
    // also start page moves, so tests that need a certain page jump to it afterwards.
    c->continueFromName();
    c->toggleClothingPrefs(gender == "men" ? QStringLiteral("A Good Fit") : QStringLiteral("A fun surprise"));
    c->toggleClothingType(QStringLiteral("Casual"));
    c->toggleClothingType(gender == "men" ? QStringLiteral("Active") : QStringLiteral("Workwear"));
    c->feetController = QStringLiteral("5");
    c->inchesController = QStringLiteral("10");
    c->continueFromHeight();
    c->weightController = QStringLiteral("160");
    c->continueFromWeight();
    c->selectedBodyType = QStringLiteral("Slim");
    // Gives all ten sizes of both genders the same value. The size check then passes either way,
    // and "32" can be searched for in the sent form, where no other answer has it.
    for (auto* s : {&c->shirtSize, &c->waistSize, &c->inseamSize, &c->blazerSize, &c->shoeSize, &c->topSize,
                    &c->bottomsSize, &c->dressesSize, &c->jeanWaistSize, &c->womenShoeSize})
      s->set(QStringLiteral("32"));
  }
  // What the server has recorded for this path since the last reset, so the tests look at what
  // really arrived and not at what the client meant to send.
  std::vector<devserver::Request> styleRequests() const { return server->requestsTo("/app/redesignStyle"); }
  QStringList toastTexts() const {
    QStringList out;
    for (const auto& t : toasts) out << t.first;
    return out;
  }

 private slots:
  void initTestCase() {
    QVERIFY(files.isValid());
    QVERIFY(backend.start());
  }
  // User and token are emptied, so each test begins as a guest until it signs in. The picker
  // service is registered before the controller is made.
  void init() {
    backend.reset();
    fenmark::UserProvider::user().reset();
    fenmark::UserProvider::authToken().reset();
    picker = std::make_shared<testing::FixedFilePicker>();
    plugins::FilePicker::setInstance(picker);
    Deps::put(new ImagePickerService, {}, true);
    c = new VidedOzoController;
  }
  // The controller goes first, while the rest of the setup still exists. The loader is dismissed
  // because a test that fails halfway may leave it showing.
  void cleanup() {
    delete c;
    c = nullptr;
    Loader::dismiss();
    plugins::FilePicker::setInstance(nullptr);
    backend.clear();
  }

  // --- option lists ---

  void theOptionListsHoldTheirItemsInOrder_data() {
    // Each row gives the number of items and the two ends of a list. The count notices an item
    // lost or added in the middle, which the ends would not show.
    QTest::addColumn<QList<VidedOzoModel>>("list");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("gender") << VidedOzoConfig::gender() << 2 << "Men"
                            << "Women";
    QTest::newRow("men's preferences") << VidedOzoConfig::clothingPreference() << 4 << "A Good Fit"
                                       << "Improve My Style";
    QTest::newRow("women's preferences") << VidedOzoConfig::clothingPreferenceForWomen() << 8 << "Having my own stylist"
                                         << "Browse a personalized shop";
    QTest::newRow("men's types") << VidedOzoConfig::clothingType() << 6 << "Casual"
                                 << "Special Occasions";
    QTest::newRow("women's types") << VidedOzoConfig::clothingTypeForWomen() << 5 << "Casual"
                                   << "Social occasions";
    QTest::newRow("body types") << VidedOzoConfig::bodyType() << 4 << "Inverted Triangle"
                                << "Triangle";
    QTest::newRow("shirt") << VidedOzoConfig::sizeShirt() << 7 << "XS"
                           << "3XL";
    QTest::newRow("run") << VidedOzoConfig::sizeShirtRun() << 3 << "Too small"
                         << "Too big";
    // Whole numbers from 28 to 48 would make 21 items. The list has 15, so it leaves some out; 37
    // is one of them.
    QTest::newRow("waist") << VidedOzoConfig::sizeWaist() << 15 << "28"
                           << "48";
    // Five items from 28 to 36 are what steps of two come to.
    QTest::newRow("inseam") << VidedOzoConfig::sizeInseam() << 5 << "28"
                            << "36";
    QTest::newRow("blazer") << VidedOzoConfig::sizeBlazer() << 11 << "34"
                            << "I'm not sure";
    // Half sizes all the way from 7 to 16 would make 19 items. The list has 16, and 13.5 is among
    // those left out.
    QTest::newRow("men's shoe") << VidedOzoConfig::sizeShoe() << 16 << "7"
                                << "16";
    QTest::newRow("tops") << VidedOzoConfig::sizeTops() << 16 << "00"
                          << "24W";
    QTest::newRow("jean waist") << VidedOzoConfig::sizeJeanWaist() << 11 << "24"
                                << "I'm not sure";
    // Seventeen items are exactly what half steps from 4 to 12 come to.
    QTest::newRow("women's shoe") << VidedOzoConfig::sizeShoeForWomen() << 17 << "4"
                                  << "12";
  }
  void theOptionListsHoldTheirItemsInOrder() {
    QFETCH(QList<VidedOzoModel>, list);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    // Comes before the other two checks because taking the first or last item of an empty list is
    // not allowed; a wrong count ends the test here.
    QCOMPARE(list.size(), count);
    QCOMPARE(list.first().title, first);
    QCOMPARE(list.last().title, last);
  }

  void valuesDifferFromTitlesOnlyWhereTheListsSaySo() {
    QCOMPARE(VidedOzoConfig::gender()[0].value, QString("men"));
    QCOMPARE(VidedOzoConfig::gender()[1].value, QString("women"));
    QCOMPARE(VidedOzoConfig::gender()[1].image, std::optional<QString>("assets/svg/womens.svg"));
    // The same title stands for two values: the blazer stores "not sure", while the jean waist
    // stores the full title. Code that compares answers has to use the value of the right list.
    QCOMPARE(VidedOzoConfig::sizeBlazer().last().value, QString("not sure"));
    QCOMPARE(VidedOzoConfig::sizeJeanWaist().last().value, QString("I'm not sure"));
    QCOMPARE(VidedOzoConfig::bodyType()[1].subtitle,
             std::optional<QString>("Shoulders and waist are in similar proportion"));
    QVERIFY(!titles(VidedOzoConfig::sizeWaist()).contains("37"));
    QVERIFY(!titles(VidedOzoConfig::sizeShoe()).contains("13.5"));
    // The men's list writes "Night Out" and the women's "Night out". The texts are sent as they
    // are, so making the two alike would change what the server gets.
    QVERIFY(titles(VidedOzoConfig::clothingType()).contains("Night Out"));
    QVERIFY(titles(VidedOzoConfig::clothingTypeForWomen()).contains("Night out"));
    // Takes addresses of the lists, which works because the functions give references to lists
    // that live on and not copies.
    for (const auto* list : {&VidedOzoConfig::clothingType(), &VidedOzoConfig::sizeTops(), &VidedOzoConfig::sizeShoe()})
      for (const VidedOzoModel& m : *list) {
        QCOMPARE(m.value, m.title);
        QVERIFY(!m.image && !m.subtitle);
      }
  }

  // --- field rules ---

  void fieldRulesGiveTheirMessages_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("message");  // invalid QVariant: passes
    QTest::addColumn<bool>("cleared");      // the field was emptied and "Invalid number." told
    // A default QVariant is invalid and stands for "passes". A QVariant holding "" is valid and
    // means that the rule refuses without a text of its own, because a toast has told the reason.
    const QVariant ok;
    QTest::newRow("feet blank") << "feet"
                                << "  " << QVariant("Please enter your height(in feet)") << false;
    QTest::newRow("feet 3") << "feet"
                            << "3" << ok << false;
    QTest::newRow("feet 7") << "feet"
                            << "7" << ok << false;
    // Blanks around the number are ignored and a fraction within the range is accepted.
    QTest::newRow("feet 5.5 with blanks") << "feet"
                                          << " 5.5 " << ok << false;
    QTest::newRow("feet 2.9") << "feet"
                              << "2.9" << QVariant("Feet value should be between 3 to 7") << false;
    QTest::newRow("feet 8") << "feet"
                            << "8" << QVariant("Feet value should be between 3 to 7") << false;
    // Unreadable text has three effects at once: the rule refuses with an empty message, the field
    // is emptied and the toast appears.
    QTest::newRow("feet abc") << "feet"
                              << "abc" << QVariant("") << true;
    // Inches may be left out, unlike feet and pounds, where an empty field gets a message.
    QTest::newRow("inches empty") << "inches"
                                  << "" << ok << false;
    QTest::newRow("inches 0") << "inches"
                              << "0" << ok << false;
    QTest::newRow("inches 11") << "inches"
                               << "11" << ok << false;
    QTest::newRow("inches 12") << "inches"
                               << "12" << QVariant("Inches value should be between 0 to 11") << false;
    // A minus sign still makes a readable number, so this is a range message and the text stays in
    // the field.
    QTest::newRow("inches -1") << "inches"
                               << "-1" << QVariant("Inches value should be between 0 to 11") << false;
    QTest::newRow("inches x") << "inches"
                              << "x" << QVariant("") << true;
    QTest::newRow("lbs blank") << "lbs"
                               << "" << QVariant("Lbs cannot be empty") << false;
    QTest::newRow("lbs 30") << "lbs"
                            << "30" << ok << false;
    QTest::newRow("lbs 500") << "lbs"
                             << "500" << ok << false;
    QTest::newRow("lbs 150.5") << "lbs"
                               << "150.5" << ok << false;
    QTest::newRow("lbs 29") << "lbs"
                            << "29" << QVariant("Lbs value should be between 30 to 500") << false;
    QTest::newRow("lbs 501") << "lbs"
                             << "501" << QVariant("Lbs value should be between 30 to 500") << false;
    // A general number parser would read this as 100, which lies within 30 to 500. The rule takes
    // it for unreadable and clears the field.
    QTest::newRow("lbs 1e2") << "lbs"
                             << "1e2" << QVariant("") << true;
    // A tab counts as blank too, so it does not pass for a name.
    QTest::newRow("name blank") << "name"
                                << " \t" << QVariant("Please enter your name") << false;
    QTest::newRow("photo blank") << "photo"
                                 << "" << QVariant("Please upload an image") << false;
  }
  void fieldRulesGiveTheirMessages() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, message);
    QFETCH(bool, cleared);
    // The box holds the field's text on the controller. A rule gets the text as an argument but
    // empties this box itself, so the test has to fill the box belonging to the rule it calls.
    // Name and photo rows expect no clearing and share one.
    reactive::Rx<QString>* box = field == "feet"     ? &c->feetController
                                 : field == "inches" ? &c->inchesController
                                 : field == "lbs"    ? &c->weightController
                                                     : &c->nameController;
    box->set(text);
    std::optional<QString> got = field == "feet"     ? c->feetRule(text)
                                 : field == "inches" ? c->inchesRule(text)
                                 : field == "lbs"    ? c->lbsRule(text)
                                 : field == "name"   ? c->firstNameRule(text)
                                                     : c->photoRule(text);
    // Whether there is a message at all is compared first; an empty message and no message are
    // different results.
    QCOMPARE(got.has_value(), message.isValid());
    if (got) QCOMPARE(*got, message.toString());
    // The box is empty if the rule cleared it or if it began empty. The row of two blanks for feet
    // shows the difference: it is refused, yet its blanks have to remain.
    QCOMPARE(box->value().isEmpty(), cleared || text.isEmpty());
    if (cleared) {
      QCOMPARE(toasts.size(), 1);
      QCOMPARE(toasts[0], qMakePair(QString("Invalid number."), 3));
    } else {
      // Messages of the range and of the empty field belong at the field, so they must not produce
      // a toast as well.
      QVERIFY(toasts.isEmpty());
    }
  }

  // --- forward actions ---

  void pagesWithoutAChoiceStayWithTheirToast_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("message");
    // The column is of type int, so the enum value is converted; fetching a row of another type
    // would stop the test.
    QTest::newRow("preferences") << int(VidedOzoController::preferences) << "Please select at least one item.";
    QTest::newRow("clothing types") << int(VidedOzoController::clothingTypes) << "Please select at least one item.";
    QTest::newRow("body type") << int(VidedOzoController::bodyType) << "Please select the body type.";
  }
  void pagesWithoutAChoiceStayWithTheirToast() {
    QFETCH(int, page);
    QFETCH(QString, message);
    c->questionPageController->jumpTo(page);
    // Calls the "Continue" method of the page in the row and no other, so the same step can be
    // made before and after the choice.
    const auto forward = [&] {
      if (page == VidedOzoController::preferences) c->continueFromPreferences();
      if (page == VidedOzoController::clothingTypes) c->continueFromClothingTypes();
      if (page == VidedOzoController::bodyType) c->continueFromBodyType();
    };
    forward();
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{message, 2}}));
    // The toast alone would not show that the page stays: no move may have been started either.
    QVERIFY(!c->questionPageController->isAnimating());
    // Makes one choice for the page in the row. The same call that was refused above then has to
    // move on by one page.
    if (page == VidedOzoController::preferences) c->toggleClothingPrefs("Saving Time");
    if (page == VidedOzoController::clothingTypes) c->toggleClothingType("Leisure");
    if (page == VidedOzoController::bodyType) c->selectedBodyType = "Oval";
    forward();
    QTRY_COMPARE(c->questionPageController->position(), double(page + 1));
  }

  void togglesAddAndRemoveInTheOrderChosen() {
    c->toggleClothingPrefs("Saving Time");
    c->toggleClothingPrefs("A Good Fit");
    c->toggleClothingPrefs("Improve My Style");
    // The second toggle of the first choice takes it out of the front; the two others keep their
    // order.
    c->toggleClothingPrefs("Saving Time");
    QCOMPARE(c->selectedClothingPrefs(), (QStringList{"A Good Fit", "Improve My Style"}));
    c->toggleClothingType("Casual");
    c->toggleClothingType("Casual");
    QVERIFY(c->selectedClothingTypes().isEmpty());
  }

  void theNamePageStoresTheTrimmedNameOnlyWhenBothFieldsPass() {
    c->questionPageController->jumpTo(VidedOzoController::name);
    c->nameController = "  Ada  ";
    c->continueFromName();  // no photo yet
    QVERIFY(c->firstName().isEmpty());
    // The file is large but is no picture, and "Continue" accepts it. That method looks at whether
    // a path is there; size and content are checked earlier, when a photo is picked.
    c->imagePathController = fileOf(200000);
    c->continueFromName();
    QCOMPARE(c->firstName(), QString("Ada"));
    QTRY_COMPARE(c->questionPageController->position(), 2.0);
  }

  void heightKeepsEarlierInchesWhenTheFieldIsEmptied() {
    c->questionPageController->jumpTo(VidedOzoController::height);
    c->feetController = "5";
    c->inchesController = "5";
    // The texts in the fields are drafts. The answers `heightFeet` and `heightInches` change when
    // both rules pass.
    c->continueFromHeight();
    QCOMPARE(c->heightFeet(), QString("5"));
    QCOMPARE(c->heightInches(), QString("5"));
    c->feetController = "6";
    c->inchesController = "";
    c->continueFromHeight();
    QCOMPARE(c->heightFeet(), QString("6"));
    // Empty inches pass their rule but do not replace the stored answer, so 5 feet 5 becomes 6
    // feet 5 here and not 6 feet 0.
    QCOMPARE(c->heightInches(), QString("5"));
    c->feetController = "9";
    c->continueFromHeight();
    // Nine feet is out of range, so nothing is stored and the 6 from the last valid call stays.
    QCOMPARE(c->heightFeet(), QString("6"));
  }

  void theGreetingMovesOnByItselfAfterTwoSeconds() {
    c->questionPageController->jumpTo(VidedOzoController::greeting);
    QElapsedTimer clock;
    // Started before the call, so the time measured is not shorter than the greeting's delay.
    clock.start();
    c->redirectToClothesView();
    QTest::qWait(1500);
    // Still at exactly 2.0 after a second and a half, so not even the animation has begun.
    QCOMPARE(c->questionPageController->position(), 2.0);
    QTRY_COMPARE_WITH_TIMEOUT(c->questionPageController->position(), 3.0, testing::scaledMs(3000));
    // Sets the lower limit, while the wait above sets the upper one. The measured time includes
    // the page animation.
    QVERIFY(clock.elapsed() >= 2000);
  }

  void movesStayWithinTheTenPages() {
    // Already on the first page, so the position has to stay 0; the call after the jump does the
    // same at the last page, 9.
    c->moveToPrevious();
    QCOMPARE(c->questionPageController->position(), 0.0);
    c->questionPageController->jumpTo(VidedOzoController::results);
    c->moveToNext();
    QCOMPARE(c->questionPageController->position(), 9.0);
  }

  // --- photo ---

  void aPhotoMustBeLargerThan100KBAndAPicture_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("toast");         // "" none
    QTest::addColumn<QString>("fieldMessage");  // "" none
    QTest::addColumn<bool>("taken");
    const QString small = "Image is too small. Minimum required size is 100KB.";
    const QString notAPicture = "Could not decode image. Please upload an image.";
    // The limit is 100 times 1024, or 102,400 bytes, and has to be exceeded: one byte more is
    // taken, the limit itself is not.
    QTest::newRow("102,401 bytes") << qint64(102401) << true << ""
                                   << "" << true;
    QTest::newRow("102,400 bytes") << qint64(102400) << true << small << "" << false;
    // This file fails both rules but gets the message about size alone, so the size is looked at
    // before the content.
    QTest::newRow("10 bytes") << qint64(10) << false << small << "" << false;
    QTest::newRow("150 KB that are no picture") << qint64(150000) << false << "" << notAPicture << false;
  }
  void aPhotoMustBeLargerThan100KBAndAPicture() {
    QFETCH(qint64, bytes);
    QFETCH(bool, picture);
    QFETCH(QString, toast);
    QFETCH(QString, fieldMessage);
    QFETCH(bool, taken);
    // A path from an earlier pick. It has to survive a refused one, which an empty start could not
    // show.
    c->imagePathController = "earlier.jpg";
    const QString path = picture ? pictureOf(bytes, "room.png") : fileOf(bytes, "room.png");
    picker->next = path;
    // Runs the pick to its end before going on, so the results can be read without waiting.
    testing::runTask(c->showImagePicker());
    QCOMPARE(picker->opened, 1);
    QCOMPARE(c->imagePathController(), taken ? path : QString("earlier.jpg"));
    QCOMPARE(toastTexts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    // The two refusals are told in different places: a small file by a toast, an undecodable one
    // by the error at the field. Each row checks that the other place stays empty.
    QCOMPARE(c->photoError(), fieldMessage);
  }

  void nothingPickedChangesNothing() {
    // An empty `next` is a picker closed without a choice. It is no mistake of the user, so no
    // message may follow.
    picker->next.reset();
    testing::runTask(c->showImagePicker());
    QVERIFY(c->imagePathController().isEmpty());
    QVERIFY(toasts.isEmpty());
  }

  // --- size check ---

  void theSizeCheckNamesTheFirstMissingSize_data() {
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("message");
    // Two sizes are missing here, and the message names the blazer, which comes before the shoe.
    QTest::newRow("man without blazer and shoe")
        << "men" << QStringList{"shirt", "waist", "inseam"} << "Please choose your blazer size";
    QTest::newRow("man without shoe") << "men" << QStringList{"shirt", "waist", "inseam", "blazer"}
                                      << "Please choose your shoe size";
    // The runs say how a size fits and do not stand for the size, so the shirt is still missing.
    QTest::newRow("man with only runs") << "men" << QStringList{"shirtRun", "waistRun"}
                                        << "Please choose your shirt size";
    // Sizes from the other gender's groups do not count, even if all of them are chosen.
    QTest::newRow("man with women's sizes")
        << "men" << QStringList{"top", "bottoms", "dresses", "jean", "wshoe"} << "Please choose your shirt size";
    QTest::newRow("woman without bottoms")
        << "women" << QStringList{"top", "dresses", "jean", "wshoe"} << "Please choose your bottoms size";
    QTest::newRow("woman without jean waist")
        << "women" << QStringList{"top", "bottoms", "dresses", "wshoe"} << "Please choose your jean waist size";
    // With no gender set the women's list is checked, and its first entry is the top.
    QTest::newRow("no gender counts as women") << "" << QStringList{"shirt"} << "Please choose your top size";
  }
  void theSizeCheckNamesTheFirstMissingSize() {
    QFETCH(QString, gender);
    QFETCH(QStringList, chosen);
    QFETCH(QString, message);
    c->selectedGender = gender;
    // Links the short names in the rows to the controller's fields. A name that is not listed here
    // would give a null pointer in the loop below, so a new row needs its entry first.
    const QMap<QString, reactive::Rx<QString>*> sizes{
        {"shirt", &c->shirtSize},     {"waist", &c->waistSize},    {"inseam", &c->inseamSize},
        {"blazer", &c->blazerSize},   {"shoe", &c->shoeSize},      {"shirtRun", &c->shirtRun},
        {"waistRun", &c->waistRun},   {"top", &c->topSize},        {"bottoms", &c->bottomsSize},
        {"dresses", &c->dressesSize}, {"jean", &c->jeanWaistSize}, {"wshoe", &c->womenShoeSize}};
    // "not sure" counts as an answer like any other; the check asks whether a size is empty.
    for (const QString& s : chosen) sizes[s]->set("not sure");
    c->continueFromSizes();
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{message, 2}}));
    QVERIFY(!Loader::isShowing());
    QTest::qWait(50);
    // The short wait before this gives a request sent by mistake time to arrive, since an empty
    // list right after the call would prove nothing.
    QVERIFY(styleRequests().empty());
  }

  // --- the request's two forms ---

  void theMenAndWomenFormsUseTheirOwnKeys() {
    answerAll();
    // Clears the inches to show where the forms differ: the men's form sends "0" for an empty
    // value and the women's form sends it empty.
    c->heightInches = "";
    StyleRequestModel r = c->styleRequest();
    QStringList keys;
    for (const auto& [k, v] : r.toMenJson()) keys << k;
    // Names and order are both fixed here. Besides the changed key names, each form has the same
    // ten entries in the same places.
    QCOMPARE(keys, (QStringList{"uid", "firstNameInput", "gender", "imageVidedOZO", "preferences", "clothes_type",
                                "weightM", "ftM", "InM", "shape"}));
    QCOMPARE(valueOf(r.toMenJson(), "InM").toString(), QString("0"));
    QCOMPARE(valueOf(r.toMenJson(), "firstNameInput").toString(), QString("Sam"));
    // Nobody is signed in, so the user id is there but empty.
    QCOMPARE(valueOf(r.toMenJson(), "uid").toString(), QString(""));
    keys.clear();
    for (const auto& [k, v] : r.toWomenJson()) keys << k;
    QCOMPARE(keys, (QStringList{"uid", "firstNameInput", "gender", "imageVidedOZO", "preferences_women",
                                "clothes_type_women", "weight", "ft", "In", "shape_women"}));
    QCOMPARE(valueOf(r.toWomenJson(), "In").toString(), QString(""));
    // Lists go as their text form, the photo as a JPEG file part, a missing file not at all.
    ApiClient& client = ApiClient::instance();
    // Builds the request without sending it, so the parts can be looked at one by one.
    const HttpRequest built = client.buildRequest("POST", "app/redesignStyle", ApiBody(r.toMenJson()),
                                                  {{"Content-Type", "multipart/form-data"}}, true);
    QMap<QString, QString> fields;
    for (const TextPart& f : built.fields()) fields.insert(f.name, f.value);
    // A list becomes one text field with brackets, a comma and a blank between the items and no
    // quotes. The server gets it in this form.
    QCOMPARE(fields.value("clothes_type"), QString("[Casual, Active]"));
    QCOMPARE(fields.value("preferences"), QString("[A Good Fit]"));
    QCOMPARE(built.files().size(), 1);
    QCOMPARE(built.files()[0].name, QString("imageVidedOZO"));
    // The file's name comes from the end of its path. Its type is given as JPEG although the
    // test's bytes are a PNG.
    QCOMPARE(built.files()[0].fileName, QString("photo.jpg"));
    QCOMPARE(built.files()[0].contentType, QString("image/jpeg"));
    // Both forms go out in their own order, the photo fourth among the text fields.
    for (const FormMap& form : {r.toMenJson(), r.toWomenJson()}) {
      QStringList sent, asked;
      for (const auto& [k, v] : form) asked << k;
      // Built from each form in turn. The names are collected once from the form and once from the
      // finished parts, so a client that moved files to the end would be noticed.
      const HttpRequest req = client.buildRequest("POST", "app/redesignStyle", ApiBody(form),
                                                  {{"Content-Type", "multipart/form-data"}}, true);
      // A part is either a text or a file. Both have a name, so one function reads it from
      // whichever is there.
      for (const MultipartEntry& part : req.parts) sent << std::visit([](const auto& p) { return p.name; }, part);
      QCOMPARE(sent, asked);
      QVERIFY(std::holds_alternative<FilePart>(req.parts.at(3)));
    }
    // The request is still built when the file does not exist; the photo's part is left out, and
    // it is then up to the server to refuse.
    r.imagePath = files.filePath("gone.jpg");
    QVERIFY(client.buildRequest("POST", "x", ApiBody(r.toMenJson()), {{"Content-Type", "multipart/form-data"}}, true)
                .files()
                .isEmpty());
  }

  void choicesMadeAsAManGoOutInTheWomensForm() {
    answerAll();
    c->selectedGender = "women";
    const FormMap form = c->styleRequest().toWomenJson();
    // Changing the gender does not clear what was chosen before. "A Good Fit" is from the men's
    // list and goes out under the women's key all the same.
    QCOMPARE(valueOf(form, "preferences_women").toStringList(), QStringList{"A Good Fit"});
    QCOMPARE(valueOf(form, "gender").toString(), QString("women"));
  }

  // --- reading the reply ---

  void aReplyReadsItsProducts() {
    const QJsonObject json = QJsonDocument::fromJson(
                                 "{\"status\": true, \"image\": \"https://x/look.png\",\n"
                                 "        \"product_details\": [{\"id\": 7, \"price\": 19.5, \"title_string\": "
                                 "\"Tee\", \"redirect_url\": null},\n"
                                 "                            {\"price\": 12, \"link_string\": \"shop\"}]}")
                                 .object();
    const StyleResponseModel r = StyleResponseModel::fromJson(json);
    QCOMPARE(r.status, std::optional<bool>(true));
    QCOMPARE(r.productDetails.size(), 2);
    QCOMPARE(r.productDetails[0].id, std::optional<int>(7));
    QCOMPARE(r.productDetails[0].priceText(), QString("$19.50"));
    // A null in the reply is read as no value, just like a key that is missing.
    QVERIFY(!r.productDetails[0].redirectUrl);
    // A price without a fraction is still a number and becomes 12.0; the type check looks for
    // numbers, not for decimals.
    QCOMPARE(r.productDetails[1].price, std::optional<double>(12.0));
    QCOMPARE(ProductDetail{}.priceText(), QString("$"));
    // Writing the reply out and reading it again has to keep the products.
    const StyleResponseModel again = StyleResponseModel::fromJson(r.toJson());
    QCOMPARE(again.productDetails[0].titleString, std::optional<QString>("Tee"));
    // A null status and a missing product list are both accepted, so even a bare reply can be
    // read.
    QVERIFY(StyleResponseModel::fromJson(QJsonObject{{"status", QJsonValue::Null}}).productDetails.isEmpty());
  }

  void aValueOfAnotherTypeFailsTheWholeReply_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("price as text") << QByteArray("{\"product_details\": [{\"price\": \"19.5\"}]}");
    // The id is not cut down to 1. A fraction means that the value is not an id at all.
    QTest::newRow("id with a fraction") << QByteArray("{\"product_details\": [{\"id\": 1.5}]}");
    QTest::newRow("number for a text") << QByteArray("{\"product_details\": [{\"title_string\": 3}]}");
    QTest::newRow("status as text") << QByteArray("{\"status\": \"true\"}");
    QTest::newRow("image as number") << QByteArray("{\"image\": 1}");
    QTest::newRow("products as object") << QByteArray("{\"product_details\": {}}");
  }
  void aValueOfAnotherTypeFailsTheWholeReply() {
    QFETCH(QByteArray, json);
    // The error has to leave `fromJson`: one wrong value in one product gives no reply at all, not
    // a reply with a gap. The controller relies on this to tell the user that the request failed.
    QVERIFY_THROWS_EXCEPTION(std::exception, StyleResponseModel::fromJson(QJsonDocument::fromJson(json).object()));
  }

  // --- end to end ---

  void theAnswersGoOutAndTheResultsPageFollows() {
    QVERIFY(backend.signInDemo());
    // Puts the signed-in user where the controller finds it; the id in the sent form comes from
    // there.
    fenmark::UserProvider::loadUser();
    answerAll();
    // Puts the pager on the page the request is made from, whatever moves `answerAll` has started.
    c->questionPageController->jumpTo(VidedOzoController::sizes);
    c->continueFromSizes();
    // The loader has to be up as soon as the call returns, before any reply can have come.
    QVERIFY(Loader::isShowing());
    QTRY_COMPARE(c->questionPageController->position(), 9.0);
    // The loader is already gone when the results page is reached, so it does not cover the looks.
    QVERIFY(!Loader::isShowing());
    QVERIFY(toasts.isEmpty());
    // The timer is made when the results arrive; in the failure test further down there is none.
    QVERIFY(c->autoSlideTimer && c->autoSlideTimer->isActive());
    QCOMPARE(c->autoSlideTimer->interval(), 3000);
    QVERIFY(c->styleResponse());
    // The address carries "men" and "slim", so the look depends on the gender and on the body type
    // that were sent.
    QVERIFY(c->styleResponse()->image && c->styleResponse()->image->contains("pictures/look-men-slim"));
    QVERIFY(c->styleResponse()->productDetails.size() >= 3);
    const auto requests = styleRequests();
    QCOMPARE(requests.size(), std::size_t(1));
    const devserver::Request& sent = requests[0];
    // Fields are read with `at`, which throws if the name is missing, so a field that was not sent
    // cannot pass for an empty one.
    QCOMPARE(sent.form.at("uid"), std::string("demo-uid-0001"));
    QCOMPARE(sent.form.at("firstNameInput"), std::string("Sam"));
    QCOMPARE(sent.form.at("clothes_type"), std::string("[Casual, Active]"));
    QCOMPARE(sent.form.at("InM"), std::string("10"));
    QCOMPARE(sent.form.at("ftM"), std::string("5"));
    QCOMPARE(sent.form.at("weightM"), std::string("160"));
    QCOMPARE(sent.files.size(), std::size_t(1));
    QCOMPARE(sent.files[0].first, std::string("imageVidedOZO"));
    QVERIFY(!sent.header("authorization").empty());
    // The sizes never go out.
    for (const auto& [k, v] : sent.form) QVERIFY2(v != "32" || k == "", k.c_str());
    // The men's form has ten entries. The photo travels as a file, which leaves nine texts, and a
    // size that slipped in would make ten.
    QCOMPARE(sent.form.size(), std::size_t(9));
  }

  void aGuestSendsAnEmptyUserId() {
    answerAll("women");
    c->questionPageController->jumpTo(VidedOzoController::sizes);
    c->continueFromSizes();
    QTRY_COMPARE(c->questionPageController->position(), 9.0);
    const auto requests = styleRequests();
    QCOMPARE(requests.size(), std::size_t(1));
    // The field has to be present and empty: a guest may use the questionnaire, and the server is
    // told no user.
    QCOMPARE(requests[0].form.at("uid"), std::string(""));
    QCOMPARE(requests[0].form.at("In"), std::string("10"));
    QCOMPARE(requests[0].form.at("clothes_type_women"), std::string("[Casual, Workwear]"));
    // Without a token the header is left out or empty, while the signed-in test above expects it
    // to be filled.
    QVERIFY(requests[0].header("authorization").empty());
  }

  void aFailedRequestStaysOnTheSizesPageAndSaysSo_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    // The reply is not JSON at all, so it fails before any field is read.
    QTest::newRow("not JSON") << 502 << QByteArray("text/html") << QByteArray("<h1>Bad gateway</h1>");
    // Status 200 and valid JSON, but the price has the wrong type. A successful status is not
    // enough for the results page to open.
    QTest::newRow("price as text") << 200 << QByteArray("application/json")
                                   << QByteArray("{\"status\":true,\"product_details\":[{\"price\":\"9\"}]}");
    QTest::newRow("a refusal of the server")
        << 400 << QByteArray("application/json")
        << QByteArray("{\"success\":false,\"message\":\"gender must be men or women\"}");
  }
  void aFailedRequestStaysOnTheSizesPageAndSaysSo() {
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    devserver::ReplyOverride reply;
    reply.status = status;
    reply.contentType = type.toStdString();
    reply.body = body.toStdString();
    // Answers this one path with the prepared reply, so the failure does not depend on the answers
    // sent.
    server->overrideReply("/app/redesignStyle", reply);
    answerAll();
    c->questionPageController->jumpTo(VidedOzoController::sizes);
    c->continueFromSizes();
    QTRY_VERIFY(!Loader::isShowing());
    // Time in which a page move started by mistake would have shown itself.
    QTest::qWait(400);
    // The user stays on the sizes page with the answers kept and can press "Continue" again.
    QCOMPARE(c->questionPageController->position(), 8.0);
    QVERIFY(!c->autoSlideTimer);
    if (status == 400) {
      // A refusal is told in the server's words, not shown as an empty result.
      QCOMPARE(toastTexts(), QStringList{"gender must be men or women"});
      return;
    }
    // Replies that cannot be read have no words of the server to show, so both of these rows get
    // the client's general message.
    QCOMPARE(toastTexts(), QStringList{"We couldn't get your recommended looks. Please try again."});
  }

  void anEmptyReplyLeadsToAnEmptyResultsPage() {
    devserver::ReplyOverride reply;
    reply.contentType = "application/json";
    reply.body = "";
    server->overrideReply("/app/redesignStyle", reply);
    answerAll();
    c->questionPageController->jumpTo(VidedOzoController::sizes);
    c->continueFromSizes();
    // An empty body is not a failure: the results page opens, but the controller holds no reply.
    QTRY_COMPARE(c->questionPageController->position(), 9.0);
    QVERIFY(!c->styleResponse());
    // A tick without a reply has to leave the index at 0 and must not try to read products.
    c->_autoSlide();
    QCOMPARE(c->recommendedIndex, 0);
  }

  // --- the carousel's timer ---

  void theTickWrapsAfterTheLastProduct_data() {
    QTest::addColumn<int>("products");
    QTest::addColumn<QList<int>>("indices");
    // The index starts at 0, so the first tick gives 1 and the third returns to 0 after the last
    // product at 2.
    QTest::newRow("three") << 3 << QList<int>{1, 2, 0, 1, 2};
    // With a single product the next index wraps straight back to 0, so the carousel stays where
    // it is.
    QTest::newRow("one") << 1 << QList<int>{0, 0};
    QTest::newRow("none") << 0 << QList<int>{0, 0};
  }
  void theTickWrapsAfterTheLastProduct() {
    QFETCH(int, products);
    QFETCH(QList<int>, indices);
    StyleResponseModel r;
    for (int i = 0; i < products; ++i) r.productDetails.append(ProductDetail{});
    c->styleResponse = r;
    PageController* carousel = c->recommendedPageController();
    // No page exists here to tell the carousel how many cards it has, so the test sets the count
    // itself.
    carousel->setPageCount(products);
    QObject view;
    // The controller gets a plain object to attach to, which lets it be moved without a widget.
    carousel->attach(&view);
    for (int expected : indices) {
      c->_autoSlide();
      QCOMPARE(c->recommendedIndex, expected);
      // Each tick's move is waited for before the next tick, so the positions are compared one at
      // a time.
      QTRY_COMPARE(carousel->position(), double(expected));
    }
    // A hand swipe elsewhere leaves the timer's own index.
    if (products == 3) {
      // After the five ticks the index is 2. The carousel is put back to card 0 by hand, yet the
      // next tick goes from 2 to 0 and not from 0 to 1.
      carousel->jumpTo(0);
      c->_autoSlide();
      QCOMPARE(c->recommendedIndex, 0);
    }
  }

  // --- devserver ---

  void theServerChecksTheForm_data() {
    // Names the one thing to spoil in an otherwise complete form. The last row spoils nothing and
    // shows that the form is accepted as it stands, so each refusal is due to its change.
    QTest::addColumn<QString>("change");
    QTest::newRow("another user's id") << "uid";
    QTest::newRow("no photo") << "photo";
    QTest::newRow("unknown gender") << "gender";
    QTest::newRow("feet out of range") << "feet";
    QTest::newRow("empty preferences") << "preferences";
    QTest::newRow("unknown body type") << "shape";
    QTest::newRow("as sent, accepted") << "";
  }
  void theServerChecksTheForm() {
    QFETCH(QString, change);
    QVERIFY(backend.signInDemo());
    answerAll();
    StyleRequestModel r = c->styleRequest();
    // The user was not loaded into the provider here, so the id is written by hand to match the
    // signed-in token.
    r.uid = "demo-uid-0001";
    // The token still belongs to the demo user, so the server has to compare the two and not trust
    // the form.
    if (change == "uid") r.uid = "friend-uid-0002";
    // The client leaves out a file that does not exist, so this reaches the server as a form
    // without a photo.
    if (change == "photo") r.imagePath = files.filePath("none.jpg");
    if (change == "gender") r.gender = "other";
    if (change == "feet") r.heightFeet = "8";
    if (change == "preferences") r.preferences.clear();
    if (change == "shape") r.shape = "Square";
    ApiClient& client = ApiClient::instance();
    // An unknown gender is sent in the women's form; the men's form is for the men's value.
    const ApiBody body(r.gender == "other" ? r.toWomenJson() : r.toMenJson());
    const HeaderMap headers{{"Content-Type", "multipart/form-data"}};
    // Posts past the controller on purpose. Its own rules would refuse 8 feet or an empty choice
    // before the server could be asked.
    const QJsonValue reply = testing::runTaskValue(client.post("app/redesignStyle", body, headers));
    if (change.isEmpty()) {
      QCOMPARE(reply.toObject().value("status"), QJsonValue(true));
      return;
    }
    QCOMPARE(reply.toObject().value("success"), QJsonValue(false));
    // The message must be there, since the client shows it to the user, but its wording is left
    // open.
    QVERIFY(!reply.toObject().value("message").toString().isEmpty());
  }

  void theServerKeepsEachUsersLatestAnswers() {
    QVERIFY(backend.signInDemo());
    fenmark::UserProvider::loadUser();
    answerAll();
    VidedOzoRepositoryImpl repository;
    // Each call is run to its end before the next one starts, so the server sees the same answers
    // twice in a known order.
    const auto first = testing::runTaskValue(repository.redesignStyle(c->styleRequest()));
    const auto second = testing::runTaskValue(repository.redesignStyle(c->styleRequest()));
    // Both replies have to exist before their contents are compared below.
    QVERIFY(first && second);
    // The second run of the same user is counted: its look and its first product differ.
    QVERIFY(first->image != second->image);
    // Identical answers give another first product the second time, so a client that reused the
    // first reply would fail here.
    QVERIFY(first->productDetails[0].titleString != second->productDetails[0].titleString);
  }
};

// Starts the tests with an application object and an event loop, which the timers, page moves and
// requests need. The generated meta-object code is included below because the class is declared in
// this source file.
QTEST_MAIN(TestStyleQuestionnaire)
#include "tst_style_questionnaire.moc"
