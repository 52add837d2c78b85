// The bundled families draw the client's text with their own glyphs: plain and accented Latin,
// at the weights the styles use, never a system fallback.
#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include "app/utils/app_texts_styles.h"

namespace {
// The families that drew `text` in `font`, in order.
QStringList familiesDrawing(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList out;
  for (const QGlyphRun& run : layout.glyphRuns()) out << run.rawFont().familyName();
  out.removeDuplicates();
  return out;
}
}  // namespace

class TestFonts : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY(AppTextStyles::registerFonts().contains(AppTextStyles::kWorkSans)); }

  void eachFamilyDrawsItsOwnGlyphs_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("text");
    const QString ascii = QStringLiteral("Ask anything... 0123");
    const QString accented = QStringLiteral("Ő ő Ł ł Ş ş Ž ž");
    for (int weight : {400, 500, 600, 700}) {
      for (const QString& family : {AppTextStyles::kWorkSans, AppTextStyles::kNotoSans, QStringLiteral("Inter")}) {
        QTest::addRow("%s %d ascii", qPrintable(family), weight) << family << weight << false << ascii;
        QTest::addRow("%s %d accented", qPrintable(family), weight) << family << weight << false << accented;
      }
    }
    QTest::addRow("Work Sans italic") << AppTextStyles::kWorkSans << 400 << true << ascii;
    QTest::addRow("Space Mono 400") << QStringLiteral("Space Mono") << 400 << false << ascii;
    QTest::addRow("Space Mono 700") << QStringLiteral("Space Mono") << 700 << false << accented;
  }
  void eachFamilyDrawsItsOwnGlyphs() {
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(QString, text);
    QFont font(family);
    font.setPixelSize(18);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    QCOMPARE(familiesDrawing(text, font), QStringList{family});
  }

  void theThemesNameDrawsWithWorkSans() {
    QFont font(QStringLiteral("ProductSans"));
    font.setPixelSize(16);
    const QStringList drawn = familiesDrawing(QStringLiteral("Varnel"), font);
    QCOMPARE(drawn.size(), 1);
    QCOMPARE(drawn.first().toLower(), AppTextStyles::kWorkSans.toLower());
  }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
