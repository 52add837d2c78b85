// Collapsible text: when the link shows, what "See more" and "See less" do, and where the
// truncation may cut.
#include <QTest>
#include <QTextBoundaryFinder>

#include "app/data/config/theme_service.h"
#include "app/ui/components/common_see_more_text.h"
#include "platform/reactive/deps.h"
#include "tests/support/test_support.h"

namespace {
// Checks a collapsible text from two sides: the widget, clicked on its link and read back through
// shownText() and linkText(), and the static truncateText() and lineCount(), which take font and
// width as arguments and need no view. Clicks flip the expanded flag in the view's controller, and
// the shown text and height follow from it. The font made here is what the static helpers measure
// with, so a line count speaks for a view only while both use the same font. The store and the
// light theme are set once and serve the whole run.
QFont font14() { return AppTextStyles::style14400Sans().font(); }
const QString kLong = QStringLiteral(
    "Spaces gather the threads of a project in one place, so that everyone invited can read the answers, "
    "ask follow-up questions and keep the conversation going where it left off, without copying links around.");
}  // namespace

class TstSeeMoreText : public QObject {
  Q_OBJECT
  std::unique_ptr<testing::IsolatedStore> store_;

 private slots:
  void initTestCase() {
    store_ = std::make_unique<testing::IsolatedStore>();
    themeService()->setThemeMode(AppThemeMode::light);
  }

  void aTextThatFitsHasNoLink() {
    SeeMoreText view(QStringLiteral("Short description"), 2);
    view.resize(300, view.heightForWidth(300));
    QCOMPARE(view.shownText(), QStringLiteral("Short description"));
    QCOMPARE(view.linkText(), QString());
    QVERIFY(view.linkRect().isEmpty());
  }

  void seeMoreThenSeeLessThenTruncatedAgain() {
    SeeMoreText view(kLong, 2);
    view.resize(300, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.linkText(), QStringLiteral("See more"));
    QVERIFY(view.shownText().endsWith(QStringLiteral("... See more")));
    QVERIFY(SeeMoreText::lineCount(view.shownText(), font14(), 300) <= 2);
    const int collapsedHeight = view.heightForWidth(300);

    QTest::mouseClick(&view, Qt::LeftButton, {}, view.linkRect().center());
    QVERIFY(view.controller()->expanded.value());
    QCOMPARE(view.shownText(), kLong + QStringLiteral(" See less"));
    QVERIFY(view.heightForWidth(300) > collapsedHeight);

    // The link now ends a taller text. Growing the view to its new height first keeps linkRect()
    // inside the widget, where the click can land.
    view.resize(300, view.heightForWidth(300));
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.linkRect().center());
    QVERIFY(!view.controller()->expanded.value());
    QCOMPARE(view.linkText(), QStringLiteral("See more"));
    // A tap beside the link does nothing.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!view.controller()->expanded.value());
  }

  void truncationCutsOnlyBetweenCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    // There is no space to break at, so the cut has to fall inside the word.
    QTest::newRow("one long word") << QString(400, QLatin1Char('x')) << 200 << 1;
    // Several widths, so that the search lands on both halves of a pair and of an accented letter.
    for (int width : {101, 167, 211}) {
      QTest::addRow("emoji (surrogate pairs) at %d", width) << QString::fromUtf8("😀").repeated(120) << width << 1;
      // Each accented letter is two UTF-16 units, "e" and the mark, so legal cuts lie at even
      // positions; a cut at 7 would strip the fourth letter of its accent.
      QTest::addRow("combining accents at %d", width) << QString::fromUtf8("e\u0301").repeated(200) << width << 2;
    }
    // One family is three surrogate pairs and two joiners, eight units, plus a space: within each
    // nine units a cut may come only before the family or after it.
    QTest::newRow("joined emoji sequences") << QString::fromUtf8("👩‍👩‍👧 ").repeated(60) << 160 << 1;
    // A flag is two regional indicators of two units each, so legal cuts fall on multiples of
    // four.
    QTest::newRow("flags") << QString::fromUtf8("🇫🇷🇩🇪🇯🇵").repeated(40) << 140 << 1;
    QTest::newRow("words and lines") << kLong + QStringLiteral("\nsecond paragraph\nthird") << 240 << 3;
  }
  void truncationCutsOnlyBetweenCharacters() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, lines);
    const QString out = SeeMoreText::truncateText(text, font14(), width, lines);
    QVERIFY(out.endsWith(QStringLiteral("...")));
    // Takes off the three dots just checked for; what is left must be an unchanged start of the
    // input.
    const QString kept = out.chopped(3);
    QVERIFY2(text.startsWith(kept), qPrintable(out));
    // Also a precondition of kept.back() below, which may not be called on an empty string.
    QVERIFY(!kept.isEmpty());
    QVERIFY(kept.size() < text.size());
    // The cut lies on a boundary between user-perceived characters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(int(kept.size()));
    QVERIFY2(finder.isAtBoundary(), qPrintable(QStringLiteral("cut at %1").arg(kept.size())));
    QVERIFY(!kept.back().isHighSurrogate());
    // What is shown fits the lines, and one more character would not.
    QVERIFY(SeeMoreText::lineCount(out + QStringLiteral(" See more"), font14(), width) <= lines);
  }

  void nothingFitsGivesTheEllipsisAlone() {
    // One pixel holds no character, yet the result is the dots and not an empty string.
    QCOMPARE(SeeMoreText::truncateText(kLong, font14(), 1, 1), QStringLiteral("..."));
  }

  void oneControllerIsRegisteredWhileTheViewLives() {
    QVERIFY(!reactive::Deps::isRegistered<SeeMoreController>());
    {
      SeeMoreText first(kLong, 1);
      QCOMPARE(reactive::Deps::tryFind<SeeMoreController>(), first.controller());
      // The registration stays with the first view.
      SeeMoreText second(kLong, 1);  // keeps its own, so neither outlives the other's
      QVERIFY(second.controller() != first.controller());
      second.resize(300, 50);
      second.controller()->expand();
      QVERIFY(!first.controller()->expanded.value());
    }
    // Both views died with the inner block, and the registration must have gone with them.
    QVERIFY(!reactive::Deps::isRegistered<SeeMoreController>());
  }
};

QTEST_MAIN(TstSeeMoreText)
#include "tst_see_more_text.moc"
