// The line height of the text styles (a multiple of the font size) on text that runs over several
// lines: wrapped labels, rich text set in a style's css() and the text blocks drawn with a style.
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include "app/ui/components/styled_label.h"
#include "app/utils/app_texts_styles.h"
#include "tests/support/test_support.h"

Q_DECLARE_METATYPE(TextStyle)

namespace {
// The rows of `w` that hold ink: the top of each run of rows with a dark pixel.
QList<int> inkTops(QWidget* w) {
  const QImage shot = w->grab().toImage();
  QList<int> tops;
  bool inside = false;
  for (int y = 0; y < shot.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < shot.width() && !ink; ++x) ink = qGray(shot.pixel(x, y)) < 128;
    if (ink && !inside) tops << y;
    inside = ink;
  }
  return tops;
}

void paintPlain(QLabel* label) {
  QPalette p = label->palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(p);
  label->setAutoFillBackground(true);
}
}  // namespace

class TestLineHeights : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { AppTextStyles::registerFonts(); }

  void theStylesLinesStandTheirLineHeightApart_data() {
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<int>("lineHeight");
    QTest::newRow("14 px, 1.5") << AppTextStyles::style14400Sans() << 21;
    QTest::newRow("16 px, 1.5") << AppTextStyles::style16400Sans() << 24;
    QTest::newRow("10 px, 1.0") << AppTextStyles::style10400Sans() << 10;
    QTest::newRow("24 px, 1.0") << AppTextStyles::style24700Sans() << 24;
  }
  void theStylesLinesStandTheirLineHeightApart() {
    QFETCH(TextStyle, style);
    QFETCH(int, lineHeight);
    // A wrapped label of three lines.
    StyledLabel label(QStringLiteral("HHH\nHHH\nHHH"), style);
    label.setWordWrap(true);
    QVERIFY(label.spacesLines());
    QCOMPARE(label.lineHeight(), lineHeight);
    QCOMPARE(label.heightForWidth(300), 3 * lineHeight);
    paintPlain(&label);
    label.resize(300, label.heightForWidth(300));
    const QList<int> tops = inkTops(&label);
    QCOMPARE(tops.size(), 3);
    QVERIFY2(qAbs(tops[1] - tops[0] - lineHeight) <= 1 && qAbs(tops[2] - tops[1] - lineHeight) <= 1,
             qPrintable(QString("%1 %2 %3").arg(tops[0]).arg(tops[1]).arg(tops[2])));
    QVERIFY2(tops[0] >= 0 && tops.last() + style.size / 2 < label.height(), "no line is cut off");

    // Wrapped at the width: as many line heights as lines.
    StyledLabel wrapped(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"), style);
    wrapped.setWordWrap(true);
    const int h = wrapped.heightForWidth(120);
    QVERIFY(h >= 2 * lineHeight);
    QCOMPARE(h % lineHeight, 0);

    // Rich text in the style's css(): the same spacing.
    QLabel rich;
    rich.setTextFormat(Qt::RichText);
    rich.setWordWrap(true);
    rich.setText(QStringLiteral("<div style=\"%1\">HHH<br>HHH<br>HHH</div>").arg(style.copyWith(Qt::black).css()));
    paintPlain(&rich);
    rich.resize(300, rich.heightForWidth(300));
    const QList<int> richTops = inkTops(&rich);
    QCOMPARE(richTops.size(), 3);
    QVERIFY2(qAbs(richTops[1] - richTops[0] - lineHeight) <= 1,
             qPrintable(QString("%1 %2 (%3)").arg(richTops[0]).arg(richTops[1]).arg(rich.height())));
  }

  // What the label does not lay out itself looks as any label: one line that does not wrap, and
  // text the user can select.
  void otherLabelsAreLeftAsTheyAre() {
    const TextStyle style = AppTextStyles::style14400Sans();
    StyledLabel single(QStringLiteral("one line"), style);
    QLabel plain(QStringLiteral("one line"));
    plain.setFont(style.font());
    QVERIFY(!single.spacesLines());
    QCOMPARE(single.sizeHint(), plain.sizeHint());
    StyledLabel selectable(QStringLiteral("a\nb"), style);
    selectable.setWordWrap(true);
    selectable.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QVERIFY(!selectable.spacesLines());
  }
};

QTEST_MAIN(TestLineHeights)
#include "tst_line_heights.moc"
