// The drawing pieces of the widgets library: tinted SVG pictures, fitting, the spinner, the blur,
// the fitted label and the popup menu.
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/widgets/fitted_label.h"
#include "platform/widgets/gradient_spinner.h"
#include "platform/widgets/painting.h"
#include "platform/widgets/popup_menu_panel.h"
#include "platform/widgets/svg_icon.h"

using namespace widgets;

// Checks the drawing helpers by single pixels, rectangles and sizes instead of stored reference
// pictures. initTestCase() writes the one SVG that the tint and icon size tests share: 20 x 10,
// its left half opaque red and its right half half-transparent blue. The other tests make their
// own input. The popup menu tests fill the panel first, then judge it by its signals, its grabbed
// pixels or its size hint.
class TstPainting : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Path of the shared SVG inside dir_; the file goes when dir_ is destroyed.
  QString twoColours_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    twoColours_ = dir_.filePath(QStringLiteral("two.svg"));
    QFile f(twoColours_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
        "<rect x='0' y='0' width='10' height='10' fill='#FF0000'/>"
        "<rect x='10' y='0' width='10' height='10' fill='#0000FF' fill-opacity='0.5'/></svg>");
  }

  void tintReplacesEveryPaintedPixelKeepingItsCoverage() {
    const QImage tinted = renderSvg(twoColours_, QSize(20, 10), QColor(0, 200, 0)).toImage();
    QCOMPARE(tinted.size(), QSize(20, 10));
    const QColor left = tinted.pixelColor(3, 5), right = tinted.pixelColor(15, 5);
    QCOMPARE(left, QColor(0, 200, 0));
    // Green 200 at alpha 128 is stored as about 100 and comes back as 100 * 255 / 128, about 199,
    // hence the tolerance of 2.
    QVERIFY(qAbs(right.green() - 200) <= 2);  // half-covered: rounded through premultiplication
    QVERIFY(qAbs(right.alpha() - 128) <= 2);
    QCOMPARE(right.red(), 0);

    const QImage own = renderSvg(twoColours_, QSize(20, 10), std::nullopt).toImage();
    // Without a tint the picture keeps its own colours.
    QCOMPARE(own.pixelColor(3, 5), QColor(255, 0, 0));
  }

  void unreadablePictureDrawsNothing() {
    // Has to stand before the call that warns. It swallows one matching message and fails the test
    // if none arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SVG picture could not be read")));
    QVERIFY(renderSvg(dir_.filePath(QStringLiteral("missing.svg")), QSize(10, 10), Qt::black).isNull());
    SvgIcon icon(dir_.filePath(QStringLiteral("missing.svg")));
    QVERIFY(!icon.isValid());
  }

  void fitting_data() {
    // The fit travels through the data table as an int and is cast back in fitting(), so Fit needs
    // no metatype of its own.
    QTest::addColumn<int>("fit");
    QTest::addColumn<QRectF>("expected");
    // A 20 x 10 picture in a 40 x 40 box.
    QTest::newRow("contain") << int(Fit::contain) << QRectF(0, 10, 40, 20);
    // The box allows a scale of 40 / 20 = 2 by width and 40 / 10 = 4 by height. Cover takes the
    // larger, giving 80 x 40, and centring puts x at (40 - 80) / 2 = -20. Contain takes the
    // smaller.
    QTest::newRow("cover") << int(Fit::cover) << QRectF(-20, 0, 80, 40);
    QTest::newRow("fill") << int(Fit::fill) << QRectF(0, 0, 40, 40);
    QTest::newRow("fitHeight") << int(Fit::fitHeight) << QRectF(-20, 0, 80, 40);
    QTest::newRow("fitWidth") << int(Fit::fitWidth) << QRectF(0, 10, 40, 20);
    // Contain would enlarge by 2, but scaleDown never goes above 1, so the 20 x 10 picture is only
    // centred.
    QTest::newRow("scaleDown keeps a small picture") << int(Fit::scaleDown) << QRectF(10, 15, 20, 10);
    QTest::newRow("none") << int(Fit::none) << QRectF(10, 15, 20, 10);
  }
  void fitting() {
    QFETCH(int, fit);
    QFETCH(QRectF, expected);
    QCOMPARE(fittedRect(QSizeF(20, 10), QRectF(0, 0, 40, 40), Fit(fit)), expected);
  }

  void iconSizeFollowsTheAspectRatio() {
    SvgIcon icon(twoColours_);
    QCOMPARE(icon.sizeHint(), QSize(20, 10));
    icon.setIconSize(std::nullopt, 20);
    // Only the height was given, so the width follows from the ratio: 20 * 20 / 10 = 40.
    QCOMPARE(icon.sizeHint(), QSize(40, 20));
    icon.setIconSize(50, 40);
    // With both sides given the ratio no longer counts.
    QCOMPARE(icon.sizeHint(), QSize(50, 40));
  }

  void spinnerTurnsOnlyWhileShown() {
    GradientSpinner spinner;
    spinner.setPeriod(300);
    QVERIFY(!spinner.isAnimating());
    spinner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spinner));
    QVERIFY(spinner.isAnimating());
    const qreal first = spinner.angle();
    QTRY_VERIFY(spinner.angle() != first);
    spinner.hide();
    // Checked right after hide(), so the animation has to stop with the hiding itself and not at a
    // later tick.
    QVERIFY(!spinner.isAnimating());
  }

  void blurSpreadsAndKeepsTheLight() {
    QImage img(21, 21, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // A single lit pixel in the middle makes any spread visible as alpha in its neighbours.
    img.setPixelColor(10, 10, Qt::white);
    const QImage out = gaussianBlur(img, 1.0);
    QVERIFY(out.pixelColor(10, 10).alpha() < 255);
    QVERIFY(out.pixelColor(11, 10).alpha() > 0);
    QVERIFY(out.pixelColor(10, 12).alpha() > 0);
    // The corner is ten pixels away on both axes, out of reach of so small a blur.
    QCOMPARE(out.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(gaussianBlur(img, 0), img);
  }

  void fittedLabelShrinksInsteadOfCutting() {
    FittedLabel label(QStringLiteral("A rather long label for a small button"));
    // The natural width depends on the font, so the checks below use fractions of it and no fixed
    // pixel numbers.
    const int natural = label.naturalSize().width();
    label.resize(natural, label.naturalSize().height());
    QCOMPARE(label.scale(), 1.0);
    label.resize(natural / 2, label.naturalSize().height());
    // The tolerance covers the integer halving and rounding: a natural width of 251 gives 125 /
    // 251, about 0.498.
    QVERIFY(qAbs(label.scale() - 0.5) < 0.02);
    // Layouts do not go below the minimum size hint, so it has to be far smaller than the text or
    // the label would never be squeezed.
    QVERIFY(label.minimumSizeHint().width() < natural / 4);
  }

  void popupMenuChoosesByPointerAndKeyboard_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("click") << QStringLiteral("click") << QVariant(QStringLiteral("b"));
    // No row is chosen at first: the first Down goes to "a", the second to "b".
    QTest::newRow("down down enter") << QStringLiteral("keys") << QVariant(QStringLiteral("b"));
    QTest::newRow("up wraps to the last") << QStringLiteral("up") << QVariant(QStringLiteral("c"));
    // An invalid QVariant marks the row in which triggered must not be emitted.
    QTest::newRow("escape chooses nothing") << QStringLiteral("escape") << QVariant();
  }
  void popupMenuChoosesByPointerAndKeyboard() {
    QFETCH(QString, how);
    QFETCH(QVariant, expected);
    auto* menu = new PopupMenuPanel;
    QList<PopupMenuEntry> entries;
    for (const QString& v : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
      PopupMenuEntry e;
      e.text = v.toUpper();
      e.value = v;
      e.height = 40;
      entries << e;
    }
    menu->setEntries(entries);
    QSignalSpy triggered(menu, &PopupMenuPanel::triggered);
    QSignalSpy closed(menu, &PopupMenuPanel::closed);
    menu->popupAt(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(menu->row(0)->height(), 40);
    if (how == QLatin1String("click")) {
      QTest::mouseClick(menu->row(1), Qt::LeftButton);
    } else if (how == QLatin1String("keys")) {
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    } else if (how == QLatin1String("up")) {
      QTest::keyClick(menu, Qt::Key_Up);
      // Enter here and Return in the branch above are different key codes, and both have to choose
      // the row.
      QTest::keyClick(menu, Qt::Key_Enter);
    } else {
      QTest::keyClick(menu, Qt::Key_Escape);
    }
    // The menu closes exactly once, whether or not something was chosen.
    QCOMPARE(closed.count(), 1);
    if (expected.isValid()) {
      QCOMPARE(triggered.count(), 1);
      QCOMPARE(triggered.at(0).at(0), expected);
    } else {
      QCOMPARE(triggered.count(), 0);
    }
  }

  void popupMenuRowsSitOnTheCardColour() {
    QWidget parent;  // its palette must not show through the rows
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    pal.setColor(QPalette::Base, QColor(0, 0, 255));
    parent.setPalette(pal);
    auto* menu = new PopupMenuPanel(&parent);
    PopupMenuPanel::Look look;
    look.background = QColor(200, 0, 0);
    // Same as the background, so the pointer resting on a row cannot change the pixels compared.
    look.hover = QColor(200, 0, 0);
    menu->setLook(look);
    PopupMenuEntry e;
    e.text = QStringLiteral("Share");
    menu->setEntries({e});
    menu->popupAt(QPoint(50, 50));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QImage shot = menu->grab().toImage();
    // The grabbed picture includes the shadow round the card, so the card itself starts m pixels
    // in from each edge.
    const int m = shadowMargin(look.elevation);
    // Near the right edge of the row, clear of the short text.
    QCOMPARE(shot.pixelColor(shot.width() - m - 6, m + 12).rgb(), QColor(200, 0, 0).rgb());  // on the row
    QCOMPARE(shot.pixelColor(shot.width() / 2, m + 3).rgb(), QColor(200, 0, 0).rgb());       // above it
    QVERIFY(shot.pixelColor(m, m).blue() < 100);  // the rounded corner shows no square background
    menu->close();
  }

  void popupMenuScrollsWhenTallerThanAllowed() {
    auto* menu = new PopupMenuPanel;
    PopupMenuPanel::Look look;
    look.maxHeight = 300;
    look.maxWidth = 300;
    menu->setLook(look);
    QList<PopupMenuEntry> entries;
    for (int i = 0; i < 30; ++i) {
      PopupMenuEntry e;
      e.text = QStringLiteral("%1. a prompt that is much too long to be shown in full in a narrow menu").arg(i + 1);
      e.value = i;
      e.height = 40;
      entries << e;
    }
    menu->setEntries(entries);
    const QSize s = menu->sizeHint();
    const int m = shadowMargin(look.elevation);
    // Thirty rows of 40 would need 1200, so the hint must stop at the allowed 300. The shadow
    // comes on top of that limit and is taken off on both sides.
    QCOMPARE(s.height() - 2 * m, 300);
    QVERIFY(s.width() - 2 * m <= 300);
    // The menu has no parent and was never shown, so the test frees it by hand.
    delete menu;
  }
};

QTEST_MAIN(TstPainting)
#include "tst_painting.moc"
