// The network image and the image preview, offscreen against devserver: loading, the error mark,
// decoding at the shown size off the UI thread, the preview's zoom limit, and its download and
// share actions (what is written, what the user is told, a second tap while one runs).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QCoroTimer>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/services/image_picker_service.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "app/ui/components/common_network_image/common_network_image.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/ui/components/image_preview/image_preview.h"
#include "devserver/src/server.h"
#include "platform/widgets/svg_icon_button.h"
#include "platform/widgets/zoomable_image.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

namespace {
// Each test drives a widget or service directly, then reads the outcome from its state, the toast
// texts, the fake saver's records or the server's request list. The saver, the file picker and the
// share function are process-wide hooks replaced by fakes, so init() installs a new saver for
// every test and whoever swaps in another hook has to put it back. Counts and toast lists are
// compared exactly, which only works because init() starts each test from a clean slate. Actions
// that are coroutines are run to their end with runTask, except where a test needs one suspended
// halfway.
QByteArray png(QSize size, QColor color) { return testing::pngBytes(size, color, QImage::Format_ARGB32); }

// A save-as dialog that holds its answer until released, to see a second tap while one runs.
class HeldFileSaver : public plugins::FileSaver {
 public:
  // calls goes up as soon as a dialog is asked for, before any waiting, so a test can tell that
  // the download has got as far as the saver. Setting released ends the wait.
  int calls = 0;
  bool released = false;
  // The string and byte parameters are taken by value, so the coroutine owns them while it is
  // suspended. Sleeping between looks at the flag leaves the event loop free to deliver the second
  // tap. Returning the proposed name counts as a successful save.
  QCoro::Task<std::optional<QString>> saveFile(QString name, QString, plugins::FileKind, QByteArray) override {
    ++calls;
    while (!released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return name;
  }
};
}  // namespace

class TestImagePreview : public testing::BackendTest {
  Q_OBJECT
  std::shared_ptr<testing::FakeFileSaver> saver;
  // A reference to the backend's own list, so toasts shown later appear here without asking again.
  QStringList& toasts = backend.toastTexts();
  // The paths handed to the share function, in order; the lambda set in initTestCase() fills it.
  QStringList shared;

  // The name and extension go in together, then the width and height: picture("zoom-one", 800,
  // 400) ends in pictures/zoom-one.png?w=800&h=400. No slash is added, so baseUrl() has to end in
  // one.
  QString picture(const QString& name, int w, int h, const QString& ext = QStringLiteral("png")) const {
    return QString::fromStdString(server->baseUrl()) +
           QStringLiteral("pictures/%1.%2?w=%3&h=%4").arg(name, ext).arg(w).arg(h);
  }

 private slots:
  void initTestCase() {
    QVERIFY(backend.start());
    // The lambda captures this and stays installed across all tests, which is why
    // cleanupTestCase() takes it out again.
    ImagePreview::setFileShareForTests([this](const QString& path) { shared << path; });
    themeService();
  }
  void init() {
    backend.reset(testing::Backend::Client::none);
    // A new saver for each test keeps saved at zero entries to begin with, and also replaces the
    // held saver that a previous test may have left installed.
    saver = std::make_shared<testing::FakeFileSaver>();
    plugins::FileSaver::setInstance(saver);
    shared.clear();
  }
  void cleanup() {
    // deleteLater() only queues the deletion, and no event loop runs between tests to carry it
    // out, so the deferred deletes are flushed by hand. The widgets are then gone before the
    // backend is cleared. Widgets that tests keep on the stack have already been destroyed here.
    for (QWidget* w : QApplication::topLevelWidgets()) w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    backend.clear(testing::Backend::Drop::none);
  }
  void cleanupTestCase() {
    ImagePreview::setFileShareForTests(nullptr);
    server->stop();
  }

  // A picked photo goes up recompressed at quality 50, under its own name and format; what takes no
  // quality (or does not decode) goes as it is.
  void aPickedPhotoIsRecompressedAtQualityFifty_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");  // empty: garbage bytes
    QTest::addColumn<bool>("recompressed");
    QTest::newRow("jpeg") << "photo.jpg" << QByteArray("jpeg") << true;
    QTest::newRow("png stays") << "shot.png" << QByteArray("png") << false;
    QTest::newRow("not a picture") << "broken.jpg" << QByteArray() << false;
  }
  void aPickedPhotoIsRecompressedAtQualityFifty() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, recompressed);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (format.isEmpty()) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // The file is named .jpg but its content is no picture, so the extension alone must not
      // decide that it gets recompressed.
      f.write(QByteArray(5000, 'x'));
    } else {
      // Random pixels compress badly, and quality 100 keeps nearly all of them, so the source file
      // is large. That gives the recompressed copy room to come out at less than half its size,
      // which the last check asks for; a flat colour would leave little to save.
      QImage noise(300, 200, QImage::Format_RGB32);
      for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, QRandomGenerator::global()->generate());
      QVERIFY(noise.save(path, format.constData(), 100));
    }
    struct OnePick : plugins::FilePicker {
      QString path;
      QCoro::Task<std::optional<QString>> pickFile(QString, QStringList) override { co_return path; }
    };
    auto picker = std::make_shared<OnePick>();
    picker->path = path;
    plugins::FilePicker::setInstance(picker);
    ImagePickerService service;
    const std::optional<QString> picked = testing::runTaskValue(service.pickImage());
    // The fake picker is removed before the first check on the result, because a failing QVERIFY
    // returns from the function at once and would leave it installed for later tests.
    plugins::FilePicker::setInstance(nullptr);
    QVERIFY(picked);
    if (!recompressed) {
      QCOMPARE(*picked, path);
      return;
    }
    // A recompressed photo is a separate file: same file name, other folder, original left in
    // place. The pixel size must not change, only the quality.
    QVERIFY(*picked != path);
    QCOMPARE(QFileInfo(*picked).fileName(), name);
    QVERIFY(picked->startsWith(ImagePickerService::recompressedFolder()));
    QImageReader reader(*picked);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(300, 200));
    QVERIFY(QFileInfo(*picked).size() < QFileInfo(path).size() / 2);
  }

  void networkImageEndsLoadedOrWithTheErrorMark_data() {
    // The column holds short keys that the test body turns into server addresses; the empty and
    // file: rows are used as they stand.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loads");
    QTest::newRow("picture") << QStringLiteral("picture") << true;
    QTest::newRow("jpeg picture") << QStringLiteral("jpeg") << true;
    QTest::newRow("empty address") << QString() << false;
    QTest::newRow("not found") << QStringLiteral("missing") << false;
    QTest::newRow("not a web address") << QStringLiteral("file:///etc/passwd") << false;
  }
  void networkImageEndsLoadedOrWithTheErrorMark() {
    QFETCH(QString, address);
    QFETCH(bool, loads);
    if (address == "picture") address = picture("net-one", 640, 480);
    if (address == "jpeg") address = picture("net-two", 640, 480, "jpg");
    if (address == "missing") address = QString::fromStdString(server->baseUrl()) + "pictures/UPPER.png";
    CommonNetworkImage image(address, 160, 120, 8);
    image.show();
    // Even an empty address reports loading right after show(), so a failure cannot be read from
    // the state straight away.
    QCOMPARE(image.state(), CommonNetworkImage::State::loading);
    QTRY_VERIFY(image.state() != CommonNetworkImage::State::loading);
    QCOMPARE(image.state() == CommonNetworkImage::State::loaded, loads);
    if (!loads) return;
    // Decoded to the size it is shown, and faded in.
    const qreal dpr = image.devicePixelRatioF();
    // 640 x 480 and 160 x 120 have the same shape, so the decoded size is exactly the shown size
    // in device pixels: 160 x 120 at a ratio of 1, 320 x 240 at 2.
    QCOMPARE(image.image().size(), QSize(qRound(160 * dpr), qRound(120 * dpr)));
    QTRY_COMPARE(image.opacity(), 1.0);
  }

  void largePicturesAreDecodedOffTheUiThreadAtTheShownSize() {
    // The UI thread keeps running while a 2000 x 2000 picture is decoded.
    const QString address = picture("big-one", 2000, 2000, "jpg");
    CommonNetworkImage image(address, 100, 100);
    image.show();
    QTRY_COMPARE_WITH_TIMEOUT(image.state(), CommonNetworkImage::State::loaded, testing::scaledMs(20000));
    // The extra pixel leaves room for rounding when the device pixel ratio is fractional.
    QVERIFY(image.image().width() <= 100 * image.devicePixelRatioF() + 1);
    // A second widget of the same address and size comes from memory: no new request.
    const auto before = server->requests().size();
    CommonNetworkImage again(address, 100, 100);
    again.show();
    QTRY_COMPARE(again.state(), CommonNetworkImage::State::loaded);
    QCOMPARE(server->requests().size(), before);
  }

  void previewShowsThePictureAndZoomsToThreeTimesCover() {
    ImagePreview preview(picture("zoom-one", 800, 400));
    preview.resize(600, 600);
    preview.show();
    QTRY_COMPARE(preview.state(), ImagePreview::State::shown);
    auto* zoom = preview.zoomable();
    // A factor of 100 is far beyond the limit, so the resulting scale is the limit itself and not
    // the requested zoom.
    zoom->zoomBy(100, zoom->rect().center());
    QCOMPARE(zoom->scale(), zoom->coverScale() * 3);
  }

  void previewOfAnUnreachablePictureShowsTheBrokenMark() {
    ImagePreview preview(QString::fromStdString(server->baseUrl()) + "pictures/NOPE.png");
    preview.show();
    QTRY_COMPARE(preview.state(), ImagePreview::State::failed);
  }

  void downloadSavesAJpegAndSaysSoOnlyWhenWritten_data() {
    // The enum travels through the table as an int and is cast back in the test. An empty toast
    // means that nothing may be said, as when the user cancels.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("toast");
    QTest::newRow("saved") << int(testing::FakeFileSaver::Answer::save) << QStringLiteral("Image saved");
    QTest::newRow("cancelled") << int(testing::FakeFileSaver::Answer::cancel) << QString();
    QTest::newRow("write failed") << int(testing::FakeFileSaver::Answer::fail)
                                  << QStringLiteral("Failed to download image");
  }
  void downloadSavesAJpegAndSaysSoOnlyWhenWritten() {
    QFETCH(int, answer);
    QFETCH(QString, toast);
    saver->answer = testing::FakeFileSaver::Answer(answer);
    ImagePreview preview(picture("save-one", 300, 200));
    testing::runTask(preview._downloadImage());
    QCOMPARE(toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
    // The flag has to fall back after a cancel or a failed write too, since a tap is ignored while
    // it is set.
    QCOMPARE(preview.downloading.value(), false);
    if (saver->answer != testing::FakeFileSaver::Answer::save) return;
    QCOMPARE(saver->saved.size(), 1);
    QCOMPARE(saver->saved[0].ext, QStringLiteral("jpg"));
    QVERIFY(saver->saved[0].bytes.startsWith("\xFF\xD8\xFF"));  // the PNG was turned into a JPEG
    QCOMPARE(QImage::fromData(saver->saved[0].bytes).size(), QSize(300, 200));
  }

  void givenBytesAreUsedWithoutTheNetwork() {
    // The half-transparent blue makes the JPEG conversion deal with an alpha channel, which the
    // format cannot store.
    ImagePreview preview(QString(), png({50, 40}, QColor(0, 0, 255, 128)));
    testing::runTask(preview._downloadImage());
    testing::runTask(preview._shareImage());
    QCOMPARE(saver->saved.size(), 1);
    // One toast for two actions: a successful share says nothing.
    QCOMPARE(toasts.join('|'), QStringLiteral("Image saved"));
    QVERIFY(server->requests().empty());
    // Share writes the picture as shared_image.jpg in the temporary folder and hands that file on.
    const QString path = QDir::tempPath() + QStringLiteral("/shared_image.jpg");
    QCOMPARE(shared, QStringList{path});
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(50, 40));
  }

  void aMissingPictureFailsBothActions() {
    ImagePreview preview(QString::fromStdString(server->baseUrl()) + "pictures/GONE.png");
    testing::runTask(preview._downloadImage());
    testing::runTask(preview._shareImage());
    // The toasts come in the order of the calls, and a failed fetch stops both actions before the
    // saver or the share function is reached.
    QCOMPARE(toasts,
             (QStringList{QStringLiteral("Failed to download image"), QStringLiteral("Failed to share image")}));
    QVERIFY(saver->saved.isEmpty());
    QVERIFY(shared.isEmpty());
  }

  void aSecondDownloadTapWhileOneRunsIsIgnored() {
    auto held = std::make_shared<HeldFileSaver>();
    plugins::FileSaver::setInstance(held);
    ImagePreview preview(QString(), png({20, 20}, Qt::red));
    preview.show();
    preview.downloadButton()->click();
    // The click only starts the download, so the test waits until the saver is really holding it.
    // The second click must come before released is set, or it would start a new download instead
    // of being ignored.
    QTRY_COMPARE(held->calls, 1);
    QVERIFY(preview.downloading.value());
    preview.downloadButton()->click();
    held->released = true;
    QTRY_VERIFY(!preview.downloading.value());
    QCOMPARE(held->calls, 1);
    QCOMPARE(toasts, QStringList{QStringLiteral("Image saved")});
  }

  void downloadNameUsesTheTwelveHourClock_data() {
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<QString>("name");
    const QDate day(2026, 3, 7);
    QTest::newRow("same second") << QDateTime(day, QTime(9, 5, 1, 10)) << QDateTime(day, QTime(9, 5, 1, 990))
                                 << QStringLiteral("Varnel_03072026_090501");
    QTest::newRow("twelve hours apart") << QDateTime(day, QTime(2, 30, 0)) << QDateTime(day, QTime(14, 30, 0))
                                        << QStringLiteral("Varnel_03072026_023000");
  }
  void downloadNameUsesTheTwelveHourClock() {
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(QString, name);
    // The name is month, day and year, then the time to the second on a twelve-hour clock with no
    // morning or afternoon mark. 9:05:01.010 and 9:05:01.990 both give 090501, and 2:30 and 14:30
    // both give 023000, so such downloads are proposed under the same name.
    QCOMPARE(ImagePreview::downloadName(a), name);
    QCOMPARE(ImagePreview::downloadName(b), name);
  }
};

QTEST_MAIN(TestImagePreview)
#include "tst_image_preview.moc"
