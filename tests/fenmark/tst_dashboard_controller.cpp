// The design dashboard's logic against the local backend: picking and checking the room photo,
// the design request and its replies, starting over, and saving the result.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "devserver/src/server.h"
#include "fenmark/app/data/local/local_store.h"
#include "fenmark/app/data/remote/api_service.h"
#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"
#include "fenmark/app/modules/dashboard/models/image_design_model.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/plugins/photos_permission/photos_permission.h"
#include "platform/reactive/spawn.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/http_client.h"
#include "tests/support/time_scale.h"

using fenmark::DashboardController;
using plugins::PermissionStatus;
using Toasts = QList<QPair<QString, int>>;

namespace {
// Stands in for the system's photo permission: status() gives one preset value and request()
// another, and the counters show which calls the controller made. Asking does not change the
// current status, so a test sets both values itself.
class FakePermission : public plugins::PhotosPermission {
 public:
  PermissionStatus current = PermissionStatus::granted;
  PermissionStatus answer = PermissionStatus::granted;
  // Separate counters tell a request apart from a trip to the settings, two outcomes that both
  // leave the picker closed.
  int asked = 0, settingsOpened = 0;
  QCoro::Task<PermissionStatus> status() override { co_return current; }
  QCoro::Task<PermissionStatus> request() override {
    ++asked;
    co_return answer;
  }
  QCoro::Task<bool> openAppSettings() override {
    ++settingsOpened;
    co_return true;
  }
};

// A real, decodable PNG of one colour, small enough to stay far below the size limit.
QByteArray pngBytes(int w = 64, int h = 48) { return testing::pngBytes(QSize(w, h), QColor(120, 140, 160)); }
}  // namespace

// One server and one set of fakes serve the whole class, and init() puts them back to a known
// state before each test and data row. The fakes are shared with the plugin registries, so a
// change made through these pointers is what the controller meets.
class TestDashboardController : public testing::BackendTest {
  Q_OBJECT
  std::shared_ptr<testing::FixedFilePicker> picker;
  std::shared_ptr<FakePermission> permission;
  std::shared_ptr<testing::FakeFileSaver> saver;
  QTemporaryDir files;
  Toasts& toasts = backend.toasts();

  // Returns the full path. Writing the same name again replaces the earlier content, and the file
  // is closed, and so flushed, when f goes out of scope.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // onInit() is called by hand because no screen creates the controller here.
  std::unique_ptr<DashboardController> controller() {
    auto c = std::make_unique<DashboardController>();
    c->onInit();
    return c;
  }
  // A controller with an accepted photo and a room type.
  std::unique_ptr<DashboardController> ready(const QString& photo, const QString& type = "Living Room") {
    // Sets the values directly, passing by the picker, the permission and the photo checks, so
    // that tests of the design request do not depend on them.
    auto c = controller();
    c->pickedImage.set(photo);
    c->selectedRoomType.set(type);
    return c;
  }
  // Reads from the backend what it stored for the signed-in user, with that user's token and a
  // client separate from the app's own. Callers take the first entry as the latest design.
  QJsonArray history() {
    testing::HttpClient http(QString::fromStdString(server->baseUrl()));
    const QByteArray bearer = "Bearer " + fenmark::UserProvider::authToken().value_or("").toUtf8();
    const auto reply = http.get(http.url("app/redesign/history"), {{"Authorization", bearer}});
    return reply.json.value("data").toArray();
  }

 private slots:
  void initTestCase() {
    QVERIFY(backend.start());
    picker = std::make_shared<testing::FixedFilePicker>();
    permission = std::make_shared<FakePermission>();
    saver = std::make_shared<testing::FakeFileSaver>();
    // The fakes have to be registered before a controller uses the plugins, or the real dialogs
    // would be called.
    plugins::FilePicker::setInstance(picker);
    plugins::PhotosPermission::setInstance(permission);
    plugins::FileSaver::setInstance(saver);
    fenmark::APIService::resetForTests();
    fenmark::APIService::initializeAPIService();
    ApiClient::initialize({{"Accept", "application/json"}}, {});
  }
  // Assigning a fresh FakePermission into the existing object clears its counters and keeps the
  // registered instance. With next reset, the picker acts as cancelled until a test sets a file.
  void init() {
    *permission = FakePermission();
    picker->next.reset();
    picker->opened = 0;
    saver->saved.clear();
    saver->answer = testing::FakeFileSaver::Answer::save;
    backend.reset(testing::Backend::Client::none);
    // Comes after the reset, so that each test starts signed in even when the one before it ended
    // the session.
    QVERIFY(backend.signInDemo());
    fenmark::UserProvider::loadUser();
  }
  void cleanup() { backend.clear(testing::Backend::Drop::none); }
  // The registries hold shared pointers, so the fakes are taken out of them here instead of living
  // on past the test.
  void cleanupTestCase() {
    plugins::FilePicker::setInstance(nullptr);
    plugins::PhotosPermission::setInstance(nullptr);
    plugins::FileSaver::setInstance(nullptr);
    server->stop();
  }

  void aPhotoIsCheckedBySizeAndContent_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("toast");
    // The limit itself still passes: 5 * 1024 * 1024 = 5242880 bytes. The next row is one byte
    // over it.
    QTest::newRow("exactly 5 MiB") << qint64(5242880) << true << QString();
    QTest::newRow("one byte more") << qint64(5242881) << true << QString("Image must be 5MB or less");
    // A size of 0 means the bytes are written without padding. The name ends in .png, so only a
    // look at the content can refuse it.
    QTest::newRow("text named .png") << qint64(0) << false << QString("Could not decode image");
  }
  void aPhotoIsCheckedBySizeAndContent() {
    QFETCH(qint64, size);
    QFETCH(bool, picture);
    QFETCH(QString, toast);
    QByteArray bytes = picture ? pngBytes() : QByteArray("just some words, no picture at all");
    // Bytes after a PNG's end are not read by its decoder: the file still holds the picture.
    if (size > 0) bytes.append(QByteArray(size - bytes.size(), '\0'));
    picker->next = writeFile("room.png", bytes);
    auto c = controller();
    // An earlier photo is in place, so the refused rows also prove that a failed pick clears it
    // and does not leave the old one selected.
    c->pickedImage.set(writeFile("earlier.png", pngBytes()));
    bool sawUploading = false;
    // The flag is back to false by the time the task has run, so the listener remembers whether it
    // was ever true.
    c->isUploading.listen(c.get(), [&](bool v) { sawUploading = sawUploading || v; });
    testing::runTask(c->uploadImage());
    QVERIFY(sawUploading);
    QVERIFY(!c->isUploading());
    // An empty toast marks the accepted row, so this one line covers both outcomes.
    QCOMPARE(c->isImageSelected(), toast.isEmpty());
    if (toast.isEmpty()) {
      QCOMPARE(c->pickedImage(), *picker->next);
      QVERIFY(toasts.isEmpty());
    } else {
      QCOMPARE(toasts.size(), 1);
      QCOMPARE(toasts.first().first, toast);
      // The two refusals differ in their second value as well: 3 for the size, 2 for content that
      // cannot be decoded.
      QCOMPARE(toasts.first().second, picture ? 3 : 2);
    }
  }

  void thePermissionDecidesWhetherThePickerOpens_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("settings");
    using P = PermissionStatus;
    QTest::newRow("granted") << int(P::granted) << int(P::granted) << true << 0 << 0;
    // The first status does not let the picker open, so one request is made and its answer
    // decides.
    QTest::newRow("denied, then granted") << int(P::denied) << int(P::granted) << true << 1 << 0;
    QTest::newRow("denied, then denied") << int(P::denied) << int(P::denied) << false << 1 << 0;
    // The answer is set to granted on purpose: if the controller asked anyway, the picker would
    // open and the row would fail. It must go to the settings instead.
    QTest::newRow("permanently denied") << int(P::permanentlyDenied) << int(P::granted) << false << 0 << 1;
    // Neither a request nor the settings are tried, and again a granted answer would give away a
    // request made by mistake.
    QTest::newRow("restricted") << int(P::restricted) << int(P::granted) << false << 0 << 0;
  }
  void thePermissionDecidesWhetherThePickerOpens() {
    QFETCH(int, status);
    QFETCH(int, answer);
    QFETCH(bool, opens);
    QFETCH(int, asked);
    QFETCH(int, settings);
    permission->current = PermissionStatus(status);
    permission->answer = PermissionStatus(answer);
    // A good photo is always waiting, so whether one ends up selected depends on the permission
    // alone.
    picker->next = writeFile("room.png", pngBytes());
    auto c = controller();
    testing::runTask(c->uploadImage());
    QCOMPARE(picker->opened, opens ? 1 : 0);
    QCOMPARE(permission->asked, asked);
    QCOMPARE(permission->settingsOpened, settings);
    QCOMPARE(c->isImageSelected(), opens);
    QVERIFY(!c->isUploading());
  }

  void aCancelledPickLeavesNoPhoto() {
    auto c = controller();
    c->pickedImage.set(writeFile("earlier.png", pngBytes()));
    // No file was set for the picker after init(), which is how it reports a cancelled dialog. The
    // earlier photo is dropped and no message appears.
    testing::runTask(c->uploadImage());
    QVERIFY(!c->isImageSelected());
    QVERIFY(toasts.isEmpty());
  }

  void generateChecksThePhotoFirstThenTheType() {
    auto c = controller();
    // Both photo and type are missing here, yet only the photo is complained about. The second
    // call has the photo and reaches the check of the type.
    testing::runTask(c->generateImage());
    c->pickedImage.set(writeFile("room.png", pngBytes()));
    testing::runTask(c->generateImage());
    QCOMPARE(toasts, (Toasts{{"Please choose an image to continue.", 3}, {"Room type must be selected.", 3}}));
    QVERIFY(!c->isResultShown());
    // Both checks must stop the call before anything is sent.
    QVERIFY(server->requestsTo("/app/redesign").empty());
  }

  void aDesignShowsTheResultAndItsProducts() {
    // The name has a blank and a capital extension, so any tidying of it on the way to the backend
    // would show in the checks below.
    auto c = ready(writeFile("Room Photo.JPG", pngBytes(320, 200)));
    c->selectedRoomTheme.set("Coastal");
    bool sawGenerating = false;
    c->isGenerating.listen(c.get(), [&](bool v) { sawGenerating = sawGenerating || v; });
    testing::runTask(c->generateImage());
    QVERIFY(sawGenerating);
    QVERIFY(toasts.isEmpty());
    QVERIFY(c->isResultShown());
    // The screen ends the generating state once the picture has loaded.
    QVERIFY(c->isGenerating());
    // The address must be the one from the backend's reply, on this server and under its results
    // path.
    QVERIFY(c->generatedImageUrl().startsWith(QString::fromStdString(server->baseUrl()) + "design/results/"));
    QCOMPARE(c->designResult().productDetails.size(), 4);
    // The backend got the photo under its own name, with the extension as written as its type.
    const QJsonObject latest = history().first().toObject();
    // The choices are shown with capitals but sent in lower case: "Living Room" arrives as "living
    // room".
    QCOMPARE(latest.value("room_type").toString(), QString("living room"));
    QCOMPARE(latest.value("theme").toString(), QString("coastal"));
    QCOMPARE(latest.value("file_name").toString(), QString("Room Photo.JPG"));
    QCOMPARE(latest.value("content_type").toString(), QString("image/JPG"));
    const auto sent = server->requestsTo("/app/redesign").back();
    QCOMPARE(QString::fromStdString(sent.form.at("uid")), QString("demo-uid-0001"));
    // Plays the part of the screen reporting that the picture has loaded. The state may change a
    // little later, hence the waiting check.
    c->onImageLoaded(true);
    QTRY_VERIFY(!c->isGenerating());
  }

  void withoutAThemeTheFormCarriesNone() {
    auto c = ready(writeFile("room.png", pngBytes()));
    testing::runTask(c->generateImage());
    const auto sent = server->requestsTo("/app/redesign").back();
    QCOMPARE(QString::fromStdString(sent.form.at("room_type")), QString("living room"));
    // With no theme chosen the field is absent altogether, which is not the same as being sent
    // empty.
    QVERIFY(sent.form.find("theme") == sent.form.end());
    QCOMPARE(history().first().toObject().value("theme").toString(), QString());
  }

  // A design asked, started over and asked again: the first one's answer, arriving last, shows
  // nothing; neither does an answer that arrives after the dashboard has gone.
  void onlyTheDesignAskedLastShows_data() {
    QTest::addColumn<bool>("dashboardGoes");
    QTest::newRow("asked again") << false;
    QTest::newRow("the dashboard gone") << true;
  }
  void onlyTheDesignAskedLastShows() {
    QFETCH(bool, dashboardGoes);
    const QString photo = writeFile("room.png", pngBytes());
    devserver::ReplyOverride late;
    // A valid reply with its own image address and no products. Should it ever be shown, the
    // checks on the address and on the four products would fail.
    late.body = R"({"status": true, "image": "http://127.0.0.1:1/earlier.jpg", "product_details": []})";
    // Used up by one request, so the later design gets the backend's normal answer without the
    // delay.
    late.times = 1;
    late.delayMs = testing::scaledMs(600);
    QVERIFY(server->overrideReply("/app/redesign", late));
    auto c = ready(photo);
    bool earlierDone = false;
    // Sets the flag once the wrapped task has ended, whatever became of the controller. The lambda
    // captures nothing and takes the task by value, so the coroutine keeps all it needs in its own
    // frame after the call returns.
    auto finish = [](QCoro::Task<> task, bool* done) -> QCoro::Task<> {
      co_await task;
      *done = true;
    };
    reactive::spawn(finish(c->generateImage(), &earlierDone), "test.earlierDesign");
    // Waits until the first request has reached the server. Going on sooner could let the later
    // request take the delayed reply, or destroy the controller before anything was sent.
    QTRY_COMPARE(server->requestsTo("/app/redesign").size(), std::size_t(1));
    if (dashboardGoes) {
      // The controller is destroyed while its own coroutine still waits for the reply. The task
      // must then end without touching it.
      c.reset();
    } else {
      c->onReDesign();
      // Starting over calls for a new choice of photo and type, and a different room is picked for
      // the second design.
      c->pickedImage.set(photo);
      c->selectedRoomType.set("Bedroom");
      testing::runTask(c->generateImage());
      // Guards the test's own premise: if the delayed reply had already come, the order under test
      // would not have happened.
      QVERIFY2(!earlierDone, "the later design must answer first");
    }
    // Allows for the reply's delay plus a scaled margin for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(earlierDone, late.delayMs + testing::scaledMs(5000));
    // Where the dashboard is gone there is no state to look at, and only the absence of toasts can
    // be checked.
    if (c) {
      QVERIFY(c->isResultShown());
      QVERIFY(c->generatedImageUrl().startsWith(QString::fromStdString(server->baseUrl()) + "design/results/"));
      QCOMPARE(c->designResult().productDetails.size(), 4);
    }
    QVERIFY(toasts.isEmpty());
  }

  void aRefusedDesignResetsTheDashboard_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("body");
    QTest::addColumn<Toasts>("expected");
    const QString failed = "Image generation failed! Please try again.";
    // This exact text, with its spelling and final newline, is turned into a longer explanation.
    // The match must go by what the backend sends, so the spelling belongs to it.
    QTest::newRow("invalid picture") << 200 << "text/plain"
                                     << "Some error occured\n"
                                     << Toasts{{"Uploaded image is invalid or room type selected does not match the "
                                                "uploaded image type. Please try again with valid room image.",
                                                2}};
    // Other plain text is shown as it came, with the blanks at both ends trimmed.
    QTest::newRow("other text") << 201 << "text/plain"
                                << "  Try a brighter photo  " << Toasts{{"Try a brighter photo", 2}};
    QTest::newRow("status false") << 200 << "application/json"
                                  << R"({"status": false})" << Toasts{{failed, 2}};
    // A success without an image has nothing to show and counts as a failure.
    QTest::newRow("status true, no image") << 200 << "application/json"
                                           << R"({"status": true})" << Toasts{{failed, 2}};
    // A 202 is not a finished design. Its text is taken from "message" here and from "response" in
    // the next row.
    QTest::newRow("202 with message") << 202 << "application/json"
                                      << R"({"message": "Queued"})" << Toasts{{"Queued", 2}};
    QTest::newRow("202 with response") << 202 << "application/json"
                                       << R"({"response": "Busy"})" << Toasts{{"Busy", 2}};
    QTest::newRow("server error") << 500 << "application/json"
                                  << R"({"status": 400})" << Toasts{{failed, 2}};
    // Status and image look fine, but product_details is a number. Reading the reply fails, and
    // the user gets the general message instead of a half-filled result.
    QTest::newRow("wrongly typed reply") << 200 << "application/json"
                                         << R"({"status": true, "image": "http://x/a.jpg", "product_details": 5})"
                                         << Toasts{{failed, 2}};
    // Two toasts in a fixed order: first the ended session, then the failure of the design itself.
    QTest::newRow("session ended") << 401 << "application/json"
                                   << R"({"status": 401})"
                                   << Toasts{{"Session expired! Please login again", 2}, {failed, 2}};
  }
  void aRefusedDesignResetsTheDashboard() {
    QFETCH(int, status);
    QFETCH(QString, type);
    QFETCH(QString, body);
    QFETCH(Toasts, expected);
    devserver::ReplyOverride reply;
    reply.status = status;
    reply.contentType = type.toStdString();
    reply.body = body.toStdString();
    QVERIFY(server->overrideReply("/app/redesign", reply));
    auto c = ready(writeFile("room.png", pngBytes()));
    c->selectedRoomTheme.set("Modern");
    auto* firstCover = c->spoilerController();
    testing::runTask(c->generateImage());
    QCOMPARE(toasts, expected);
    QVERIFY(!c->isResultShown());
    QVERIFY(!c->isGenerating());
    // Photo, type and theme are all cleared, so after any refusal the user starts again from an
    // empty dashboard.
    QVERIFY(!c->isImageSelected());
    QVERIFY(!c->isTypeSelected());
    QVERIFY(!c->isThemeSelected());
    QVERIFY(c->spoilerController() != firstCover);
    QVERIFY(c->spoilerController()->isEnabled());
    // Only a 401 signs the user out; every other refusal must leave the user in place.
    QCOMPARE(!fenmark::UserProvider::user().has_value(), status == 401);
  }

  void productValuesAreRead_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("id");
    // A number is written with two decimals, so 12 becomes "12.00", and a numeric id becomes text.
    QTest::newRow("number price") << R"({"price": 12, "id": 7})"
                                  << "12.00"
                                  << "7";
    // A price that is already text is kept as it is: "12.5" does not become "12.50".
    QTest::newRow("text price") << R"({"price": "12.5", "id": "a-1"})"
                                << "12.5"
                                << "a-1";
    // 3.456 is rounded to "3.46". The id is missing and stays unset, which value_or() turns into
    // an empty string.
    QTest::newRow("fractional price") << R"({"price": 3.456})"
                                      << "3.46"
                                      << "";
  }
  void productValuesAreRead() {
    QFETCH(QString, json);
    QFETCH(QString, price);
    QFETCH(QString, id);
    const auto p = fenmark::ProductDetail::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    QCOMPARE(p.price.value_or(""), price);
    QCOMPARE(p.id.value_or(""), id);
  }

  // Each row holds a single value of the wrong type or form, so it alone must make the whole reply
  // fail. The controller shows such a failure as its general message.
  void aWronglyTypedProductFailsTheReply_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("title as number") << R"({"product_details": [{"title_string": 3}]})";
    QTest::newRow("bad date") << R"({"product_details": [{"lastmodified": "yesterday"}]})";
    QTest::newRow("status as text") << R"({"status": "true"})";
  }
  void aWronglyTypedProductFailsTheReply() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             fenmark::ImageDesignModel::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
  }

  void theSaveNameIsOnTheTwelveHourClock() {
    // 14:05:09 on 7 March 2025 gives month, day, year and then 020509, as the hour 14 is written
    // 02.
    const QDateTime afternoon(QDate(2025, 3, 7), QTime(14, 5, 9));
    QCOMPARE(DashboardController::saveName(afternoon), QString("Fenmark_03072025_020509"));
    // The hour after midnight is written 12 and not 00, so 00:00:01 becomes 120001.
    QCOMPARE(DashboardController::saveName(QDateTime(QDate(2025, 12, 31), QTime(0, 0, 1))),
             QString("Fenmark_12312025_120001"));
  }

  void downloadSavesTheResultUnchanged_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<Toasts>("expected");
    QTest::newRow("saved") << int(testing::FakeFileSaver::Answer::save) << Toasts{{"Image saved", 1}};
    // Cancelling the dialog is the user's choice: nothing is said.
    QTest::newRow("cancelled") << int(testing::FakeFileSaver::Answer::cancel) << Toasts{};
    QTest::newRow("write fails") << int(testing::FakeFileSaver::Answer::fail)
                                 << Toasts{{"Failed to download image", 4}};
  }
  void downloadSavesTheResultUnchanged() {
    QFETCH(int, answer);
    QFETCH(Toasts, expected);
    saver->answer = testing::FakeFileSaver::Answer(answer);
    auto c = ready(writeFile("room.png", pngBytes(200, 120)));
    // The design is made for real first, so that there is a picture on the server to download. It
    // adds no toast of its own, and the list below holds only those of the download.
    testing::runTask(c->generateImage());
    QVERIFY(!c->generatedImageUrl().isEmpty());
    testing::runTask(c->downloadImage());
    QCOMPARE(toasts, expected);
    if (answer == int(testing::FakeFileSaver::Answer::save)) {
      QCOMPARE(saver->saved.size(), 1);
      // The rest of the name depends on the moment of saving; its format has a test of its own.
      QVERIFY(saver->saved.first().name.startsWith("Fenmark_"));
      QCOMPARE(saver->saved.first().ext, QString("jpg"));
      testing::HttpClient http(QString::fromStdString(server->baseUrl()));
      // path() begins with a slash while the client's url() takes paths without one, so the first
      // character is cut off.
      const QString path = QUrl(c->generatedImageUrl()).path().mid(1);
      // The saved bytes must equal what the server delivers, which rules out decoding the picture
      // and writing it anew.
      QCOMPARE(saver->saved.first().bytes, http.get(http.url(path)).body);
    }
  }

  void aResultThatCannotBeFetchedIsNotSaved() {
    auto c = controller();
    // The address is set directly, without a design, and names a file the server does not have.
    c->generatedImageUrl.set(QString::fromStdString(server->baseUrl()) + "design/results/nothing-here.jpg");
    testing::runTask(c->downloadImage());
    QCOMPARE(toasts, (Toasts{{"Failed to download image", 4}}));
    // The toast is the same as for a failed write, so the empty list is what shows that the saver
    // was never given an error page to store.
    QVERIFY(saver->saved.isEmpty());
  }
};

// Unlike a test of requests alone, this one makes an application with GUI support, since it works
// with pictures and a screen's controller.
QTEST_MAIN(TestDashboardController)
#include "tst_dashboard_controller.moc"
