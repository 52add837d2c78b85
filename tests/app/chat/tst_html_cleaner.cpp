/*
 * Checks the HTML cleaner, the keyword linker and the answer bounds with tables of inputs and with
 * generated texts. A table test fetches one row at a time from its companion function ending in
 * _data and compares the result with the expected text. Generated texts come from generators with
 * fixed seeds, so a failing run can be repeated, and the functions in ref work out the expected
 * result with std::wregex. The tests of streamed answers feed growing prefixes of one text and
 * demand the same outcome wherever a piece ends. Tests share no state: each builds its own
 * generator, links and bounds.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <regex>

#include "app/modules/chat/controllers/keyword_linking.h"
#include "app/utils/html_cleaner.h"

// The cleaning rules are defined as ECMAScript regular expressions; the cleaner carries them out
// with linear scans. The reference functions below apply the rules literally with std::wregex
// (ECMAScript grammar) so that random inputs can be compared. They are only used on short inputs
// of ASCII characters, where the standard library's classes agree with ECMAScript's.
namespace ref {

// Replaces literal matches from left to right. Inserted text is never scanned again, because pos
// moves on in s while the result grows in out. The searched text must not be empty: find would
// then hit at pos forever and the loop would not end.
std::wstring replaceAll(std::wstring s, const std::wstring& from, const std::wstring& to) {
  std::wstring out;
  size_t pos = 0;
  for (size_t hit; (hit = s.find(from, pos)) != std::wstring::npos; pos = hit + from.size()) {
    out += s.substr(pos, hit - pos);
    out += to;
  }
  return out + s.substr(pos);
}

// Replaces every match in one pass; $1 in the replacement stands for the first group. A text
// without a match comes back unchanged.
std::wstring regexReplace(const std::wstring& s, const wchar_t* pattern, const wchar_t* replacement) {
  return std::regex_replace(s, std::wregex(pattern, std::regex::ECMAScript), replacement);
}

// Each step works on the result of the one before, so the order of the lines is part of the rules
// and must stay the same as in the cleaner.
QString manualClean(const QString& text) {
  std::wstring s = text.toStdWString();
  // The longest form goes first. In d, n, two backslashes, n, e it takes the stray n along and
  // leaves d, line end, e; if the next line ran first, that n would stay in the text.
  s = replaceAll(s, L"n\\\\n", L"\n");
  s = replaceAll(s, L"\\\\n", L"\n");
  s = replaceAll(s, L"\\n", L"\n");
  s = replaceAll(s, L"\\\\t", L"\t");
  s = replaceAll(s, L"\\t", L"\t");
  // Only one backslash goes with the quote: two backslashes and a quote become one backslash and a
  // quote, and the lookahead of the next step keeps that remaining backslash.
  s = replaceAll(s, L"\\\"", L"\"");
  s = regexReplace(s, LR"re(\\(?![nt"]))re", L"");
  // An unquoted value ends at a semicolon, quote, angle bracket or double blank. The semicolon is
  // swallowed, so style=color:red;font-size:2px becomes style="color:red"font-size:2px. A value
  // that is already quoted cannot match, since the first character may not be a quote.
  s = regexReplace(s, LR"re(style=([^\s"<>;]+(?:\s[^\s"<>;]+)*);?)re", L"style=\"$1\"");
  // The lookahead leaves the capital in place, and only A to Z counts: v1.2 and hello.world stay
  // whole.
  s = regexReplace(s, LR"re(\.(?=[A-Z]))re", L". ");
  return QString::fromStdWString(s);
}

// Expects text that has been through manualClean, as the random comparison calls it. The triple
// quotes must be reduced first, so that the later patterns see ordinary quoted values.
QString fixMalformedHtmlAttributes(const QString& text) {
  std::wstring s = text.toStdWString();
  // The opening run of quotes is greedy but gives back what the closing run needs: six quotes
  // split into three and three with an empty value, seven into four and three, and five cannot
  // match. The dot does not cross a line end, so the closing quotes must be on the same line.
  s = regexReplace(s, LR"re(style\s*=\s*"{3,}(.*?)"{3,})re", L"style=\"$1\"");
  s = regexReplace(s, LR"re(<pstyle\s*=\s*"([^"]+)"\s*>)re", L"<p style=\"$1\">");
  // Unlike the style pattern in manualClean, this one accepts semicolons. It picks up what that
  // one had to skip, such as style=;a, which becomes style=";a".
  s = regexReplace(s, LR"re(style=([^\s"<>]+))re", L"style=\"$1\"");
  return QString::fromStdWString(s);
}

// Keyword linking of a plain text (no markup characters) with a std::wregex of the keywords.
QString linkPlainText(const QString& text, QList<KeywordLink> links) {
  // The regex takes the first alternative that fits, not the longest, so New York has to come
  // before York. The stable sort keeps keywords of equal length in the order they were given.
  std::stable_sort(links.begin(), links.end(),
                   [](const KeywordLink& a, const KeywordLink& b) { return a.keyword.size() > b.keyword.size(); });
  QHash<QString, QString> urls;
  std::wstring alternation;
  for (const KeywordLink& l : links) {
    // Keys are in lower case because matching ignores case. For a keyword given twice, the later
    // link overwrites the earlier, so its address is the one expected.
    urls.insert(l.keyword.toLower(), l.url);
    if (!alternation.empty()) alternation += L'|';
    for (QChar c : l.keyword) {
      // Escapes regex syntax so that keywords match literally: c++ would otherwise not mean two
      // plus signs.
      if (QStringLiteral("^$\\.*+?()[]{}|/").contains(c)) alternation += L'\\';
      alternation += wchar_t(c.unicode());
    }
  }
  // The word breaks stand outside the group and apply to every keyword. At least one keyword must
  // not be empty; otherwise the group is empty and matches at bare word breaks.
  const std::wregex re(L"\\b(?:" + alternation + L")\\b", std::regex::ECMAScript | std::regex::icase);
  const std::wstring s = text.toStdWString();
  QString out;
  size_t last = 0;
  for (auto it = std::wsregex_iterator(s.begin(), s.end(), re); it != std::wsregex_iterator(); ++it) {
    const QString m = QString::fromStdWString(it->str());
    out += QString::fromStdWString(s.substr(last, size_t(it->position()) - last));
    // The address is looked up by the text as found, in lower case. The placeholder also receives
    // the found text, not the keyword as listed, so a hit on new York yields new%20York.
    QString href = urls.value(m.toLower());
    href.replace("__KEYWORD__", QString::fromLatin1(QUrl::toPercentEncoding(m, "!*'()")));
    out += "<a href=\"" + href + "\" target=\"_blank\">" + m + "</a>";
    last = size_t(it->position() + it->length());
  }
  return out + QString::fromStdWString(s.substr(last));
}

// Joins 1 to maxTokens tokens without separators, so the result has at least one token and
// neighbouring tokens can form longer patterns. Each call advances the caller's generator.
QString randomText(QRandomGenerator& rng, const QStringList& tokens, int maxTokens) {
  QString s;
  const int count = 1 + int(rng.bounded(maxTokens));
  for (int i = 0; i < count; ++i) s += tokens[int(rng.bounded(tokens.size()))];
  return s;
}

}  // namespace ref

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name without the ending, which then runs
// once per row.
class TestHtmlCleaner : public QObject {
  Q_OBJECT

 private slots:
  void clean_data();
  void clean();
  void cleanReportsUndecodableQuotedText();
  void cleanHtmlContent_data();
  void cleanHtmlContent();
  void cleanHtmlContentReportsBadJsonAndFallsBack_data();
  void cleanHtmlContentReportsBadJsonAndFallsBack();
  void manualCleanMatchesItsPatterns();
  void attributeFixesMatchTheirPatterns();
  void cleanStreamedHTML_data();
  void cleanStreamedHTML();
  void streamedAnswerCutAtAnyPoint();
  void decodeStreamChunk_data();
  void decodeStreamChunk();
  void decodeStreamChunkReportsLoneQuote();
  void decodeStreamChunkReplacesEscapesInTurn();

  void hyperlinkKeywords_data();
  void hyperlinkKeywords();
  void hyperlinkKeywordsLeavesEmptyInputAlone();
  void hyperlinkKeywordsMatchesItsPattern();

  void answerBounds_data();
  void answerBounds();
  void picturesPastTheirBoundAreLeftOut_data();
  void picturesPastTheirBoundAreLeftOut();
};

// ---------------------------------------------------------------------------------------------
// clean

void TestHtmlCleaner::clean_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  QTest::newRow("triple quotes around") << R"("""<p>Hi</p>""")"
                                        << "<p>Hi</p>";
  QTest::newRow("json list passes") << R"([{"title":"a","n":1}])"
                                    << R"([{"title":"a","n":1}])";
  // JSON is trimmed but otherwise left alone: the escaped line end inside the string must remain
  // an escape, or the JSON would no longer parse.
  QTest::newRow("json object passes") << R"( {"a": "b\n"} )"
                                      << R"({"a": "b\n"})";
  QTest::newRow("quoted json list passes") << R"("[1, 2]")"
                                           << "[1, 2]";
  QTest::newRow("stray n before markup") << "n <p>x</p>"
                                         << "<p>x</p>";
  QTest::newRow("stray newline before markup") << "\n  <p>x</p>"
                                               << "<p>x</p>";
  // Counterpart to the stray n row: an n at the front goes only when markup follows it, not when
  // it starts a word.
  QTest::newRow("leading n of a word stays") << "nice answer"
                                             << "nice answer";
  // Covers one and two backslashes before n, the tab, and the form with an extra n in front, which
  // disappears together with the escape.
  QTest::newRow("escaped newlines and tabs") << R"(<p>a\nb\\nc\tdn\\ne</p>)"
                                             << "<p>a\nb\nc\td\ne</p>";
  QTest::newRow("escaped quotes") << R"(<a href=\"x\">l</a>)"
                                  << R"(<a href="x">l</a>)";
  // Without quotes around it the text is not decoded as JSON, so the unicode escape merely loses
  // its backslash and u00e9 remains as letters.
  QTest::newRow("stray backslashes dropped") << R"(a\/b\\c\u00e9)"
                                             << "a/bcu00e9";
  QTest::newRow("sentence stop gets a blank") << "Hello.World and hello.world, v1.2"
                                              << "Hello. World and hello.world, v1.2";
  QTest::newRow("unquoted style quoted") << "<p style=color:red;font-size:2px>x</p>"
                                         << "<p style=\"color:red\"font-size:2px>x</p>";
  QTest::newRow("unquoted style with blanks") << "<p style=color: red>x</p>"
                                              << "<p style=\"color: red\">x</p>";
  QTest::newRow("quoted style untouched") << "<p style=\"color:red\">x</p>"
                                          << "<p style=\"color:red\">x</p>";
  // The ideographic space U+3000 at the end is trimmed like an ASCII blank.
  QTest::newRow("trimmed") << "  \t<p>x</p>\u3000"
                           << "<p>x</p>";
  QTest::newRow("only quotes") << R"(""")"
                               << "";
  // The opening quote has no partner and the backslash has nothing to escape; both have to go,
  // leaving the text between them.
  QTest::newRow("cut after a backslash") << R"("<p>abc\)"
                                         << "<p>abc";
  QTest::newRow("cut inside a tag") << R"("<p class=\"x)"
                                    << R"(<p class="x)";
  // Two layers: the outer quotes and blanks come off first, then the inner quoted text is decoded
  // as a JSON string, which turns the unicode escape into a real letter.
  QTest::newRow("quoted json string inside blanks") << R"(" "caf\u00e9 \"x\"" ")"
                                                    << "caf\u00e9 \"x\"";
}

void TestHtmlCleaner::clean() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  QCOMPARE(HtmlCleaner::clean(input), expected);
}

void TestHtmlCleaner::cleanReportsUndecodableQuotedText() {
  // Apostrophes are no JSON string: reported, then cleaned by hand from the untrimmed text.
  QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^HtmlCleaner: Error cleaning HTML response: .+"));
  // The blanks at both ends stay, unlike in the trimmed row, while the backslash is dropped and
  // the stop before the capital gets its blank.
  QCOMPARE(HtmlCleaner::clean(" 'It\\'s.Fine' "), " 'It's. Fine' ");
}

// ---------------------------------------------------------------------------------------------
// cleanHtmlContent

void TestHtmlCleaner::cleanHtmlContent_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  // JSON writes characters beyond U+FFFF as two escapes: d83d and de00 give 10000 + (3d shifted by
  // ten bits) + 200, all hexadecimal, which is 1F600.
  QTest::newRow("json string with unicode escapes") << R"("\u003cp\u003eCaf\u00e9 \ud83d\ude00\u003c/p\u003e")"
                                                    << "<p>Caf\u00e9 \U0001F600</p>";
  // Decoding the JSON string removes only one level of escapes. It leaves a backslash before each
  // quote and before the n, which the hand clean then resolves.
  QTest::newRow("json string escaped twice") << R"("<p class=\\\"x\\\">a\\nb<\/p>")"
                                             << "<p class=\"x\">a\nb</p>";
  // Shows that JSON decoding took place: the hand clean alone knows neither escape and would leave
  // the letters r and f.
  QTest::newRow("json escapes b f r") << R"("a\rb\fc")"
                                      << "a\rb\fc";
  QTest::newRow("triple-quoted style") << R"(<p style="""color:red""">x</p>)"
                                       << R"(<p style="color:red">x</p>)";
  QTest::newRow("triple quotes with spaces around =") << "<p style =  \"\"\"\"a\"b\"\"\"\">x</p>"
                                                      << "<p style=\"a\"b\">x</p>";
  QTest::newRow("six quotes, empty style") << R"(<p style="""""">x</p>)"
                                           << R"(<p style="">x</p>)";
  QTest::newRow("five quotes, not closed") << "<p style=\"\"\"\"\"x>y</p>"
                                           << "<p style=\"\"\"\"\"x>y</p>";
  // Four quotes open and three close around an empty value, so style="" is written and the x
  // follows it directly.
  QTest::newRow("seven quotes, not closed") << "<p style=\"\"\"\"\"\"\"x>y"
                                            << "<p style=\"\"x>y";
  QTest::newRow("triple quotes not closed on the line") << "<p style=\"\"\"color:red\n\"\"\">x</p>"
                                                        << "<p style=\"\"\"color:red\n\"\"\">x</p>";
  QTest::newRow("lost blank before style") << R"(<pstyle = "color:red" >x</p>)"
                                           << R"(<p style="color:red">x</p>)";
  // The hand clean has already quoted the value up to the semicolon, so the attribute repair finds
  // nothing left to do and color:red stays outside the quotes.
  QTest::newRow("remaining unquoted value") << "<td style=width:10%;color:red>x</td>"
                                            << "<td style=\"width:10%\"color:red>x</td>";
  QTest::newRow("clean html untouched") << "<div><p>One. Two</p></div>"
                                        << "<div><p>One. Two</p></div>";
  QTest::newRow("sentence stop") << "<p>End.Next</p>"
                                 << "<p>End. Next</p>";
}

void TestHtmlCleaner::cleanHtmlContent() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  QCOMPARE(HtmlCleaner::cleanHtmlContent(input), expected);
}

void TestHtmlCleaner::cleanHtmlContentReportsBadJsonAndFallsBack_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  // One character is both the first and the last quote here, so there is no string to decode and
  // the text must come back as it was.
  QTest::newRow("single quote") << "\""
                                << "\"";
  // Starts and ends with a quote, yet the JSON string already ends at the second one; the rest
  // makes it invalid.
  QTest::newRow("inner quote") << R"("a" "b")"
                               << R"("a" "b")";
  // JSON allows no raw control character inside a string, so the line end has to be written as an
  // escape.
  QTest::newRow("raw newline") << "\"<p>a\nb</p>\""
                               << "\"<p>a\nb</p>\"";
  // After the failed decoding the hand clean drops the backslash, but the outer quotes stay.
  QTest::newRow("bad escape") << R"("<p>\x</p>")"
                              << R"("<p>x</p>")";
  QTest::newRow("cut unicode escape") << R"("<p>\u00e")"
                                      << R"("<p>u00e")";
}

void TestHtmlCleaner::cleanHtmlContentReportsBadJsonAndFallsBack() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^HtmlCleaner: Error cleaning HTML content: .+"));
  QCOMPARE(HtmlCleaner::cleanHtmlContent(input), expected);
}

void TestHtmlCleaner::manualCleanMatchesItsPatterns() {
  // clean() of a text that starts and ends with a letter is exactly the hand clean.
  const QStringList tokens{"style", "=", "\"", "\\", "n", "t", " ", "\n", ";", "<", ">", ".", "A", "a", ":", "x", "\t"};
  QRandomGenerator rng(20240611);
  // The tokens are the building blocks of the patterns, so even short random texts run into their
  // edge cases often.
  for (int i = 0; i < 4000; ++i) {
    const QString input = "x" + ref::randomText(rng, tokens, 14) + "x";
    QCOMPARE(HtmlCleaner::clean(input), ref::manualClean(input));
  }
}

void TestHtmlCleaner::attributeFixesMatchTheirPatterns() {
  const QStringList tokens{"style", "=", "\"", "\"\"\"", " ", "\n", "<pstyle", ">", "<", ";", "a", "b", "\\"};
  QRandomGenerator rng(777);
  for (int i = 0; i < 4000; ++i) {
    // The x in front keeps the text from being taken for a quoted JSON string. The end is left
    // open, so texts ending in blanks are compared too, and the reference does not trim them.
    const QString input = "x" + ref::randomText(rng, tokens, 12);
    // The nesting fixes the order: hand clean first, attribute repairs on its result.
    QCOMPARE(HtmlCleaner::cleanHtmlContent(input), ref::fixMalformedHtmlAttributes(ref::manualClean(input)));
  }
}

// ---------------------------------------------------------------------------------------------
// Streamed answer

void TestHtmlCleaner::cleanStreamedHTML_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  QTest::newRow("escaped newline disappears") << R"(a\nb)"
                                              << "ab";
  QTest::newRow("escaped quote and slash") << R"(<a href=\"https:\/\/x\/\">l<\/a>)"
                                           << "<a href=\"https://x/\">l</a>";
  // Two backslashes, n and a quote: removing backslash n leaves a backslash and a quote, which the
  // next rule turns into a plain quote.
  QTest::newRow("rules apply one after the other") << R"(\\n")"
                                                   << R"(")";
  QTest::newRow("real newline stays") << "a\nb"
                                      << "a\nb";
  QTest::newRow("other escapes stay") << R"(a\tb\\c)"
                                      << R"(a\tb\\c)";
  // The last backslash has to stay, because the other half of its escape may arrive with the next
  // chunk.
  QTest::newRow("cut after a backslash") << R"(<p>a\)"
                                         << R"(<p>a\)";
}

void TestHtmlCleaner::cleanStreamedHTML() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  QCOMPARE(HtmlCleaner::cleanStreamedHTML(input), expected);
}

void TestHtmlCleaner::streamedAnswerCutAtAnyPoint() {
  // The whole buffer is cleaned at every update: wherever a chunk ends (inside an escape, a tag or
  // an attribute), the prefix never shows a cut escape as something else, and the last update
  // gives the clean answer.
  const QString escaped = R"(<p class=\"a\">One\nTwo <a href=\"https:\/\/x.example\/p\">link<\/a><\/p>)";
  const QString clean = "<p class=\"a\">OneTwo <a href=\"https://x.example/p\">link</a></p>";
  // Runs from the empty text up to and including the whole one.
  for (qsizetype cut = 0; cut <= escaped.size(); ++cut) {
    const QString shown = HtmlCleaner::cleanStreamedHTML(escaped.left(cut));
    // A cut through an escape leaves its backslash at the end, as in One followed by a backslash.
    // That single character is set aside; everything before it must already agree with the clean
    // answer.
    const QString cleanedPrefix = shown.endsWith('\\') ? shown.chopped(1) : shown;
    QVERIFY2(clean.startsWith(cleanedPrefix), qPrintable(shown));
  }
  QCOMPARE(HtmlCleaner::cleanStreamedHTML(escaped), clean);
}

void TestHtmlCleaner::decodeStreamChunk_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  QTest::newRow("json fence and quotes") << "```json\n\"<p>Hi</p>\"\n```"
                                         << "<p>Hi</p>";
  QTest::newRow("fence letters in any case") << "```JSON <b>x</b>```"
                                             << "<b>x</b>";
  QTest::newRow("plain fence") << "```<b>x</b>```"
                               << "<b>x</b>";
  QTest::newRow("json fence, then a plain fence") << "```json```x"
                                                  << "x";
  // The long s U+017F folds to s under Unicode rules. It must not complete the word json, so only
  // the three backticks are removed.
  QTest::newRow("non-ascii lookalike is no fence") << "```j\u017Fon x"
                                                   << "j\u017Fon x";
  // The two backslashes before n first shrink to one, and that one then forms a line end with the
  // n.
  QTest::newRow("escapes in order") << R"(a\"b\\nc\rd\te)"
                                    << "a\"b\nc\rd\te";
  // Four backslashes shrink to two; the second of them joins the t as a tab and the first stays.
  QTest::newRow("escaped backslash before t") << R"(x\\\\ty)"
                                              << "x\\\ty";
  QTest::newRow("chunk of blanks") << "  "
                                   << "";
  QTest::newRow("a blank chunk keeps nothing") << " \n "
                                               << "";
  QTest::newRow("cut after a backslash") << R"(<p>a\)"
                                         << R"(<p>a\)";
  // Only one pair of quotes is taken off, so a text quoted twice keeps the inner pair.
  QTest::newRow("quoted once only") << R"(""x"")"
                                    << R"("x")";
  QTest::newRow("unicode passes") << "\"caf\u00e9\""
                                  << "caf\u00e9";
}

void TestHtmlCleaner::decodeStreamChunk() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  QCOMPARE(HtmlCleaner::decodeStreamChunk(input), expected);
}

// The escapes are replaced one kind after the other, each over the result of the one before
// (a doubled backslash before "n" becomes a line end): every text of up to six characters from
// the escapes' letters decodes as the five replacements in turn do.
void TestHtmlCleaner::decodeStreamChunkReplacesEscapesInTurn() {
  const QString letters = QStringLiteral("\\\"nrtx");
  auto inTurn = [](QString s) {
    s.replace(QLatin1String("\\\""), QLatin1String("\""));
    s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    s.replace(QLatin1String("\\r"), QLatin1String("\r"));
    s.replace(QLatin1String("\\t"), QLatin1String("\t"));
    return s;
  };
  for (int length = 1; length <= 6; ++length) {
    QList<int> digits(length, 0);
    for (;;) {
      // The tags around the letters keep quotes and blanks away from the ends, so neither
      // unquoting nor trimming interferes and only the escapes are tested.
      QString text = QStringLiteral("<p>");
      for (int d : digits) text += letters[d];
      text += QStringLiteral("</p>");
      const QString got = HtmlCleaner::decodeStreamChunk(text);
      // A plain comparison keeps the loop short for 55986 texts (6 + 36 + ... + 46656); the
      // message is built only on a mismatch.
      if (got != inTurn(text)) QFAIL(qPrintable(QStringLiteral("decoded \"%1\" as \"%2\"").arg(text, got)));
      // Counts like an odometer with the first digit fastest: a digit that reaches 6 returns to 0
      // and carries into the next. When the carry leaves the last digit, k equals length and every
      // text of this length has been tried.
      int k = 0;
      while (k < length && ++digits[k] == letters.size()) digits[k++] = 0;
      if (k == length) break;
    }
  }
}

void TestHtmlCleaner::decodeStreamChunkReportsLoneQuote() {
  QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Decoding stream chunk failed: .+"));
  // The blanks around the lone quote come back too: on failure the chunk is returned as it
  // arrived, not trimmed.
  QCOMPARE(HtmlCleaner::decodeStreamChunk(" \" "), " \" ");
}

// ---------------------------------------------------------------------------------------------
// Keyword links

namespace {
// Inserts both arguments as they are, so callers must pass them escaped as the output should show
// them, with &amp; for an ampersand.
QString anchor(const QString& href, const QString& text) {
  return "<a href=\"" + href + "\" target=\"_blank\">" + text + "</a>";
}
}  // namespace

void TestHtmlCleaner::hyperlinkKeywords_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QList<KeywordLink>>("links");
  QTest::addColumn<QString>("expected");
  // The shorter keyword is listed first on purpose: preferring New York must come from its length,
  // not from its place in the list.
  const QList<KeywordLink> cities{{"York", "https://k/york"}, {"New York", "https://k/ny"}};
  QTest::newRow("longest keyword wins, lone one linked too")
      << "<p>New York is not York.</p>" << cities
      << "<p>" + anchor("https://k/ny", "New York") + " is not " + anchor("https://k/york", "York") + ".</p>";
  QTest::newRow("any case, text kept as found")
      << "<p>NEW YORK and new york</p>" << cities
      << "<p>" + anchor("https://k/ny", "NEW YORK") + " and " + anchor("https://k/ny", "new york") + "</p>";
  // Letters, digits and the underscore are word characters, so a keyword touching one of them has
  // no word break there.
  QTest::newRow("whole words only") << "<p>Yorkshire, NewYork, York_1, York1, 2York</p>" << cities
                                    << "<p>Yorkshire, NewYork, York_1, York1, 2York</p>";
  QTest::newRow("twice linked twice") << "York, York" << cities
                                      << anchor("https://k/york", "York") + ", " + anchor("https://k/york", "York");
  // The link covers everything beneath it, including the b element nested inside.
  QTest::newRow("not inside existing links")
      << "<p><a href=\"/x\">York <b>York</b></a> York</p>" << cities
      << "<p><a href=\"/x\">York <b>York</b></a> " + anchor("https://k/york", "York") + "</p>";
  QTest::newRow("inside nested elements, attributes untouched")
      << "<div title=\"York\"><ul><li><b>York</b> x</li></ul><img alt=\"York\"></div>" << cities
      << "<div title=\"York\"><ul><li><b>" + anchor("https://k/york", "York") +
             "</b> x</li></ul><img alt=\"York\"></div>";
  // Both placeholders are filled, and the ampersand between the parameters is escaped when the
  // attribute is written.
  QTest::newRow("placeholder percent-encoded")
      << "<p>foo bar</p>" << QList<KeywordLink>{{"foo bar", "https://s/?q=__KEYWORD__&r=__KEYWORD__"}}
      << "<p>" + anchor("https://s/?q=foo%20bar&amp;r=foo%20bar", "foo bar") + "</p>";
  QTest::newRow("placeholder keeps unreserved marks, encodes utf-8")
      << "<p>Caf\u00e9 (it's)!</p>" << QList<KeywordLink>{{"Caf\u00e9 (it's", "/s?q=__KEYWORD__"}}
      << "<p>" + anchor("/s?q=Caf%C3%A9%20(it's", "Caf\u00e9 (it's") + ")!</p>";
  // A word break needs a word character on exactly one side. After the last plus only the 1 of 11
  // provides one; a blank does not.
  QTest::newRow("keyword ending in a plus needs a word character after it")
      << "<p>C++ and C++11</p>" << QList<KeywordLink>{{"C++", "/cpp"}}
      << "<p>C++ and " + anchor("/cpp", "C++") + "11</p>";
  QTest::newRow("entities decoded for matching, escaped again")
      << "<p>AT&amp;T &lt;3</p>" << QList<KeywordLink>{{"AT&T", "/att"}}
      << "<p>" + anchor("/att", "AT&amp;T") + " &lt;3</p>";
  QTest::newRow("non-ascii letters fold like ecmascript")
      << "<p>NA\u00CFVE way</p>" << QList<KeywordLink>{{"na\u00efve", "/n"}}
      << "<p>" + anchor("/n", "NA\u00CFVE") + " way</p>";
  // U+017F and the Kelvin sign U+212A would become s and k under full Unicode folding. Neither is
  // a word character in ECMAScript, so there are word breaks around them and a wrong fold would
  // show up as a link.
  QTest::newRow("no folding of non-ascii to ascii")
      << "<p>a\u017Fb a\u212Ab s</p>" << QList<KeywordLink>{{"s", "/s"}, {"k", "/k"}}
      << "<p>a\u017Fb a\u212Ab " + anchor("/s", "s") + "</p>";
  // The dot does not match the x of axb. The keyword starting with a parenthesis finds no word
  // break either, because a blank stands before it.
  QTest::newRow("special characters of keywords are literal")
      << "<p>a.b axb (x) </p>" << QList<KeywordLink>{{"a.b", "/d"}, {"(x", "/p"}}
      << "<p>" + anchor("/d", "a.b") + " axb (x) </p>";
  QTest::newRow("empty keyword ignored") << "<p>one two</p>" << QList<KeywordLink>{{"", "/e"}, {"two", "/t"}}
                                         << "<p>one " + anchor("/t", "two") + "</p>";
  QTest::newRow("no html, head or body added")
      << "York <i>x</i>" << cities << anchor("https://k/york", "York") + " <i>x</i>";
  // Even without a hit the markup is parsed and written out again, which puts quotes around the
  // class value.
  QTest::newRow("no match: markup normalised only") << "<p class=a>none</p>" << cities << "<p class=\"a\">none</p>";
}

void TestHtmlCleaner::hyperlinkKeywords() {
  QFETCH(QString, html);
  QFETCH(QList<KeywordLink>, links);
  QFETCH(QString, expected);
  QCOMPARE(hyperlinkKeywordsInHtml(html, links), expected);
}

void TestHtmlCleaner::hyperlinkKeywordsLeavesEmptyInputAlone() {
  QCOMPARE(hyperlinkKeywordsInHtml("", {{"a", "/a"}}), "");
  // Without a usable keyword the input comes back untouched, even the unclosed b element; compare
  // the no match row, where the markup is normalised.
  QCOMPARE(hyperlinkKeywordsInHtml("<p>a</p><b>", {}), "<p>a</p><b>");
  QCOMPARE(hyperlinkKeywordsInHtml("<p>a</p><b>", {{"", "/a"}}), "<p>a</p><b>");
}

void TestHtmlCleaner::hyperlinkKeywordsMatchesItsPattern() {
  // None of these words holds a markup character. linkPlainText does not escape its text, so an
  // ampersand or angle bracket here would make the two results differ.
  const QStringList words{"new", "New", "york", "York", "NY", "c", "C", "++", "+",
                          " ",   " ",   "_",    "1",    "-",  ".", "x", "é"};
  const QStringList keywords{"new york", "York", "c++", "c", "NY", "x-1", "new", "+", "York.", "é"};
  QRandomGenerator rng(4242);
  for (int i = 0; i < 1500; ++i) {
    QList<KeywordLink> links;
    const int count = 1 + int(rng.bounded(4));
    for (int k = 0; k < count; ++k) {
      const QString kw = keywords[int(rng.bounded(keywords.size()))];
      // The index in the address shows which link won when the same keyword is drawn more than
      // once.
      links.append({kw, "/k" + QString::number(k) + "?q=__KEYWORD__"});
    }
    const QString text = ref::randomText(rng, words, 16);
    QCOMPARE(hyperlinkKeywordsInHtml(text, links), ref::linkPlainText(text, links));
  }
}

// ---------------------------------------------------------------------------------------------
// answer bounds

void TestHtmlCleaner::answerBounds_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<int>("keep");  // -1: within the bounds
  QTest::addColumn<QString>("reason");
  const QString deep = QString("<div>").repeated(6) + "x" + QString("</div>").repeated(6);
  QTest::newRow("within") << "<div><p>a</p><ul><li>b</li></ul></div>" << -1 << "";
  // Five div tags of five characters each are kept, so the sixth, the first one too deep, starts
  // at 25.
  QTest::newRow("too deep: cut at the tag past the bound") << deep << 25 << "deeper than 5 levels";
  QTest::newRow("closed elements do not add up") << QString("<div><b>x</b></div>").repeated(50) << -1 << "";
  // If the escaped end tags were not recognised, the elements would pile up and pass the depth
  // bound after a few repeats.
  QTest::newRow("end tags with the slash escaped, as streamed")
      << QString("<div><b>x<\\/b><\\/div>").repeated(50) + "<script>a<\\/script>" << -1 << "";
  QTest::newRow("void and self-closing elements do not nest")
      << "<div><br><img src=\"a\"><hr/><input><span/></div>" << -1 << "";
  QTest::newRow("items and paragraphs close their kind")
      << "<ul>" + QString("<li>item").repeated(40) + "</ul><p>a<p>b<p>c" << -1 << "";
  QTest::newRow("markup in a comment or a script is text")
      << "<!--" + QString("<div>").repeated(9) + "--><script>" + QString("<div>").repeated(9) + "</script>" << -1 << "";
  // One element takes eight characters; the 201st starts at 200 * 8 = 1600, where the text is cut.
  QTest::newRow("too many elements") << QString("<b>x</b>").repeated(250) << 1600 << "more than 200 elements";
  // The length bound counts markup as well: the three characters of the tag and 1997 letters are
  // kept.
  QTest::newRow("too long") << "<p>" + QString(2100, 'a') + "</p>" << 2000 << "longer than 2000 characters";
}

void TestHtmlCleaner::answerBounds() {
  QFETCH(QString, html);
  QFETCH(int, keep);
  QFETCH(QString, reason);
  // Whole, and read as it streams in pieces of every size: the same bound at the same place.
  for (int piece : {int(html.size()) + 1, 1, 3, 7}) {
    // The arguments are the bounds on characters, depth and elements. The object remembers how far
    // it has read, so every piece size needs a new one.
    AnswerBounds bounds(2000, 5, 200);
    std::optional<AnswerBounds::Bound> bound;
    // Each read receives the whole text so far, not just the new piece; left returns the full text
    // once n passes its size.
    for (qsizetype n = piece; !bound; n += piece) {
      bound = bounds.read(html.left(n));
      if (n >= html.size()) break;
    }
    if (!bound) {
      bound = bounds.read(html + "<");  // the end: every tag complete
    }
    const QString at = QString("pieces of %1").arg(piece);
    QVERIFY2(bool(bound) == (keep >= 0), qPrintable(at));
    if (!bound) continue;
    QVERIFY2(bound->keep == keep, qPrintable(at + ": " + QString::number(bound->keep)));
    QVERIFY2(bound->reason.contains(reason), qPrintable(bound->reason));
    // Once passed, the bound stays.
    QCOMPARE(bounds.read(html)->keep, bound->keep);
  }
}

void TestHtmlCleaner::picturesPastTheirBoundAreLeftOut_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("kept");    // the text the bounds leave, before any notice
  QTest::addColumn<QString>("reason");  // of a bound passed besides the pictures'; empty: none
  QTest::addColumn<bool>("dropped");    // pictures were left out
  // Builds the pictures from up to but not including to. The default form has backslashes before
  // its quotes, as in a streamed answer, and the numbered text after each picture shows that only
  // tags disappear.
  auto pictures = [](int from, int to, const QString& form = "<img src=\\\"p%1.png\\\">") {
    QString out;
    for (int i = from; i < to; ++i) out += form.arg(i) + QString(" text %1 ").arg(i);
    return out;
  };
  // Bounds of this test: 3 pictures, 12 elements.
  QTest::newRow("within") << "<p>" + pictures(0, 3) + "</p>"
                          << "<p>" + pictures(0, 3) + "</p>"
                          << "" << false;
  QTest::newRow("past: the tags go, the text stays")
      << "<p>" + pictures(0, 8) + "</p>"
      << "<p>" + pictures(0, 3) + QString(" text 3  text 4  text 5  text 6  text 7 ") + "</p>"
      << "" << true;
  QTest::newRow("image tags are pictures too, in any case")
      << "<IMG src=a><image src=b><Img src=c><IMAGE src=d><p>after</p>"
      << "<IMG src=a><image src=b><Img src=c><p>after</p>"
      << "" << true;
  QTest::newRow("self-closing") << "<img/><img /><img><img src=\"a\"/>b"
                                << "<img/><img /><img>b"
                                << "" << true;
  // Simply removing the tag would join the backslash to the n or the slash behind it and create an
  // escape that the later clean would act on. The wbr element keeps them apart.
  QTest::newRow("after a backslash a word break stands in") << "<img><img><img>x\\<img>n\\<img src=a>/"
                                                            << "<img><img><img>x\\<wbr>n\\<wbr>/"
                                                            << "" << true;
  QTest::newRow("in a comment or a script they are text")
      << "<!--<img><img><img><img>--><script><img><img><img><img></script><img><img><img><img>"
      << "<!--<img><img><img><img>--><script><img><img><img><img></script><img><img><img>"
      << "" << true;
  // Three pictures and nine b elements make exactly 12, so the element bound is met but not
  // passed; the 37 dropped pictures must not count.
  QTest::newRow("left-out pictures do not count as elements")
      << QString("<img>").repeated(40) + QString("<b>x</b>").repeated(9)
      << QString("<img>").repeated(3) + QString("<b>x</b>").repeated(9) << "" << true;
  // Three pictures leave room for nine b elements, and the tenth passes the bound.
  QTest::newRow("another bound cuts the shortened text")
      << QString("<img>").repeated(5) + QString("<b>x</b>").repeated(12)
      << QString("<img>").repeated(3) + QString("<b>x</b>").repeated(9) << "more than 12 elements" << true;
}

void TestHtmlCleaner::picturesPastTheirBoundAreLeftOut() {
  QFETCH(QString, html);
  QFETCH(QString, kept);
  QFETCH(QString, reason);
  QFETCH(bool, dropped);
  const AnswerBounds settings(2000, 5, 12, 3);
  // As it streams in pieces of every size, the text shortened after every read as the chat does.
  for (int piece : {int(html.size()) + 1, 1, 2, 5, 11}) {
    // A fresh copy for each piece size, since reading changes the object and settings has to stay
    // unused for the calls further down.
    AnswerBounds bounds = settings;
    QString text;
    std::optional<AnswerBounds::Bound> bound;
    for (qsizetype at = 0; at < html.size() && !bound; at += piece) {
      text += html.mid(at, piece);
      QList<AnswerBounds::Range> ranges;
      // Ranges are positions in the text just read. They have to be applied before the next read,
      // which expects the shortened text with the new piece added.
      bound = bounds.read(text, &ranges);
      AnswerBounds::apply(text, ranges);
    }
    if (!bound) {
      QList<AnswerBounds::Range> ranges;
      // The extra bracket is passed only to the read and never stored, so it does not show up in
      // the compared text.
      bound = bounds.read(text + "<", &ranges);  // the end: every tag complete
      AnswerBounds::apply(text, ranges);
    }
    const QString at = QString("pieces of %1: ").arg(piece);
    QVERIFY2(bool(bound) == !reason.isEmpty(), qPrintable(at + (bound ? bound->reason : QString())));
    if (bound) {
      QVERIFY2(bound->reason.contains(reason), qPrintable(at + bound->reason));
      // The position counts in the shortened text, so this must come after apply. In the last row
      // it is 3 * 5 + 9 * 8 = 87, while the same place in the full input is 97.
      text.truncate(bound->keep);
    }
    QVERIFY2(text == kept, qPrintable(at + text));
    QCOMPARE(bounds.droppedPictures(), dropped);
  }
  // The whole answer at once: the same text, then the notices.
  QString expected = kept;
  // The notice of the passed bound comes before the one about pictures, and both follow the text
  // that was kept.
  if (!reason.isEmpty()) expected += AnswerBounds::noticeHtml(QString("it holds more than 12 elements"));
  if (dropped)
    expected += "<p class=\"answer-bound-notice\"><em>More than 3 pictures: the rest are not shown.</em></p>";
  QCOMPARE(AnswerBounds::limit(html, settings), expected);
  // Read without shortening (no list to take the dropped ranges), pictures are elements like any.
  AnswerBounds plain = settings;
  // Thirteen pictures pass the bound of 12 elements. With a list to fill, only three would count
  // and no bound would be reported.
  QCOMPARE(bool(plain.read(QString("<img>").repeated(13) + "<")), true);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file below has to be
// included because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHtmlCleaner)
#include "tst_html_cleaner.moc"
