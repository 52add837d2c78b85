// The modal layer: what it lets through to the window beneath, how it closes, where it sits.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "platform/widgets/modal_overlay.h"

using widgets::ModalOverlay;

// Drives ModalOverlay with synthetic clicks and keys over a plain window that holds a button and a
// line edit. init() builds that window anew for each test and cleanup() deletes it together with
// the overlays still parented to it. Many tests go through makeOverlay() with a zero fade, so they
// can check signals, focus and blocked input straight after dismiss(), without running the event
// loop.
class TstModalOverlay : public QObject {
  Q_OBJECT

  QWidget* window_ = nullptr;
  QPushButton* behindButton_ = nullptr;
  QLineEdit* behindField_ = nullptr;
  int behindClicks_ = 0;

  // Options without the fade, so that closing takes effect at once.
  static ModalOverlay::Options instant() {
    ModalOverlay::Options o;
    o.fadeMs = 0;
    return o;
  }

  // An overlay whose content is one button "OK" (fixed 120 x 40).
  ModalOverlay* makeOverlay(ModalOverlay::Options o = instant(), QPushButton** okOut = nullptr) {
    auto* content = new QWidget;
    auto* l = new QVBoxLayout(content);
    auto* ok = new QPushButton(QStringLiteral("OK"), content);
    l->addWidget(ok);
    content->setFixedSize(120, 40);
    auto* overlay = new ModalOverlay(window_, content, o);
    if (okOut) *okOut = ok;
    return overlay;
  }

 private slots:
  void init() {
    window_ = new QWidget;
    window_->resize(800, 600);
    auto* l = new QVBoxLayout(window_);
    behindButton_ = new QPushButton(QStringLiteral("Behind"), window_);
    behindField_ = new QLineEdit(window_);
    l->addWidget(behindButton_);
    l->addWidget(behindField_);
    // One test object serves all the tests, so the count has to be set back by hand.
    behindClicks_ = 0;
    connect(behindButton_, &QPushButton::clicked, this, [this] { ++behindClicks_; });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }

  void cleanup() {
    delete window_;
    window_ = nullptr;
  }

  void blocksPointerAndKeysBeneathUntilClosed() {
    QPushButton* ok = nullptr;
    auto* overlay = makeOverlay(instant(), &ok);
    overlay->open();
    QCOMPARE(overlay->geometry(), window_->rect());

    // QTest sends events straight to the named widget, with no hit test. Covering the button is
    // therefore not enough to pass: the overlay has to stop events addressed to widgets beneath
    // it.
    QTest::mouseClick(behindButton_, Qt::LeftButton);
    QTest::keyClicks(behindField_, QStringLiteral("abc"));
    QCOMPARE(behindClicks_, 0);
    QCOMPARE(behindField_->text(), QString());

    int okClicks = 0;
    connect(ok, &QPushButton::clicked, this, [&] { ++okClicks; });
    // The block has to spare the overlay's own descendants.
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(okClicks, 1);

    overlay->dismiss();
    QTest::mouseClick(behindButton_, Qt::LeftButton);
    QTest::keyClicks(behindField_, QStringLiteral("abc"));
    QCOMPARE(behindClicks_, 1);
    QCOMPARE(behindField_->text(), QStringLiteral("abc"));
  }

  void tapOnTheMask_data() {
    QTest::addColumn<bool>("dismissible");
    QTest::newRow("dismissible barrier closes") << true;
    QTest::newRow("fixed barrier stays") << false;
  }
  void tapOnTheMask() {
    QFETCH(bool, dismissible);
    ModalOverlay::Options o = instant();
    o.barrierDismissible = dismissible;
    auto* overlay = makeOverlay(o);
    QSignalSpy tapped(overlay, &ModalOverlay::barrierTapped);
    QSignalSpy finished(overlay, &ModalOverlay::finished);
    overlay->open();
    // Centred in the 800 x 600 window, the 120 x 40 content spans roughly x 340 to 460 and y 280
    // to 320, so (10, 10) lies on the mask.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    // The tap is reported in both rows; the option decides only whether it also closes the
    // overlay.
    QCOMPARE(tapped.count(), 1);
    QCOMPARE(finished.count(), dismissible ? 1 : 0);
    // The overlay is still read after it closed, so closing must not delete the object on the
    // spot.
    QCOMPARE(overlay->isClosing(), dismissible);
    // A tap on the content is not a tap on the mask.
    if (!dismissible) {
      // The click goes to the overlay itself at a point inside the content, so the overlay has to
      // tell the two apart by position. Only the fixed barrier is still open to be asked.
      QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->content()->geometry().center());
      QCOMPARE(tapped.count(), 1);
    }
  }

  void escapeIsTheBackAction_data() {
    QTest::addColumn<bool>("backDismissible");
    QTest::addColumn<bool>("focusBehind");
    QTest::newRow("closes") << true << false;
    QTest::newRow("stays") << false << false;
    QTest::newRow("focus left behind still reaches it") << true << true;
  }
  void escapeIsTheBackAction() {
    QFETCH(bool, backDismissible);
    QFETCH(bool, focusBehind);
    ModalOverlay::Options o = instant();
    o.backDismissible = backDismissible;
    auto* overlay = makeOverlay(o);
    QSignalSpy back(overlay, &ModalOverlay::backRequested);
    overlay->open();
    // There may be no focus widget, for instance when the window is not active; the key then goes
    // to the overlay itself.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : overlay;
    // Here the key is addressed to a field under the overlay and must still arrive as a back
    // request instead of being swallowed with the other blocked keys.
    if (focusBehind) target = behindField_;
    QTest::keyClick(target, Qt::Key_Escape);
    // Exactly one request in each row, also where the overlay stays open.
    QCOMPARE(back.count(), 1);
    QCOMPARE(overlay->isClosing(), backDismissible);
  }

  void finishedOnceWithTheResult() {
    auto* overlay = makeOverlay();
    QSignalSpy finished(overlay, &ModalOverlay::finished);
    overlay->open();
    overlay->dismiss(42);
    // The first result wins: a second dismiss() neither emits again nor replaces 42 with 7.
    overlay->dismiss(7);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 42);
    QPointer<ModalOverlay> gone(overlay);
    QTRY_VERIFY(gone.isNull());
  }

  void destroyedWithItsWindowStillReportsFinished() {
    auto* overlay = makeOverlay();
    overlay->open();
    int finished = 0;
    // Starts as a valid string, so an invalid value at the end proves that the signal delivered
    // it.
    QVariant result = QStringLiteral("unset");
    connect(overlay, &ModalOverlay::finished, this, [&](const QVariant& r) {
      ++finished;
      result = r;
    });
    // The signal has to come out while the overlay is being torn down with its parent. The
    // receiver is the test object, not the window, so the connection is still there to deliver it.
    delete window_;
    // cleanup() deletes window_ again after this test, which does nothing on null.
    window_ = nullptr;
    QCOMPARE(finished, 1);
    QVERIFY(!result.isValid());
  }

  void fadesInAndOut() {
    ModalOverlay::Options o;
    o.fadeMs = 60;
    auto* content = new QWidget;
    content->setFixedSize(50, 50);
    auto* overlay = new ModalOverlay(window_, content, o);
    overlay->open();
    // The graphics effect is there only while fading and has to be gone once the overlay is fully
    // shown.
    QVERIFY(overlay->graphicsEffect() != nullptr);
    QTRY_VERIFY(overlay->graphicsEffect() == nullptr);  // fully shown: painted directly
    QPointer<ModalOverlay> gone(overlay);
    overlay->dismiss();
    QVERIFY(!gone.isNull());  // still fading out
    QTRY_VERIFY(gone.isNull());
  }

  void higherLayersStayAboveAndUsable() {
    ModalOverlay::Options high = instant();
    high.layer = 50;
    auto* top = makeOverlay(high);
    top->open();
    auto* low = makeOverlay();  // layer 10, opened later
    low->open();
    const QObjectList& kids = window_->children();
    // Qt stacks sibling widgets in the order of the child list, so a higher index lies above.
    // Opening the low layer last must not put it on top.
    QVERIFY(kids.indexOf(top) > kids.indexOf(low));
    QCOMPARE(ModalOverlay::topmost(window_), top);

    // A layered notification above both still takes clicks.
    auto* note = new QPushButton(QStringLiteral("note"), window_);
    widgets::setOverlayLayer(note, 1000);
    note->setGeometry(10, 10, 80, 30);
    note->show();
    widgets::raiseOverlayLayers(window_);
    int noteClicks = 0;
    connect(note, &QPushButton::clicked, this, [&] { ++noteClicks; });
    // The note is no descendant of either overlay; its higher layer alone gets the click past both
    // of them.
    QTest::mouseClick(note, Qt::LeftButton);
    QCOMPARE(noteClicks, 1);

    top->dismiss();
    // The closed overlay must stop counting at once, with no turn of the event loop in between.
    QCOMPARE(ModalOverlay::topmost(window_), low);
  }

  void tabStaysInsideTheOverlay() {
    auto* content = new QWidget;
    auto* l = new QVBoxLayout(content);
    auto* a = new QPushButton(QStringLiteral("A"), content);
    auto* b = new QPushButton(QStringLiteral("B"), content);
    l->addWidget(a);
    l->addWidget(b);
    ModalOverlay::Options o;
    o.fadeMs = 0;
    auto* overlay = new ModalOverlay(window_, content, o);
    overlay->open();
    // QApplication::focusWidget() is null without an active window, so activation comes before the
    // focus checks.
    QApplication::setActiveWindow(window_);
    QCOMPARE(QApplication::focusWidget(), a);
    // Two buttons and five Tabs: from A the focus goes B, A, B, A, B, so it wraps round the end of
    // the chain twice.
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY2(overlay->isAncestorOf(QApplication::focusWidget()), "focus left the overlay");
    }
  }

  void contentCentredWithinItsInsets() {
    ModalOverlay::Options o;
    o.insets = [](const QSize& s) { return QMargins(s.width() / 4, 0, s.width() / 4, 0); };
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    content->setMinimumHeight(100);
    auto* overlay = new ModalOverlay(window_, content, o);
    overlay->open();
    // A quarter of 800 off each side leaves 400 at x 200, and (600 - 100) / 2 puts the content at
    // y 250. At a window width of 400 the insets are 100 each, leaving 200.
    QCOMPARE(content->geometry(), QRect(200, 250, 400, 100));
    window_->resize(400, 600);
    QTRY_COMPARE(content->geometry().width(), 200);
    QCOMPARE(overlay->geometry(), window_->rect());
  }

  void focusReturnsWhenClosed() {
    QApplication::setActiveWindow(window_);
    behindField_->setFocus();
    QCOMPARE(QApplication::focusWidget(), behindField_);
    auto* overlay = makeOverlay();
    overlay->open();
    QVERIFY(QApplication::focusWidget() != behindField_);
    overlay->dismiss();
    // The overlay has to note the focused widget when it opens and give the focus back within
    // dismiss().
    QCOMPARE(QApplication::focusWidget(), behindField_);
  }
};

QTEST_MAIN(TstModalOverlay)
#include "tst_modal_overlay.moc"
