// The theme tables give every colour entry of a set a row of its own, with a value for each look:
// an entry added to AppTheme (or to the answer widgets' set) without a row would stay an invalid
// colour in both looks, and one listed twice would take whichever row comes last. Neither can be
// seen in the table itself, so the check walks the set's memory: the rows' entries and the set's
// other members must cover it with no room left for a colour between them.
#include <QTest>
#include <algorithm>

#include "app/data/config/app_themes.h"

namespace {
struct Span {
  QString name;
  qsizetype offset, size;
};

template <typename Set, typename Member>
Span spanOf(const Set& set, const char* name, const Member& member) {
  return {QString::fromLatin1(name), reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&set),
          qsizetype(sizeof(Member))};
}

// What is wrong with a table of the set: an entry without a row (a gap a colour fits in), an entry
// in two rows, a look without a valid value.
template <typename Set>
QStringList tableFaults(std::span<const ThemeRow<Set>> rows, QList<Span> others) {
  const Set set{};
  QStringList faults;
  QList<Span> spans = others;
  for (const ThemeRow<Set>& row : rows) {
    spans << spanOf(set, row.name, set.*row.entry);
    if (!row.light.isValid()) faults << QStringLiteral("%1: no light value").arg(row.name);
    if (!row.dark.isValid()) faults << QStringLiteral("%1: no dark value").arg(row.name);
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
  qsizetype end = 0;
  QString previous = QStringLiteral("the start");
  for (const Span& s : spans) {
    if (s.offset < end)
      faults << QStringLiteral("%1 is in two rows (or overlaps %2)").arg(s.name, previous);
    else if (s.offset - end >= qsizetype(sizeof(QColor)))
      faults << QStringLiteral("an entry between %1 and %2 has no row").arg(previous, s.name);
    end = std::max(end, s.offset + s.size);
    previous = s.name;
  }
  if (qsizetype(sizeof(Set)) - end >= qsizetype(sizeof(QColor)))
    faults << QStringLiteral("an entry after %1 has no row").arg(previous);
  return faults;
}

// A set of three entries, to show the check at work.
struct Probe {
  QColor first, second, third;
};
}  // namespace

class TstThemeTable : public QObject {
  Q_OBJECT
 private slots:
  void everyEntryHasOneRowWithBothLooks_data() {
    QTest::addColumn<QStringList>("faults");
    const AppTheme t{};
    QTest::newRow("the theme") << tableFaults(
        AppThemes::table(),
        {spanOf(t, "dark", t.dark), spanOf(t, "fontFamily", t.fontFamily), spanOf(t, "popupRadius", t.popupRadius),
         spanOf(t, "plainButtonRadius", t.plainButtonRadius), spanOf(t, "raisedRadius", t.raisedRadius),
         spanOf(t, "inputRadius", t.inputRadius), spanOf(t, "answerWidgets", t.answerWidgets)});
    QTest::newRow("the answer's widgets") << tableFaults(AnswerWidgetColors::table(), {});
  }
  void everyEntryHasOneRowWithBothLooks() {
    QFETCH(QStringList, faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
  }

  // The check itself finds a missing row, a doubled one and a missing value.
  void theCheckFindsAFault_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("expected");
    using Row = ThemeRow<Probe>;
    const Row first("first", &Probe::first, Qt::white, Qt::black);
    const Row second("second", &Probe::second, Qt::white, Qt::black);
    const Row third("third", &Probe::third, Qt::white, Qt::black);
    const Row thirdUnset("third", &Probe::third, Qt::white, QColor());
    const auto faults = [](std::initializer_list<Row> rows) {
      return tableFaults<Probe>(std::span<const Row>(rows.begin(), rows.size()), {});
    };
    QTest::newRow("complete") << faults({first, second, third}) << QString();
    QTest::newRow("a row left out") << faults({first, third})
                                    << QStringLiteral("an entry between first and third has no row");
    QTest::newRow("the last row left out")
        << faults({first, second}) << QStringLiteral("an entry after second has no row");
    QTest::newRow("a row twice") << faults({first, second, second, third})
                                 << QStringLiteral("second is in two rows (or overlaps second)");
    QTest::newRow("a look without a value")
        << faults({first, second, thirdUnset}) << QStringLiteral("third: no dark value");
  }
  void theCheckFindsAFault() {
    QFETCH(QStringList, faults);
    QFETCH(QString, expected);
    if (expected.isEmpty())
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    else
      QCOMPARE(faults, QStringList{expected});
  }

  // The looks are built from the rows: each entry holds its row's value.
  void theLooksHoldTheRows() {
    for (const bool dark : {false, true}) {
      const AppTheme& t = AppThemes::of(dark);
      QCOMPARE(t.dark, dark);
      for (const ThemeRow<AppTheme>& row : AppThemes::table())
        QVERIFY2(t.*row.entry == (dark ? row.dark : row.light), row.name);
      for (const ThemeRow<AnswerWidgetColors>& row : AnswerWidgetColors::table())
        QVERIFY2(t.answerWidgets.*row.entry == (dark ? row.dark : row.light), row.name);
    }
  }
};

QTEST_MAIN(TstThemeTable)
#include "tst_theme_table.moc"
