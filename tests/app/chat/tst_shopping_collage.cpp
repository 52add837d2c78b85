// The shopping offers of a turn, offscreen: what the banner parses into, the collage's square
// side and turns (clamped for many pictures), the product grid's layout, and the links opened.
#include <QScrollArea>
#include <QTest>

#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/shopping/shopping_collage_widget.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/app_button.h"
#include "app/utils/app_texts_styles.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "tests/support/fakes.h"

using testing::visibleIn;

namespace {
// A null href leaves the attribute out altogether, while an empty but non-null one would give
// href="". The two-argument arg() fills both places in one pass, so a percent sign inside an
// address is not taken for a place.
QString anchor(const QString& href, const QString& img) {
  return QStringLiteral("<a%1>%2</a>").arg(href.isNull() ? QString() : " href=\"" + href + "\"", img);
}
QString preview(const QString& src) { return "<img class=\"previewImage\" src=\"" + src + "\">"; }
// The first arg(i) replaces each %1 of the card, and the second puts the buy link, or nothing, in
// place of %2. The spaces around the heading are there on purpose: the parser is expected to trim
// them.
QString product(int i, bool buyLink = true) {
  return QStringLiteral(
             "<div class=\"product-card\"><img src=\"https://img.test/p%1.jpg\"><h3> Product %1 </h3>"
             "<div class=\"product-title\">Title %1</div><div class=\"availability\">In stock</div>%2"
             "<span class=\"see-details\">See details</span></div>")
      .arg(i)
      .arg(buyLink
               ? QStringLiteral("<div class=\"product-buttons\"><a class=\"btn-custom\" href=\"https://shop.test/%1\">"
                                "Buy</a></div>")
                     .arg(i)
               : QString());
}
QString banner(const QString& inner) { return "<div class=\"ai-ads-block\">" + inner + "</div>"; }
}  // namespace

// Qt Test runs the private slots in order. A slot whose name ends in _data supplies the rows for
// the test of the same name, which then runs once per row.
class TestShoppingCollage : public QObject {
  Q_OBJECT
  QList<QUrl> opened;

 private slots:
  void initTestCase() {
    initLogger();
    AppTextStyles::registerFonts();
    themeService();
    // Links are recorded instead of reaching a browser. The lambda holds this, so
    // cleanupTestCase() takes it out again before the test object goes away.
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& url) {
      opened << url;
      return true;
    });
  }
  // Runs before each test and each data row, so opened holds just the links of the current one.
  void init() { opened.clear(); }
  void cleanupTestCase() { plugins::UrlLauncher::setOpenerForTests(nullptr); }

  void bannerParsesIntoPreviewsAndCards() {
    // Of the four anchors only the first may give a preview: the second has no href, the third
    // lacks the previewImage class and the fourth has an empty src.
    const QString html = banner(anchor("https://shop.test/a", preview("https://img.test/a.jpg")) +
                                anchor(QString(), preview("https://img.test/no-href.jpg")) +
                                anchor("https://shop.test/plain", "<img src=\"https://img.test/plain.jpg\">") +
                                anchor("https://shop.test/b", preview("")) + product(1) + product(2, false));
    const auto previews = ShoppingCollageModel::extractPreviewImages(html);
    QCOMPARE(previews, (QList<ShoppingCollageModel>{{"https://img.test/a.jpg", "https://shop.test/a"}}));
    const auto cards = ShoppingBuyNowModel::extractPreviewImages(html);
    QCOMPARE(cards.size(), 2);
    QCOMPARE(cards[0], (ShoppingBuyNowModel{"https://img.test/p1.jpg", "Product 1", "Title 1", "In stock",
                                            "https://shop.test/1", "See details"}));
    QCOMPARE(cards[1].link, QString());  // kept without its buy link
    QCOMPARE(cards[1].heading, QString("Product 2"));
  }

  void aBannerWithNothingToShowTakesNoSpace() {
    // The image has no previewImage class and there is no product card, so both parsers find
    // nothing.
    ShoppingCollageWidget w(banner(anchor("https://shop.test/x", "<img src=\"y\">")));
    QVERIFY(w.isEmptyBlock());
    QCOMPARE(w.sizeHint().height() <= 0 || w.maximumHeight() == 0, true);
  }

  void squareSideFollowsWidthAndCount_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("side");
    // These three sides fit width / (2 * count) - 30 with the fraction dropped: for three pictures
    // 1000 / 6 - 30 = 136.67, so 136. For twenty on 400 the same sum gives 10 - 30 = -20.
    QTest::newRow("one on 1000") << 1000 << 1 << 470;
    QTest::newRow("two on 1000") << 1000 << 2 << 220;
    QTest::newRow("three on 1000") << 1000 << 3 << 136;
    // The plain formula gives zero or less here; the side is kept at its least.
    QTest::newRow("twenty on 400") << 400 << 20 << ShoppingCollageRow::kMinSide;
    QTest::newRow("eight on 400") << 400 << 8 << ShoppingCollageRow::kMinSide;
  }
  void squareSideFollowsWidthAndCount() {
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, side);
    QCOMPARE(ShoppingCollageRow::squareSide(width, count), side);
  }

  void picturesTurnAlternatelyAndOpenTheirShop() {
    QString anchors;
    for (int i = 0; i < 3; ++i)
      anchors += anchor(QString("https://shop.test/%1").arg(i), preview("data:image/png;base64,"));
    // This picture still takes its place in the row, so the side is worked out for four, but a
    // click on it must open nothing.
    anchors += anchor("javascript:alert(1)", preview("data:image/png;base64,"));
    ShoppingCollageWidget w(banner(anchors));
    w.resize(1000, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ShoppingCollageRow* row = w.collage();
    QCOMPARE(row->side(), ShoppingCollageRow::squareSide(1000 - 2 * 12, 4));  // inside the side margins
    QCOMPARE(ShoppingCollageRow::angleAt(0), -30.0);
    QCOMPARE(ShoppingCollageRow::angleAt(1), 30.0);
    // Hit testing has to allow for the turn: the centre belongs to its picture, while a point
    // inside the row but outside the turned squares gives -1.
    QCOMPARE(row->pictureAt(row->centreOf(1)), 1);
    QCOMPARE(row->pictureAt(QPointF(1, 1)), -1);  // the corner outside every turned square
    // Picture 3 carries the javascript address, so three clicks leave two links, in click order.
    for (int i : {0, 2, 3}) QTest::mouseClick(row, Qt::LeftButton, {}, row->centreOf(i).toPoint());
    QCOMPARE(opened, (QList<QUrl>{QUrl("https://shop.test/0"), QUrl("https://shop.test/2")}));
  }

  void productGridFillsColumnByColumn_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height");
    QTest::newRow("two") << 2 << 345;
    QTest::newRow("three") << 3 << 650;
  }
  void productGridFillsColumnByColumn() {
    QFETCH(int, count);
    QFETCH(int, height);
    QString cards;
    for (int i = 0; i < count; ++i) cards += product(i);
    ShoppingCollageWidget w(banner(cards));
    w.resize(1000, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The banner holds product cards and no preview anchors, so no collage row is made.
    QVERIFY(!w.collage());
    QCOMPARE(w.productGrid()->height(), height);
    // The cell size is derived from the grid's height. Sizes are whole pixels, so the 1.85 ratio
    // is met only to within 2 pixels.
    const QSize cell = ShoppingCollageWidget::cellSize(height);
    QVERIFY(qAbs(cell.height() - 1.85 * cell.width()) < 2);
    const auto& cells = w.cells();
    QCOMPARE(cells[1].card->x(), cells[0].card->x());  // second card under the first
    QVERIFY(cells[1].card->y() > cells[0].card->y());
    // The third card starts the second column. With two cards there is no cells[2] to read, hence
    // the condition.
    if (count == 3) QVERIFY(cells[2].card->x() > cells[0].card->x());
    QCOMPARE(cells[0].button->label(), QString("See Details"));
    QTest::mouseClick(cells[0].button, Qt::LeftButton);
    // A click near the card's corner, away from its button, must open the product's link too.
    QTest::mouseClick(cells[1].card, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(opened, (QList<QUrl>{QUrl("https://shop.test/0"), QUrl("https://shop.test/1")}));
  }

  void aThemeSwitchRecoloursTheBoxAndItsButtons_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light to dark") << true;
    QTest::newRow("dark to light") << false;
  }
  void aThemeSwitchRecoloursTheBoxAndItsButtons() {
    QFETCH(bool, dark);
    // The box is built in the opposite mode and switched while alive, so the colours checked below
    // can't come from its construction.
    themeService()->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    ShoppingCollageWidget w(banner(product(1) + product(2)));
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const AnswerWidgetColors& c = dark ? AnswerWidgetColors::dark() : AnswerWidgetColors::light();
    for (const auto& cell : w.cells()) {
      QCOMPARE(cell.button->currentBackground(), c.productButtonFill);
      QCOMPARE(cell.button->currentTextColor(), c.productButtonText);
    }
    // The box is found by its object name, so a rename in the widget has to be made here as well.
    // QColor::name() gives the #rrggbb form, which the style sheet must therefore contain.
    const QString sheet = w.findChild<QWidget*>("shoppingBox")->styleSheet();
    QVERIFY(sheet.contains(c.collageBackground.name()));
    QVERIFY(sheet.contains(c.productCard.name()));
    // The theme mode outlives this test, so it is put back to light for whatever runs next.
    themeService()->setThemeMode(AppThemeMode::light);
  }
};

QTEST_MAIN(TestShoppingCollage)
#include "tst_shopping_collage.moc"
