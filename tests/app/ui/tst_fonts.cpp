// The bundled families draw the client's text with their own glyphs: plain and accented Latin,
// at the weights the styles use, never a system fallback; registered through fontconfig (whose
// cache spares reading every file at start), they stay when Qt refreshes its font database.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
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
  void initTestCase() {
    const QStringList families = AppTextStyles::registerFonts();
    for (const QString& family :
         {AppTextStyles::kWorkSans, AppTextStyles::kNotoSans, QStringLiteral("Inter"), QStringLiteral("Space Mono")})
      QVERIFY2(families.contains(family), qPrintable(family));
    // Through fontconfig, not file by file through Qt (which would have made application font 0).
    QVERIFY(QFontDatabase::applicationFontFamilies(0).isEmpty());
  }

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

  // Adding a font refreshes Qt's font database (and drops fontconfig's application fonts): the
  // bundled families are still there and still draw.
  void theFamiliesOutliveARefreshOfTheFontDatabase() {
    QTemporaryDir dir;
    const QString bundled =
        QDir(QCoreApplication::applicationDirPath() + "/../bin/data/fonts").filePath("SpaceMono_400Regular.ttf");
    QVERIFY(QFile::copy(bundled, dir.filePath("extra.ttf")));
    QVERIFY(QFontDatabase::addApplicationFont(dir.filePath("extra.ttf")) >= 0);
    QFont font(AppTextStyles::kWorkSans);
    font.setPixelSize(18);
    font.setWeight(QFont::Medium);
    QCOMPARE(familiesDrawing(QStringLiteral("Ask anything... Ő ő"), font), QStringList{AppTextStyles::kWorkSans});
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
