// The blocking loader: one overlay however often it is shown, its message, the patience text
// after its time, and nothing behind it usable.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/ui/components/app_loader.h"
#include "platform/engine/widget_host.h"
#include "platform/widgets/gradient_spinner.h"
#include "platform/widgets/modal_overlay.h"
#include "tests/support/test_support.h"
#include "tests/support/app_window.h"

using namespace std::chrono_literals;
using widgets::ModalOverlay;

// Shows and dismisses the process-wide Loader over a real window holding a button and a text
// field, and checks what reaches the user and what is kept from the widgets behind. The loader's
// state outlives a single test, so init() restores its style and patience delay and cleanup()
// dismisses it before the window closes. The timer tests shorten the delay and compare waits that
// fall clearly before or after it.
class TstLoader : public QObject {
  Q_OBJECT
  std::unique_ptr<testing::IsolatedStore> store_;
  // Borrowed from host_ and valid only between init() and cleanup(); the button and the field are
  // children of this window and go with it.
  QWidget* window_ = nullptr;
  QPushButton* behind_ = nullptr;
  QLineEdit* field_ = nullptr;
  testing::HostWindow host_;

  // Filtered by object name so that other modal overlays do not count. A loader that is fading out
  // is no longer listed, though its widget still exists.
  QList<ModalOverlay*> openLoaders() const {
    QList<ModalOverlay*> out;
    for (auto* o : ModalOverlay::openOverlays(window_))
      if (o->objectName() == QLatin1String("loaderOverlay")) out << o;
    return out;
  }
  // Null while no overlay is up, so tests call show() before they use it.
  LoaderWidget* content() const { return Loader::overlay() ? Loader::overlay()->findChild<LoaderWidget*>() : nullptr; }

 private slots:
  void initTestCase() { store_ = std::make_unique<testing::IsolatedStore>(); }

  void init() {
    window_ = host_.window();
    auto* l = new QVBoxLayout(window_);
    behind_ = new QPushButton(QStringLiteral("Behind"), window_);
    field_ = new QLineEdit(window_);
    l->addWidget(behind_);
    l->addWidget(field_);
    QVERIFY(host_.show());
    Loader::configure(LoaderStyle{});
    // Long enough that the patience text stays away from tests that do not set a shorter delay.
    Loader::setPatienceDelay(20000ms);
  }

  void cleanup() {
    Loader::dismiss();
    host_.close();
    window_ = nullptr;
  }

  void dismissWithoutShowDoesNothing() {
    Loader::dismiss();
    Loader::dismiss();
    QVERIFY(!Loader::isShowing());
    QVERIFY(openLoaders().isEmpty());
  }

  void nestedShowsShareOneOverlayThatOneDismissCloses() {
    Loader::show();
    Loader::show(QStringLiteral("Uploading 1 of 3"));
    QCOMPARE(openLoaders().size(), 1);
    QCOMPARE(Loader::messageRx.value(), QStringLiteral("Uploading 1 of 3"));
    QTRY_COMPARE(content()->shownText(), QStringLiteral("Uploading 1 of 3"));
    // Shows are not counted: one dismiss ends both. The loader leaves the open list at once, while
    // its widget remains a child of the window until the fade is over.
    Loader::dismiss();
    QVERIFY(!Loader::isShowing());
    QVERIFY(openLoaders().isEmpty());
    QTRY_VERIFY(window_->findChildren<ModalOverlay*>().isEmpty());  // faded out and gone
  }

  void showWithoutMessageClearsTheLastOne() {
    Loader::show(QStringLiteral("Saving"));
    Loader::dismiss();
    // Without an argument the message becomes empty; the earlier "Saving" must not come back.
    Loader::show();
    QCOMPARE(Loader::messageRx.value(), QString());
    QCOMPARE(content()->shownText(), QString());
  }

  void theOverlayCoversTheWindowAndBlocksIt() {
    Loader::show(QStringLiteral("Please wait"));
    ModalOverlay* o = Loader::overlay();
    QVERIFY(o);
    QCOMPARE(o->geometry(), window_->rect());
    QCOMPARE(o->options().maskColor, QColor(0, 0, 0, 128));
    int clicks = 0;
    connect(behind_, &QPushButton::clicked, this, [&] { ++clicks; });
    // QTest delivers these events to the given widget itself, not to whatever lies on top, so
    // merely covering the button and the field would not keep them from reacting.
    QTest::mouseClick(behind_, Qt::LeftButton);
    QTest::keyClicks(field_, QStringLiteral("typed"));
    QCOMPARE(clicks, 0);
    QCOMPARE(field_->text(), QString());
    // Neither a tap on the mask nor the back action closes it.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(o, Qt::Key_Escape);
    // Both are checked because an overlay that has begun to close stays alive during its fade.
    QVERIFY(Loader::isShowing());
    QVERIFY(!o->isClosing());

    auto* spinner = o->findChild<widgets::GradientSpinner*>();
    QVERIFY(spinner);
    QCOMPARE(spinner->size(), QSize(45, 45));
    QCOMPARE(spinner->period(), 1500);
    QVERIFY(spinner->isAnimating());
    const auto stops = spinner->gradientStops();
    QCOMPARE(stops.size(), 3);
    QCOMPARE(stops[0].second, QColor::fromRgba(0xFFFCA519));
    // The middle stop is translucent, so colour and alpha are compared apart. The tolerance of
    // 0.01 covers rounding, as one 8-bit alpha step is about 0.004.
    QCOMPARE(stops[1].second.rgb(), QColor::fromRgba(0xFFAF2C61).rgb());
    QVERIFY(qAbs(stops[1].second.alphaF() - 0.58) < 0.01);
    QCOMPARE(stops[2].second, QColor::fromRgba(0xFF7B2FEB));
    auto* text = o->findChild<QLabel*>(QStringLiteral("loaderText"));
    QCOMPARE(text->text(), QStringLiteral("Please wait"));
    QVERIFY(text->geometry().top() >= spinner->geometry().bottom());

    Loader::dismiss();
    // The click follows the dismiss directly: the window is usable again without waiting for the
    // fade.
    QTest::mouseClick(behind_, Qt::LeftButton);
    QCOMPARE(clicks, 1);
  }

  void theStyleSetsTheMask() {
    LoaderStyle style;
    // int() cuts 137.7 down to 137, so the check below uses the same expression.
    style.maskColor = QColor(0, 0, 0, int(0.54 * 255));
    Loader::configure(style);
    Loader::show();
    QCOMPARE(Loader::overlay()->options().maskColor.alpha(), int(0.54 * 255));
  }

  void showEndsTextEntry() {
    // hasFocus() is true only in the active window, so the window is activated first. Dismissing
    // does not hand the focus back.
    QApplication::setActiveWindow(window_);
    field_->setFocus();
    QVERIFY(field_->hasFocus());
    Loader::show();
    QVERIFY(!field_->hasFocus());
    Loader::dismiss();
    QVERIFY(!field_->hasFocus());
  }

  void thePatienceTextReplacesTheMessageAfterItsTime() {
    Loader::setPatienceDelay(60ms);
    Loader::show(QStringLiteral("Uploading 1 of 2"));
    QCOMPARE(content()->shownText(), QStringLiteral("Uploading 1 of 2"));
    QTRY_COMPARE(content()->shownText(), QStringLiteral("Hang in there... This could take some time."));
    QVERIFY(Loader::isTakingMoreThan20Sec.value());
    // A later show while it is up clears the flag, and no second timer sets it again.
    Loader::show(QStringLiteral("Uploading 2 of 2"));
    QVERIFY(!Loader::isTakingMoreThan20Sec.value());
    QCOMPARE(content()->shownText(), QStringLiteral("Uploading 2 of 2"));
    // 150 ms is more than twice the 60 ms delay, so a timer restarted by the second show would
    // have fired by now.
    QTest::qWait(150);
    QCOMPARE(content()->shownText(), QStringLiteral("Uploading 2 of 2"));
  }

  void aDismissedLoadersTimerNeverReachesALaterShowing() {
    Loader::setPatienceDelay(200ms);
    Loader::show(QStringLiteral("first"));
    // The first timer would fire at 200 ms. The second showing starts at about 120 ms and is due
    // at about 320, so the check at about 260 falls between the two.
    QTest::qWait(120);
    Loader::dismiss();
    Loader::show(QStringLiteral("second"));
    QTest::qWait(140);  // past the first showing's 200 ms, not yet the second's
    QVERIFY(!Loader::isTakingMoreThan20Sec.value());
    QCOMPARE(content()->shownText(), QStringLiteral("second"));
    QTRY_VERIFY(Loader::isTakingMoreThan20Sec.value());
  }

  void aLoaderDismissedEarlyNeverShowsThePatienceText() {
    Loader::setPatienceDelay(100ms);
    Loader::show(QStringLiteral("quick"));
    Loader::dismiss();
    // Waits past the 100 ms delay, so a timer that survived the dismiss would have set the flag.
    QTest::qWait(180);
    QVERIFY(!Loader::isTakingMoreThan20Sec.value());
  }

  void theContentViewFollowsItsObservables() {
    // The view is given pointers to both observables, so they are declared first and outlive it.
    // The flag takes precedence over the message, which returns when the flag clears; with no
    // observables the text is empty.
    reactive::Rx<QString> message{QStringLiteral("a")};
    reactive::Rx<bool> flag{false};
    LoaderWidget view(&message, &flag);
    QCOMPARE(view.shownText(), QStringLiteral("a"));
    message.set(QStringLiteral("b"));
    QCOMPARE(view.shownText(), QStringLiteral("b"));
    flag.set(true);
    QCOMPARE(view.shownText(), LoaderWidget::patienceText());
    flag.set(false);
    QCOMPARE(view.shownText(), QStringLiteral("b"));
    LoaderWidget bare;
    QCOMPARE(bare.shownText(), QString());
  }

  void withoutAWindowTheStateStillHolds() {
    engine::setCurrentHost(nullptr);
    window_->hide();
    Loader::show(QStringLiteral("x"));
    // Whether the loader is showing is kept apart from the overlay, so show() and dismiss() stay
    // paired even with no window to draw on.
    QVERIFY(Loader::isShowing());
    QVERIFY(!Loader::overlay());
    Loader::dismiss();
    QVERIFY(!Loader::isShowing());
  }
};

QTEST_MAIN(TstLoader)
#include "tst_loader.moc"
