// The share dialog and the share service: the share pages each network gets, the share sheet when
// no browser can open them, the copied link, and the dialog's buttons.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "app/data/config/theme_service.h"
#include "app/data/services/share_service.h"
#include "app/ui/dialogs/share_chat_dialog.h"
#include "app/ui/dialogs/share_sheet.h"
#include "app/utils/common_toast.h"
#include "platform/engine/widget_host.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/widgets/modal_overlay.h"
#include "tests/support/test_support.h"
#include "tests/support/app_window.h"

using widgets::ModalOverlay;

namespace {
// Exercises the share service and its dialogs without leaving the process: hooks set in init()
// catch each URL to be opened, each text or picture for the share sheet, and a toast sink catches
// the messages. The recorders are emptied before each case, so exact counts can be compared.
// Service cases run a coroutine to its end with runTask(), while dialog cases click real buttons
// and wait where the effect may come later. The hooks are static and capture the test object, so
// cleanup() removes them after each case; the toast sink is set once for the run.
const QString kLink = QStringLiteral("https://varnel.example/share/abc?sprom=a%2Bb&x=1#top");
}

class TstShareDialog : public QObject {
  Q_OBJECT
  std::unique_ptr<testing::IsolatedStore> store_;
  // Borrowed from host_ and set only between init() and cleanup().
  QWidget* window_ = nullptr;
  testing::HostWindow host_;
  QList<QUrl> opened_;
  // What the opener hook reports back to the launcher; false plays a machine where no page can be
  // opened.
  bool browserWorks_ = true;
  QStringList sheet_;
  QList<QPair<QString, QImage>> pictures_;
  QStringList toasts_;
  ShareService service_;

 private slots:
  void initTestCase() {
    store_ = std::make_unique<testing::IsolatedStore>();
    MyToast::setSink([this](const QString& m, int) { toasts_ << m; });
  }
  void init() {
    window_ = host_.window();
    QVERIFY(host_.show());
    themeService()->setThemeMode(AppThemeMode::light);
    opened_.clear();
    sheet_.clear();
    toasts_.clear();
    // Undoes the false left by the cases without a browser, which do not restore it themselves.
    browserWorks_ = true;
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& url) {
      opened_ << url;
      return browserWorks_;
    });
    ShareService::setShareSheet([this](const QString& text) { sheet_ << text; });
    pictures_.clear();
    ShareService::setImageSheet([this](const QString& path, const QImage& image) { pictures_.append({path, image}); });
  }
  void cleanup() {
    host_.close();
    window_ = nullptr;
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    ShareService::setShareSheet(nullptr);
    ShareService::setImageSheet(nullptr);
  }

  // A picture is shared as itself: the image and a kept copy's address on the clipboard, the copy
  // staying until the next share (each share its own file), the picture in the sheet.
  void aPictureIsSharedAsTheImageItself() {
    // Points QStandardPaths at test locations, so files written below them stay out of the user's
    // own folders. The switch is process-wide and is not turned back here.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString source = dir.filePath("shared_image.jpg");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(source, "JPG"));
    testing::runTask(service_.shareFile(source));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime && mime->hasImage());
    QCOMPARE(qvariant_cast<QImage>(mime->imageData()).size(), QSize(40, 30));
    QCOMPARE(mime->urls().size(), 1);
    // Kept as a string of its own: the next share replaces the clipboard's content, and the mime
    // pointer must not be used after that.
    const QString first = mime->urls().first().toLocalFile();
    QVERIFY(QFileInfo(first).isFile());
    QVERIFY(first.startsWith(ShareService::sharedFolder()));
    QCOMPARE(pictures_.size(), 1);
    QCOMPARE(pictures_[0].first, first);
    QCOMPARE(pictures_[0].second.size(), QSize(40, 30));
    QVERIFY(sheet_.isEmpty());

    // The same temporary file written again for a second picture: a new copy, the first one gone.
    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(source, "JPG"));
    // Keeps the two shares from falling within the same millisecond.
    QTest::qWait(2);
    testing::runTask(service_.shareFile(source));
    // value(0) yields an empty address when the list is empty, so a missing URL fails the file
    // check below and does not index out of range.
    const QString second = QGuiApplication::clipboard()->mimeData()->urls().value(0).toLocalFile();
    QVERIFY(second != first);
    QVERIFY(QFileInfo(second).isFile());
    QVERIFY(!QFileInfo::exists(first));
    // The size tells the pictures apart: 20 by 20 is the second, while a stale copy would still
    // read 40 by 30.
    QCOMPARE(QImage(second).size(), QSize(20, 20));

    // Anything that is not a picture is offered by its path, as before.
    const QString text = dir.filePath("notes.txt");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    testing::runTask(service_.shareFile(text));
    // The list is compared whole, so this also shows that neither picture share put a text in the
    // sheet.
    QCOMPARE(sheet_, QStringList{QDir::toNativeSeparators(text)});
  }

  // The picture sheet shows the picture, says what was done, and opens the kept copy's folder.
  void thePictureSheetShowsThePictureAndOpensItsFolder() {
    QTemporaryDir dir;
    const QString kept = dir.filePath("varnel-image.png");
    QImage green(60, 40, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(green.save(kept));
    ShareSheet::openImage(kept, green);
    ModalOverlay* overlay = nullptr;
    // The assignment runs again on each retry until an overlay is up, which leaves the pointer set
    // for the lines below.
    QTRY_VERIFY((overlay = ModalOverlay::topmost(window_)));
    auto* picture = overlay->findChild<QLabel*>("shareSheetPicture");
    QVERIFY(picture && !picture->pixmap().isNull());
    QVERIFY(overlay->findChild<QLabel*>("shareSheetText")->text().startsWith("Image copied"));
    QTest::mouseClick(overlay->findChild<QPushButton*>("shareSheetOpenFolder"), Qt::LeftButton);
    QCOMPARE(opened_.size(), 1);
    // The folder is opened through the same launcher as web pages, so the opener hook records it
    // as a file URL.
    QCOMPARE(opened_.first(), QUrl::fromLocalFile(QFileInfo(dir.path()).absoluteFilePath()));
    QTRY_VERIFY(!ModalOverlay::topmost(window_));
  }

  // Each network's page gets the whole link as one query value, "&" and "#" included.
  void networksGetTheirSharePage_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("key");
    QTest::newRow("whatsapp") << "whatsapp"
                              << "https://api.whatsapp.com/send?text="
                              << "text";
    // The fixed text parameter comes first here, so the link is looked up under "url" and the
    // prefix pins the text.
    QTest::newRow("twitter") << "twitter"
                             << "https://twitter.com/intent/tweet?text=Varnel&url="
                             << "url";
    QTest::newRow("facebook") << "facebook"
                              << "https://www.facebook.com/sharer/sharer.php?u="
                              << "u";
    QTest::newRow("linkedin") << "linkedin"
                              << "https://www.linkedin.com/sharing/share-offsite/?url="
                              << "url";
  }
  void networksGetTheirSharePage() {
    QFETCH(QString, network);
    QFETCH(QString, prefix);
    QFETCH(QString, key);
    // LinkedIn is the last branch and takes any name not matched before it; a mistyped row would
    // land there and fail on the prefix.
    QCoro::Task<> task = network == "whatsapp"   ? service_.shareToWhatsApp(kLink)
                         : network == "twitter"  ? service_.shareToTwitter(kLink)
                         : network == "facebook" ? service_.shareToFacebook(kLink)
                                                 : service_.shareToLinkedIn(kLink);
    testing::runTask(std::move(task));
    QCOMPARE(opened_.size(), 1);
    const QString sent = QString::fromLatin1(opened_.first().toEncoded());
    QVERIFY2(sent.startsWith(prefix), qPrintable(sent));
    // A bare "#" would start a fragment and cut the link short for the network, so it has to
    // travel as "%23".
    QVERIFY(!sent.contains('#'));
    // Decoding once must return the link exactly. Its "%2B" has to be sent as "%252B", which
    // decodes to "%2B"; sent as it stands, it would come back as "+". Likewise a bare "&" would
    // end the value before "x=1".
    QCOMPARE(QUrlQuery(opened_.first()).queryItemValue(key, QUrl::FullyDecoded), kLink);
    QVERIFY(sheet_.isEmpty());
  }

  void withoutABrowserTheSheetGetsTheLink_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<bool>("sheet");
    QTest::newRow("twitter") << "twitter" << true;
    QTest::newRow("facebook") << "facebook" << true;
    QTest::newRow("linkedin") << "linkedin" << true;
    QTest::newRow("whatsapp has no fallback") << "whatsapp" << false;
  }
  void withoutABrowserTheSheetGetsTheLink() {
    QFETCH(QString, network);
    QFETCH(bool, sheet);
    // Set after init() has reset it. The opener still records the URL but reports failure, which
    // is what sends the service to its fallback.
    browserWorks_ = false;
    QCoro::Task<> task = network == "whatsapp"   ? service_.shareToWhatsApp(kLink)
                         : network == "twitter"  ? service_.shareToTwitter(kLink)
                         : network == "facebook" ? service_.shareToFacebook(kLink)
                                                 : service_.shareToLinkedIn(kLink);
    testing::runTask(std::move(task));
    QCOMPARE(sheet_, sheet ? QStringList{kLink} : QStringList{});
    // Where nothing else opens, the user hears that nothing was shared.
    QCOMPARE(toasts_, sheet ? QStringList{} : QStringList{"WhatsApp could not be opened"});
  }

  void copyLinkCopiesTheLinkItWasOpenedWith() {
    ModalOverlay* overlay = ShareChatDialog::open(kLink, &service_, window_);
    QVERIFY(overlay);
    auto* dialog = overlay->findChild<ShareChatDialog*>();
    QVERIFY(dialog);
    auto* field = dialog->findChild<QLineEdit*>("shareChatLink");
    QCOMPARE(field->text(), kLink);
    QCOMPARE(field->placeholderText(), QString("Share link"));
    // Changes the visible text only. The copy below must still give the link passed to open(), so
    // the field is not the source of what is shared.
    field->setText("https://elsewhere.example/");
    QTest::mouseClick(dialog->findChild<QPushButton*>("shareChatCopy"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), kLink);
    QCOMPARE(toasts_, QStringList{"Link copied to clipboard"});
  }

  void targetsShareTheLinkAndTheDialogStays_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("host");
    QTest::newRow("WhatsApp") << "shareToWhatsApp"
                              << "api.whatsapp.com";
    QTest::newRow("Twitter") << "shareToTwitter"
                             << "twitter.com";
    QTest::newRow("Facebook") << "shareToFacebook"
                              << "www.facebook.com";
    QTest::newRow("LinkedIn") << "shareToLinkedIn"
                              << "www.linkedin.com";
  }
  void targetsShareTheLinkAndTheDialogStays() {
    QFETCH(QString, button);
    QFETCH(QString, host);
    ModalOverlay* overlay = ShareChatDialog::open(kLink, &service_, window_);
    auto* dialog = overlay->findChild<ShareChatDialog*>();
    // As with copying, an edited field must not reach the networks; the encoded URL is searched
    // for the original link below.
    dialog->findChild<QLineEdit*>("shareChatLink")->setText("edited");
    QTest::mouseClick(dialog->findChild<QToolButton*>(button), Qt::LeftButton);
    // Waits, since the page may be opened only after the click has returned.
    QTRY_COMPARE(opened_.size(), 1);
    QCOMPARE(opened_.first().host(), host);
    // The percent-encoded form holds no bare "&", "#" or "%", so finding it whole proves the link
    // was passed as a single value.
    QVERIFY(QString::fromLatin1(opened_.first().toEncoded()).contains(QUrl::toPercentEncoding(kLink)));
    QCOMPARE(ModalOverlay::topmost(window_), overlay);
  }

  // The four marks are drawn in the theme's icon colour: each must stay a shape of its own (not a
  // filled badge that the colour turns into the same disc or square), in both themes.
  void networkIconsCanBeToldApart_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void networkIconsCanBeToldApart() {
    QFETCH(bool, dark);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    ModalOverlay* overlay = ShareChatDialog::open(kLink, &service_, window_);
    QList<QImage> masks;
    for (const char* name : {"shareToWhatsApp", "shareToTwitter", "shareToFacebook", "shareToLinkedIn"}) {
      auto* button = overlay->findChild<QToolButton*>(name);
      QVERIFY(button);
      // A fixed format with alpha makes the pixel test below independent of how the icon was
      // rendered.
      const QImage image = button->icon().pixmap(QSize(56, 56)).toImage().convertToFormat(QImage::Format_ARGB32);
      QImage mask(image.size(), QImage::Format_Grayscale8);
      int inked = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          // Only coverage counts, not colour, so the same limits serve both themes.
          const bool on = qAlpha(image.pixel(x, y)) > 128;
          mask.setPixel(x, y, on ? 0xFFFFFFFF : 0xFF000000);
          inked += on;
        }
      const double share = double(inked) / (image.width() * image.height());
      // The lower limit rejects an empty icon. The upper one rejects badges: a full square covers
      // 1.0 and a disc as wide as the icon about 0.79, both above 0.5.
      QVERIFY2(share > 0.05 && share < 0.5, qPrintable(QString("%1 covers %2").arg(name).arg(share)));
      masks << mask;
    }
    // Compares each pair once, six pairs for four icons. Mask b is read at a's coordinates, so the
    // masks must share one size.
    for (int a = 0; a < masks.size(); ++a)
      for (int b = a + 1; b < masks.size(); ++b) {
        int differ = 0, either = 0;
        for (int y = 0; y < masks[a].height(); ++y)
          for (int x = 0; x < masks[a].width(); ++x) {
            const bool pa = qGray(masks[a].pixel(x, y)) > 128, pb = qGray(masks[b].pixel(x, y)) > 128;
            differ += pa != pb;
            either += pa || pb;
          }
        // The differing pixels are weighed against the area inked in either icon, not the whole
        // square, so thin marks are judged fairly. With 900 pixels inked in either, at least 301
        // must differ; identical icons give 0.
        QVERIFY2(differ > either / 3, qPrintable(QString("icons %1 and %2 look alike").arg(a).arg(b)));
      }
  }

  void closeIconClosesTheDialog() {
    // Closing may delete the overlay. The QPointer then turns null, and the wait accepts that as
    // well as an overlay that is no longer topmost.
    QPointer<ModalOverlay> overlay = ShareChatDialog::open(kLink, &service_, window_);
    QTest::mouseClick(overlay->findChild<QToolButton*>("shareChatClose"), Qt::LeftButton);
    QTRY_VERIFY(!overlay || ModalOverlay::topmost(window_) != overlay);
  }

  void frameKeepsToTheWindowAndAtMost500Wide_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("expectedWidth");
    QTest::newRow("wide window") << 1000 << 500;
    // The frame leaves 48 pixels of the window free in all: 420 gives 372. At 1000 that would be
    // 952, so the limit of 500 decides.
    QTest::newRow("narrow window") << 420 << 420 - 48;
  }
  void frameKeepsToTheWindowAndAtMost500Wide() {
    QFETCH(int, windowWidth);
    QFETCH(int, expectedWidth);
    // Resized before opening, so the dialog is laid out for this width from the start.
    window_->resize(windowWidth, 600);
    ModalOverlay* overlay = ShareChatDialog::open(kLink, &service_, window_);
    QTRY_COMPARE(overlay->content()->width(), expectedWidth);
  }
};

QTEST_MAIN(TstShareDialog)
#include "tst_share_dialog.moc"
