// Toasts as the user sees them: colour and icon per kind, where they stand, how they wrap and
// when they go; and the snackbar wrapper's kinds.
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_snackbar.h"
#include "app/ui/components/toast_card.h"
#include "app/utils/common_toast.h"
#include "platform/engine/widget_host.h"
#include "platform/widgets/svg_icon.h"
#include "tests/support/test_support.h"
#include "tests/support/time_scale.h"
#include "tests/support/app_window.h"

using namespace std::chrono_literals;

// Sends messages through MyToast and inspects the cards that appear on a test window. The sink is
// the link between the two: init() points it at ToastCard::showToast, and cleanup() clears it so
// nothing is shown between cases. Display time, theme and window are set afresh before each case,
// because single cases shorten the time, switch the theme or hide the window. The last case puts a
// recorder in the sink's place and checks only which kind the snackbar wrapper passes on.
class TstToast : public QObject {
  Q_OBJECT
  std::unique_ptr<testing::IsolatedStore> store_;
  QWidget* window_ = nullptr;
  testing::HostWindow host_;

  // Leaves out cards that are closing, even while the widget still exists; checks for actual
  // deletion use a QPointer or findChildren() instead.
  QList<ToastCard*> toasts() const { return ToastCard::toastsOf(window_); }

 private slots:
  void initTestCase() { store_ = std::make_unique<testing::IsolatedStore>(); }

  void init() {
    window_ = host_.window();
    QVERIFY(host_.show());
    // Long enough for a case to look at its card before it leaves; cases that wait for the end set
    // a shorter time before showing theirs.
    ToastCard::setDisplayDuration(2000ms);
    MyToast::setSink(&ToastCard::showToast);
    themeService()->setThemeMode(AppThemeMode::light);
  }

  void cleanup() {
    host_.close();
    window_ = nullptr;
    MyToast::setSink(nullptr);
  }

  void kindGivesColourAndIcon_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("icon");
    const QColor blue = QColor::fromRgba(0xFF47AFFF), green = QColor::fromRgba(0xFF32BC32),
                 red = QColor::fromRgba(0xFFFF3A30);
    QTest::newRow("0 information") << 0 << blue << QStringLiteral("toast_info");
    QTest::newRow("1 success") << 1 << green << QStringLiteral("toast_success");
    QTest::newRow("2 error") << 2 << red << QStringLiteral("toast_error");
    QTest::newRow("3 information") << 3 << blue << QStringLiteral("toast_info");
    // A number with no kind of its own is shown as information.
    QTest::newRow("7 information") << 7 << blue << QStringLiteral("toast_info");
  }
  void kindGivesColourAndIcon() {
    QFETCH(int, kind);
    QFETCH(QColor, colour);
    QFETCH(QString, icon);
    MyToast::myShowToast(QStringLiteral("Saved"), kind);
    QCOMPARE(toasts().size(), 1);
    ToastCard* card = toasts().first();
    auto* iconView = card->findChild<widgets::SvgIcon*>(QStringLiteral("toastIcon"));
    QVERIFY(iconView);
    QVERIFY(iconView->isValid());
    QVERIFY(iconView->source().contains(icon));
    QCOMPARE(iconView->tint(), std::optional<QColor>(colour));
    // The accent bar along the start edge is painted in the kind's colour.
    card->setGraphicsEffect(nullptr);
    const QImage img = card->grab().toImage();
    const QRect r = card->cardRect();
    // Two pixels in from the left edge and halfway down, the sample lies within the bar and away
    // from the corners.
    QCOMPARE(img.pixelColor(r.left() + 2, r.center().y()).rgb(), colour.rgb());
    QVERIFY(card->closeButton()->isVisible());
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("toastText"))->text(), QStringLiteral("Saved"));
  }

  void stackAtTheTopRightAndCloseAfterTheirTime() {
    ToastCard::setDisplayDuration(300ms);
    MyToast::myShowToast(QStringLiteral("First"));
    MyToast::myShowToast(QStringLiteral("Second, a little longer"), 1);
    QCOMPARE(toasts().size(), 2);
    // cardRect() is in the widget's own coordinates; adding pos() brings both cards into the
    // window's, where they can be compared.
    const QRect a = toasts()[0]->cardRect().translated(toasts()[0]->pos());
    const QRect b = toasts()[1]->cardRect().translated(toasts()[1]->pos());
    QCOMPARE(a.top(), 16);
    // QRect::right() is the last column inside, one less than left plus width, hence the extra 1:
    // a window 1000 wide gives 983.
    QCOMPARE(a.right(), window_->width() - 16 - 1);
    QCOMPARE(b.right(), a.right());
    // bottom() is likewise the last row inside, so 1 reaches the first row below the card and 8 is
    // the gap.
    QCOMPARE(b.top(), a.bottom() + 1 + 8);
    QVERIFY(toasts()[0]->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(toasts().size(), 0, testing::scaledMs(3000));
    // The list empties when closing begins; this waits until the widgets themselves are deleted.
    QTRY_VERIFY(window_->findChildren<ToastCard*>().isEmpty());
  }

  void theCloseButtonClosesAtOnce() {
    MyToast::myShowToast(QStringLiteral("Bye"));
    ToastCard* card = toasts().first();
    QPointer<ToastCard> gone(card);
    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    QVERIFY(card->isClosing());
    // The card stops counting as soon as it starts to close, before it is deleted.
    QCOMPARE(toasts().size(), 0);
    QTRY_VERIFY(gone.isNull());
  }

  void aLongMessageWrapsWithinTheWindow_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("desktop") << 1000;
    QTest::newRow("narrow window") << 400;
  }
  void aLongMessageWrapsWithinTheWindow() {
    QFETCH(int, windowWidth);
    window_->resize(windowWidth, 600);
    const QString longText = QStringLiteral(
        "The file could not be uploaded because the connection was lost while it was "
        "being sent; please check your network and try again in a moment.");
    ToastCard::setDisplayDuration(200ms);
    MyToast::myShowToast(longText, 2);
    ToastCard* card = toasts().first();
    auto* text = card->findChild<QLabel*>(QStringLiteral("toastText"));
    QCOMPARE(text->text(), longText);
    QVERIFY(text->wordWrap());
    const QRect onWindow = card->cardRect().translated(card->pos());
    QVERIFY(onWindow.left() >= 0);
    QVERIFY(onWindow.right() < window_->width());
    QVERIFY(onWindow.width() <= 360);
    // Every line of it is shown: the label got the height its wrapped text needs.
    QVERIFY(text->height() >= text->heightForWidth(text->width()));
    // Rules out a label that satisfies the check above with only one or two lines.
    QVERIFY(text->height() > 2 * text->fontMetrics().height());
    QTRY_COMPARE_WITH_TIMEOUT(toasts().size(), 0, testing::scaledMs(3000));
  }

  void theDarkThemeKeepsTheTextReadable() {
    themeService()->setThemeMode(AppThemeMode::dark);
    MyToast::myShowToast(QStringLiteral("Dark"));
    auto* text = toasts().first()->findChild<QLabel*>(QStringLiteral("toastText"));
    // Lightness runs from 0 to 255, so light text is wanted on the dark card.
    QVERIFY(text->palette().color(QPalette::WindowText).lightness() > 200);
    themeService()->setThemeMode(AppThemeMode::light);
    // It is the same label as before: a card already on show must follow a theme change.
    QVERIFY(text->palette().color(QPalette::WindowText).lightness() < 60);
  }

  void noWindowShowsNothingAndDoesNotCrash() {
    // Takes away the current host and hides the window as well, so the toast has nowhere to
    // appear.
    engine::setCurrentHost(nullptr);
    window_->hide();
    MyToast::myShowToast(QStringLiteral("Nowhere"));
    QCOMPARE(toasts().size(), 0);
  }

  void snackbarStatesGiveKinds_data() {
    QTest::addColumn<int>("state");  // -1: none given
    QTest::addColumn<int>("kind");
    QTest::newRow("no state: information") << -1 << 3;
    QTest::newRow("success") << int(SnackbarState::success) << 1;
    QTest::newRow("danger") << int(SnackbarState::danger) << 2;
    QTest::newRow("defaultState") << int(SnackbarState::defaultState) << 3;
  }
  void snackbarStatesGiveKinds() {
    QFETCH(int, state);
    QFETCH(int, kind);
    QList<QPair<QString, int>> seen;
    // Replaces the sink set in init() and captures a local by reference, so it must not be called
    // once this function has returned; cleanup() clears it.
    MyToast::setSink([&](const QString& m, int k) { seen.append({m, k}); });
    // A negative state means the argument is left out, which tests the wrapper's default and not a
    // value passed to it.
    if (state < 0)
      appSnackbar(QStringLiteral("Your session has been expired. Please login again."));
    else
      appSnackbar(QStringLiteral("Your session has been expired. Please login again."), SnackbarState(state));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].first, QStringLiteral("Your session has been expired. Please login again."));
    QCOMPARE(seen[0].second, kind);
  }
};

QTEST_MAIN(TstToast)
#include "tst_toast.moc"
