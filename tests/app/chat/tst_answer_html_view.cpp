#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QUrl>
#include <cmath>
#include <memory>

#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/answer/answer_html.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/modules/chat/widgets/answer/answer_image_widget.h"
#include "app/modules/chat/widgets/answer/answer_segments.h"
#include "app/modules/chat/widgets/answer/answer_text_segment.h"
#include "app/modules/chat/widgets/answer/custom_scrollable_table_extension.h"
#include "app/modules/chat/widgets/answer/html_style.h"
#include "app/modules/chat/widgets/answer/typing_shimmer.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "app/utils/string_ext.h"
#include "devserver/src/server.h"
#include "platform/html/dom.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "tests/support/backend.h"

namespace {

bool waitSettled(const AnswerHtmlView& view, int ms = 5000) {
  return QTest::qWaitFor([&] { return view.isSettled(); }, ms);
}

AnswerTextSegment* textSegment(const AnswerHtmlView& view, int index) {
  return qobject_cast<AnswerTextSegment*>(view.segmentWidget(index));
}

// Every text fragment of the answer's text segments, with the segment it is in.
struct Fragment {
  AnswerTextSegment* segment;
  QTextBlock block;
  QTextFragment fragment;
};
QList<Fragment> fragments(const AnswerHtmlView& view) {
  QList<Fragment> out;
  for (int i = 0; i < view.segmentCount(); ++i) {
    AnswerTextSegment* seg = textSegment(view, i);
    if (!seg) continue;
    for (QTextBlock b = seg->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().isValid()) out.append({seg, b, it.fragment()});
  }
  return out;
}

std::optional<Fragment> fragmentWith(const AnswerHtmlView& view, const QString& text) {
  for (const Fragment& f : fragments(view))
    if (f.fragment.text().contains(text)) return f;
  return std::nullopt;
}

// Where the lines of each block of a document start, the document standing at `top`. The line of
// no height that opens a document before its first code block is left out; `skipped` gets its
// height.
QList<QList<qreal>> lineTops(QTextDocument* doc, qreal top, qreal* skipped = nullptr) {
  QList<QList<qreal>> out;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const QRectF rect = doc->documentLayout()->blockBoundingRect(b);
    if (b == doc->begin() && b.length() == 1 && b.next().isValid() &&
        QTextCursor(b.next()).currentFrame() != doc->rootFrame()) {
      if (skipped) *skipped = rect.height();
      continue;
    }
    QList<qreal> tops;
    const QTextLayout* layout = b.layout();
    for (int l = 0; layout && l < layout->lineCount(); ++l) tops << top + rect.top() + layout->lineAt(l).y();
    out << tops;
  }
  return out;
}

// WCAG contrast ratio of two colours.
double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QByteArray pngBytes(const QSize& size, const QColor& color) { return testing::pngBytes(size, color); }

// A picture in the text form of PPM: the devserver's test reply carries text bodies only.
QByteArray ppmText(const QSize& size, const QColor& color) {
  QByteArray out = "P3\n" + QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height()) + "\n255\n";
  for (int i = 0; i < size.width() * size.height(); ++i)
    out += QByteArray::number(color.red()) + ' ' + QByteArray::number(color.green()) + ' ' +
           QByteArray::number(color.blue()) + '\n';
  return out;
}

QString paragraphs(int count, int from = 0) {
  QString html;
  for (int i = from; i < from + count; ++i)
    html += QStringLiteral(
                "<p>Paragraph %1 tells about the city: museums, parks, bridges and food from every corner "
                "of the world, with <b>bold words</b> and a <a href=\"https://example.com/%1\">link</a>. "
                "Travellers start downtown and walk along the river.</p>")
                .arg(i);
  return html;
}

// The views are top-level windows here, and the offscreen platform says so on every height change.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("propagateSizeHints"))) return;
  previousHandler(type, context, message);
}

}  // namespace

class TestAnswerHtmlView : public testing::BackendTest {
  Q_OBJECT
 private:
  std::unique_ptr<testing::IsolatedStore> store_;
  QList<QUrl> opened_;

  // A grab of the widget on the page background, kept where ANSWER_GRAB_DIR points.
  static QImage grabOnPage(QWidget& w, bool dark, const QString& name) {
    QImage image(w.size() * w.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(w.devicePixelRatioF());
    image.fill(dark ? QColor(0x0C, 0x00, 0x15) : Qt::white);
    {
      QPainter p(&image);
      w.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QString dir = qEnvironmentVariable("ANSWER_GRAB_DIR");
    if (!dir.isEmpty()) image.save(QDir(dir).filePath(name + ".png"));
    return image;
  }

 private slots:
  void initTestCase() {
    previousHandler = qInstallMessageHandler(quietHandler);
    store_ = std::make_unique<testing::IsolatedStore>();
    AppTextStyles::registerFonts();
    themeService()->setThemeMode(AppThemeMode::light);
    QVERIFY(backend.start());
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& url) {
      opened_ << url;
      return true;
    });
  }
  void cleanupTestCase() {
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    backend.stop();
  }
  void init() {
    setAppWindowWidthOverride(1300);  // desktop sizes
    opened_.clear();
  }
  void cleanup() {
    setAppWindowWidthOverride(std::nullopt);
    themeService()->setThemeMode(AppThemeMode::light);
  }

  // --- preparing the HTML ---

  void fixMalformedHtml_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("style without values is removed")
        << "<p style=\"color: ; font-size:\">a</p>" << QStringList{"<p>a</p>"} << QStringList{"style"};
    QTest::newRow("declarations with values stay")
        << "<p style=\"color: red;; margin: ; font-size: 2px\">a</p>"
        << QStringList{"style=\"color: red;font-size: 2px\""} << QStringList{"margin"};
    QTest::newRow("a value holding a colon stays whole")
        << "<p style=\"background: url(http://x/y.png)\">a</p>" << QStringList{"url(http://x/y.png)"} << QStringList{};
    QTest::newRow("xml declaration") << "<?xml version=\"1.0\"?><p>a</p>" << QStringList{"<p>a</p>"}
                                     << QStringList{"<?xml", "?>"};
    QTest::newRow("source blocks")
        << "<p>keep</p><div class=\"source-link-list\">L1</div><div class=\"source-link-list\">L2</div>"
           "<div class=\"ai-ads-block\">ads</div><div class=\"shoppingBannerHtml\">shop</div>"
           "<div class=\"scard\">c1</div><div class=\"scard\">c2</div><span class=\"source-link-end\">e</span>"
        << QStringList{"keep", "L2"} << QStringList{"L1", "ads", "shop", "c1", "c2", ">e<"};
    QTest::newRow("a whole document comes back")
        << "<p>a</p>" << QStringList{"<html>", "<head>", "<body>"} << QStringList{};
  }
  void fixMalformedHtml() {
    QFETCH(QString, html);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString out = AnswerHtml::fixMalformedHtml(html);
    for (const QString& s : present) QVERIFY2(out.contains(s), qPrintable(out));
    for (const QString& s : absent) QVERIFY2(!out.contains(s), qPrintable(out));
  }

  void applyThemeStyles_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("expected");  // the HTML after the style block
    QTest::newRow("only colours: an empty value")
        << "<p style=\"color: red; background-color:#fff;\">a</p>" << false << "<p style=\"\">a</p>";
    QTest::newRow("colour and font size: the font size alone")
        << "<p style=\"color: red; font-size: 12px\">a</p>" << true << "<p style=\"font-size: 12px\">a</p>";
    QTest::newRow("any letter case") << "<p style=\"COLOR : Red\">a</p>" << false << "<p style=\"\">a</p>";
    QTest::newRow("border colour is no text colour")
        << "<p style=\"border-color: red\">a</p>" << false << "<p style=\"border-color: red\">a</p>";
    QTest::newRow("xml declarations in any case") << "<?XML version=\"1.0\"?><p>a</p><?xml x?>" << false << "<p>a</p>";
  }
  void applyThemeStyles() {
    QFETCH(QString, html);
    QFETCH(bool, dark);
    QFETCH(QString, expected);
    const QString out = AnswerHtml::_applyThemeStyles(html, dark ? Brightness::dark : Brightness::light);
    QVERIFY(out.startsWith("<style>"));
    const qsizetype end = out.indexOf("</style>");
    QVERIFY(end > 0);
    QCOMPARE(out.mid(end + 8), expected);
    const QString block = out.left(end);
    QVERIFY(block.contains(dark ? "#FFFFFF !important" : "#000000 !important"));
    QVERIFY(block.contains(dark ? "a { color: #90caf9; }" : "a { color: #1e88e5; }"));
  }

  void containsImageTagAndText_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("hasImage");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("source cards with favicons and a banner")
        << "<div class=\"ai-source-link-block\"><div class=\"scard\"><img src=\"https://x/f.ico\">Site</div></div>"
           "<div class=\"shoppingBannerHtml\"><img src=\"https://x/p.png\"></div>"
        << false << "Site";
    QTest::newRow("an image in the answer") << "<p>Look:</p><img src=\"https://x/a.png\">" << true << "Look:";
    QTest::newRow("only the first source list is left out")
        << "<div class=\"source-link-list\"></div><div class=\"source-link-list\"><img src=\"https://x/f.ico\"></div>"
        << true << "";
    QTest::newRow("text is trimmed") << "  <p>  Hello <b>world</b>  </p> " << false << "Hello world";
  }
  void containsImageTagAndText() {
    QFETCH(QString, html);
    QFETCH(bool, hasImage);
    QFETCH(QString, text);
    QCOMPARE(AnswerHtml::containsImageTag(html), hasImage);
    QCOMPARE(AnswerHtml::htmlToText(html), text);
  }

  // Fed every prefix of a growing answer, the facts a turn keeps agree with parsing each prefix
  // whole, and once text (or an image) is there the answer is not parsed again for it.
  void answerFactsFollowAGrowingAnswer_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("mostParses");
    QTest::newRow("text first") << "<p>Hello <b>world</b></p><ul><li>one</li><li>two</li></ul>" << 12;
    QTest::newRow("markup before text") << "<div class=\"a\"><span></span>Now text</div>" << 60;
    QTest::newRow("an image after text") << "<p>Look:</p><img src=\"https://x/a.png\"><p>more</p>" << 50;
    QTest::newRow("quotes, scripts and entities") << "<a title=\"x>y\"></a><script>s</script>&nbsp; <p>z</p>" << 40;
    QTest::newRow("cards then text")
        << "<div class=\"ai-source-link-block\"><img src=\"https://x/f.ico\">Site</div><p>Answer</p>" << 120;
  }
  void answerFactsFollowAGrowingAnswer() {
    QFETCH(QString, html);
    QFETCH(int, mostParses);
    AnswerFacts facts;
    for (qsizetype n = 0; n <= html.size(); ++n) {
      const QString prefix = html.left(n);
      facts.update(prefix);
      facts.update(prefix);  // the same text again costs nothing
      QCOMPARE(facts.hasVisibleText(), !AnswerHtml::htmlToText(prefix.trimmed()).trimmed().isEmpty());
      QCOMPARE(facts.hasImage(), AnswerHtml::containsImageTag(prefix));
    }
    QVERIFY2(facts.parses() <= mostParses, qPrintable(QString::number(facts.parses())));
    // An answer replaced by another (the finished form) is looked at afresh.
    facts.update(QStringLiteral("<p></p>"));
    QVERIFY(!facts.hasVisibleText());
    QVERIFY(!facts.hasImage());
  }

  // A growing answer decoded piece by piece gives what decoding each text whole gives, escapes cut
  // at any point included; a text that does not continue the last one is decoded afresh.
  void aGrowingAnswerDecodesAsAWholeOne_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("no escapes") << "<p>plain text</p>";
    QTest::newRow("control characters") << R"(<p>a\nb\tc\rd\fe\bf\vg</p>)";
    QTest::newRow("doubled backslashes") << R"(a\\b\\\\c\\n)";
    QTest::newRow("hexadecimal") << R"(\x41\x4g\x4\n\x)";
    QTest::newRow("four digits") << R"(\u0041\u00e9\u12\u123\nz)";
    QTest::newRow("braces") << R"(\u{1F600}\u{41}\u{ 41 }\u{41\n}\u{}x\u{zz})";
    QTest::newRow("other characters") << R"(\"quoted\" \/ \q \)";
  }
  void aGrowingAnswerDecodesAsAWholeOne() {
    QFETCH(QString, text);
    StringExt::BackslashDecoder decoder;
    for (qsizetype n = 0; n <= text.size(); ++n) {
      const QString prefix = text.left(n);
      QCOMPARE(decoder.decode(prefix), StringExt::decodeBackslashEscapes(prefix));
      QCOMPARE(decoder.decode(prefix), StringExt::decodeBackslashEscapes(prefix));  // the same again
    }
    // In steps of several characters too.
    StringExt::BackslashDecoder steps;
    for (qsizetype n = 0; n <= text.size() + 2; n += 3)
      QCOMPARE(steps.decode(text.left(n)), StringExt::decodeBackslashEscapes(text.left(n)));
    const QString other = QStringLiteral("x\\ny") + text.mid(1);
    QCOMPARE(decoder.decode(other), StringExt::decodeBackslashEscapes(other));
    QCOMPARE(decoder.decode(QString()), QString());
  }

  void segments_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("kinds");  // t text, T table, i image
    QTest::newRow("text only") << "<h1>A</h1><p>b</p><ul><li>c</li></ul>"
                               << "t";
    QTest::newRow("table between text") << "<p>a</p><table><tr><td>1</td></tr></table><p>b</p>"
                                        << "tTt";
    QTest::newRow("image inside a paragraph") << "<p>before <img src=\"https://x/a.png\"> after</p>"
                                              << "tit";
    QTest::newRow("image inside a list item") << "<ul><li>a<img src=\"https://x/a.png\"></li><li>b</li></ul>"
                                              << "tit";
    QTest::newRow("wrapper div followed into")
        << "<div class=\"answer\"><p>a</p><table><tr><td>1</td></tr></table></div>"
        << "tT";
    QTest::newRow("blank text makes no segment") << "<p>a</p>\n  \n<img src=\"https://x/a.png\">\n  "
                                                 << "ti";
  }
  void segments() {
    QFETCH(QString, html);
    QFETCH(QString, kinds);
    const html::Document doc = AnswerHtml::prepareForRendering(html);
    const QList<AnswerSegment> segs = splitAnswer(doc.body());
    QString got;
    for (const AnswerSegment& s : segs)
      got += s.kind == AnswerSegment::Kind::text ? u't' : s.kind == AnswerSegment::Kind::table ? u'T' : u'i';
    QCOMPARE(got, kinds);
  }

  // Long chains of bare <div> wrappers (a broken or hostile answer) cost the text engine their
  // length squared: deep in the answer they are cut to one wrapper; the text stays, and so do
  // wrappers that carry attributes or share their parent with other content.
  void deepWrapperChainsAreCut_data() {
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<bool>("cut");
    QTest::newRow("bare divs") << "<div>"
                               << "</div>" << true;
    QTest::newRow("divs with a class") << "<div class=\"x\">"
                                       << "</div>" << false;
    QTest::newRow("each with a text of its own") << "<div>t"
                                                 << "</div>" << false;
    QTest::newRow("blank text between") << "<div> "
                                        << " </div>" << true;
  }
  void deepWrapperChainsAreCut() {
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(bool, cut);
    const QString html = "<p>Before</p>" + open.repeated(400) + "<p>deep</p>" + close.repeated(400) + "<p>After</p>";
    const html::Document doc = AnswerHtml::prepareForRendering(html);
    const html::Node* deep = nullptr;
    for (html::Node* p : doc.body()->querySelectorAll("p"))
      if (p->textContent() == "deep") deep = p;
    QVERIFY(deep);
    int deepDepth = 0;
    for (const html::Node* n = deep; n; n = n->parent()) ++deepDepth;
    QCOMPARE(deepDepth < 100, cut);
    const html::Document whole = html::Document::parse(html);
    QCOMPARE(doc.body()->textContent().simplified(), whole.body()->textContent().simplified());
  }

  void textRunsAreCutBetweenBlocksOnly() {
    // A long answer makes several runs, each of whole paragraphs; the runs keep their wrapper.
    const QString html = "<div class=\"answer\" style=\"font-size: 15px\">" + paragraphs(40) + "</div>";
    const html::Document doc = AnswerHtml::prepareForRendering(html);
    const QList<AnswerSegment> segs = splitAnswer(doc.body());
    QVERIFY(segs.size() >= 3);
    int total = 0;
    for (const AnswerSegment& s : segs) {
      QVERIFY(s.html.startsWith("<div class=\"answer\" style=\"font-size: 15px\"><p>"));
      QVERIFY(s.html.endsWith("</p></div>"));
      total += int(s.html.count("<p>"));
    }
    QCOMPARE(total, 40);
  }

  // The keyword links come when the answer ends: the runs, and the pieces of a paragraph too long
  // for one, stay cut where they were, and only those that got a link differ (the rest are not
  // rendered again).
  void linksAddedAtTheEndLeaveTheRunsWhereTheyWere_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("atLeast");
    QTest::newRow("runs of paragraphs") << "<div class=\"answer\">" + paragraphs(60) + "</div>" << 4;
    QString sentences;
    for (int i = 0; sentences.size() < 40000; ++i)
      sentences += QString("Sentence %1 says the travellers walk along the river at dusk. ").arg(i);
    QTest::newRow("one long paragraph") << "<div class=\"answer\"><p>" + sentences + "</p></div>" << 8;
  }
  void linksAddedAtTheEndLeaveTheRunsWhereTheyWere() {
    QFETCH(QString, plain);
    QFETCH(int, atLeast);
    QString linked = plain;
    linked.replace("walk along the river", "walk along the <a href=\"https://search.example.com/?q=river\">river</a>");
    linked.replace("travellers", "<a href=\"https://search.example.com/?q=travellers%20and%20more\">travellers</a>");
    QVERIFY(linked != plain);
    const html::Document a = AnswerHtml::prepareForRendering(plain);
    const html::Document b = AnswerHtml::prepareForRendering(linked);
    const QList<AnswerSegment> before = splitAnswer(a.body());
    const QList<AnswerSegment> after = splitAnswer(b.body());
    QVERIFY2(before.size() >= atLeast, qPrintable(QString::number(before.size())));
    QCOMPARE(after.size(), before.size());
    static const QRegularExpression tag("<[^>]*>");
    for (qsizetype i = 0; i < before.size(); ++i)
      QCOMPARE(QString(after[i].html).remove(tag), QString(before[i].html).remove(tag));
  }

  // A paragraph too long to lay out within a frame is cut into pieces at spaces of its own text;
  // anything shorter, or with nowhere safe to cut, stays one segment.
  void longBlocksAreCutAtSpaces_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("cut");
    QString plain, marked, noSpace, nested;
    for (int i = 0; plain.size() < 60000; ++i)
      plain += QString("Sentence %1 of one long paragraph &amp; more. ").arg(i);
    for (int i = 0; marked.size() < 60000; ++i)
      marked += QString(
                    "Words %1 with <b>some bold words</b> and <a href=\"https://example.com/%1\">a link of "
                    "several words</a> between. ")
                    .arg(i);
    noSpace = QString("x").repeated(60000);
    nested = "<span>" + plain + "</span>";
    QTest::newRow("short paragraph") << "<p>" + plain.left(3000) + "</p>" << false;
    QTest::newRow("huge plain paragraph") << "<p class=\"lead\">" + plain + "</p>" << true;
    QTest::newRow("huge paragraph with bold and links") << "<p style=\"color: red\">" + marked + "</p>" << true;
    QTest::newRow("no whitespace") << "<p>" + noSpace + "</p>" << false;
    QTest::newRow("text only inside one inline element") << "<p>" + nested + "</p>" << false;
  }
  void longBlocksAreCutAtSpaces() {
    QFETCH(QString, block);
    QFETCH(bool, cut);
    const QString html = "<p>Before.</p>" + block + "<p>After.</p>";
    const html::Document doc = AnswerHtml::prepareForRendering(html);
    const html::Node* original = doc.body()->querySelectorAll("p").at(1);
    const QList<AnswerSegment> segs = splitAnswer(doc.body());
    if (!cut) {
      bool whole = false;
      for (const AnswerSegment& s : segs) {
        QVERIFY(!s.continued);
        whole = whole || s.html.contains(original->outerHtml());
      }
      QVERIFY(whole);
      return;
    }
    QList<AnswerSegment> pieces;  // a cut block's pieces are segments of their own
    for (const AnswerSegment& s : segs)
      if (!s.html.contains("Before.") && !s.html.contains("After.")) pieces << s;
    QVERIFY(pieces.size() >= 10);
    QString joined;
    int links = 0, bolds = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      const AnswerSegment& piece = pieces[i];
      QCOMPARE(piece.continued, i > 0);
      QVERIFY2(piece.html.size() <= kAnswerBlockSplitLimit, qPrintable(QString::number(piece.html.size())));
      // Each piece is the block's own element, whole inline elements inside it.
      const html::Document parsed = html::Document::parseFragment(piece.html);
      const QList<html::Node*> blocks = parsed.root()->querySelectorAll("p");
      QCOMPARE(blocks.size(), 1);
      QCOMPARE(blocks[0]->attribute("class"), original->attribute("class"));
      QVERIFY(blocks[0]->attribute("style").startsWith(original->attribute("style")));
      QCOMPARE(blocks[0]->attribute("style").contains("margin-top: 0px"), i > 0);
      QCOMPARE(blocks[0]->attribute("style").contains("margin-bottom: 0px"), i < pieces.size() - 1);
      for (const html::Node* a : blocks[0]->querySelectorAll("a")) {
        QVERIFY(a->textContent() == "a link of several words");
        ++links;
      }
      for (const html::Node* b : blocks[0]->querySelectorAll("b")) {
        QVERIFY(b->textContent() == "some bold words");
        ++bolds;
      }
      // Cut at a space: a piece ends with one and the next starts with a word.
      const QString text = blocks[0]->textContent();
      if (i < pieces.size() - 1) QVERIFY(text.endsWith(u' '));
      if (i > 0) QVERIFY(!text.front().isSpace());
      joined += text;
    }
    QCOMPARE(joined, original->textContent());
    QCOMPARE(links, int(original->querySelectorAll("a").size()));
    QCOMPARE(bolds, int(original->querySelectorAll("b").size()));
  }

  void streamedSplitMatchesAWholeParse_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("wrapped sections")
        << "<div class=\"answer\"><h2>One</h2>" + paragraphs(14) +
               "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>" + "<section><h3>Two</h3>" +
               paragraphs(8, 14) +
               "<pre><code>x = 1;\ny = 2;</code></pre></section><p>See <img "
               "src=\"https://x/a.png\"> here</p>" +
               paragraphs(6, 22) + "</div>";
    QTest::newRow("top-level text and lists")
        << "Intro text with <b>bold</b> words. " + paragraphs(10) +
               "<ul><li>one</li><li>two <img src=\"https://x/b.png\"></li></ul>" +
               "<div class=\"source-link-list\">first list</div><div class=\"source-link-list\">second list</div>" +
               paragraphs(10, 10) + "<div class=\"scard\">card</div>" + paragraphs(5, 20) + "Tail text";
    QString longParagraph = "<p>";
    for (int i = 0; longParagraph.size() < 20000; ++i)
      longParagraph += QString("Part %1 of a long paragraph with <b>bold</b> words. ").arg(i);
    QTest::newRow("a paragraph cut in pieces") << "<div class=\"answer\">" + paragraphs(6) + longParagraph + "</p>" +
                                                      paragraphs(4, 6) + longParagraph + "</p></div>";
    QString bareText;
    for (int i = 0; bareText.size() < 20000; ++i) bareText += QString("w%1 and").arg(i) + (i % 3 ? " " : "  ");
    QTest::newRow("a long bare text cut in pieces")
        << "Lead <b>bold</b> " + bareText + " <i>tail</i> " + paragraphs(30) + bareText + paragraphs(4, 30);
    QTest::newRow("an answer of bare text") << "Lead <b>bold</b> " + bareText + bareText;
    QTest::newRow("many runs, inline text between them")
        << "<div class=\"answer\">" + paragraphs(40) + "loose <b>inline</b> text " + paragraphs(20, 40) +
               "<img src=\"https://x/c.png\">" + paragraphs(15, 60) + "</div>";
    // One paragraph that grows long: it is parsed again from its last final piece on.
    QString marked;
    for (int i = 0; marked.size() < 40000; ++i)
      marked += QString("Part %1 tells of <b>bold</b> and <a href=\"https://example.com/%1\">linked words</a>%2")
                    .arg(i)
                    .arg(i % 4 ? " and plain ones. " : " ");
    QTest::newRow("an answer of one long paragraph") << "<p class=\"lead\">" + marked + "</p>" + paragraphs(3);
    QString escaped;
    for (int i = 0; escaped.size() < 40000; ++i)
      escaped += QString(
                     "Line %1 of &quot;Fish &amp; chips&quot; &lt;tags&gt; caf&eacute;&#39;s &#x263A; &amp "
                     "a & b < c%2")
                     .arg(i)
                     .arg(i % 3 ? " \r\n" : "  ");
    QTest::newRow("a long paragraph of character references and line ends, in a container")
        << "<div class=\"answer\"><h2>Title</h2><p style=\"color: red; margin-left: 4px\" class=\"x\">" + escaped +
               "</p>" + paragraphs(2) + "</div>";
  }
  void streamedSplitMatchesAWholeParse() {
    // Parsing only the rest of a growing answer gives the segments a parse of the whole would.
    QFETCH(QString, answer);
    AnswerSplitter streamed;
    qsizetype keptMost = 0;
    for (qsizetype n = 1; n <= answer.size(); n += (n < 400 ? 7 : 61)) {
      const QString prefix = answer.left(n);
      const QList<AnswerSegment> got = streamed.split(prefix, true).segments;
      AnswerSplitter whole;
      const QList<AnswerSegment> want = whole.split(prefix, false).segments;
      QCOMPARE(got.size(), want.size());
      for (qsizetype i = 0; i < got.size(); ++i) {
        QVERIFY2(got[i].sameContent(want[i]),
                 qPrintable(QString("at %1, segment %2:\n%3\n%4").arg(n).arg(i).arg(got[i].html, want[i].html)));
        QCOMPARE(got[i].src, want[i].src);
      }
      keptMost = std::max(keptMost, streamed.keptLength());
      // Once a long paragraph is cut in pieces, its last pieces are all that is parsed again.
      if (answer.startsWith("<p") || answer.contains("<h2>Title"))
        QVERIFY2(n < 4 * kAnswerBlockSplitLimit || n - streamed.keptLength() < 4 * kAnswerBlockSplitLimit,
                 qPrintable(QString("at %1, parsed from %2 on").arg(n).arg(streamed.keptLength())));
    }
    QVERIFY(keptMost > answer.size() / 2);  // it did start late in the text
    // A text that does not go on from the last one is parsed whole.
    QCOMPARE(streamed.split("<p>Other</p>", true).segments.size(), 1);
    QCOMPARE(streamed.keptLength(), 0);
  }

  // --- rendering ---

  void rendersTheElements() {
    AnswerHtmlView view;
    view.resize(900, 100);
    view.setHtml(
        "<h1>Title</h1><h2>Sub</h2><p>Plain <b>bold</b> <a href=\"https://example.com/x\">a link</a> and "
        "<code>inline()</code></p><ul><li>one</li><li>two</li></ul><ol><li>first</li></ol>"
        "<pre>int main() {}</pre><table><tr><th>H1</th><th>H2</th></tr><tr><td>c1</td><td>c2</td></tr></table>"
        "<img src=\"data:image/png;base64," +
        QString::fromLatin1(pngBytes({8, 8}, Qt::red).toBase64()) + "\">");
    QVERIFY(waitSettled(view));
    QCOMPARE(view.segmentCount(), 3);
    QCOMPARE(view.segmentKind(0), AnswerSegment::Kind::text);
    QCOMPARE(view.segmentKind(1), AnswerSegment::Kind::table);
    QCOMPARE(view.segmentKind(2), AnswerSegment::Kind::image);

    QTextDocument* doc = textSegment(view, 0)->document();
    bool h1 = false, h2 = false, disc = false, decimal = false, pre = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      if (b.text() == "Title") h1 = b.blockFormat().headingLevel() == 1;
      if (b.text() == "Sub") h2 = b.blockFormat().headingLevel() == 2;
      if (b.text() == "one") disc = b.textList() && b.textList()->format().style() == QTextListFormat::ListDisc;
      if (b.text() == "first") decimal = b.textList() && b.textList()->format().style() == QTextListFormat::ListDecimal;
      if (b.text() == "int main() {}")
        pre = QTextCursor(b).currentFrame()->frameFormat().background().color() == QColor("#F4F4F4");
    }
    QVERIFY(h1 && h2 && disc && decimal && pre);

    const auto bold = fragmentWith(view, "bold");
    QVERIFY(bold && bold->fragment.charFormat().fontWeight() >= QFont::Bold);
    const auto link = fragmentWith(view, "a link");
    QVERIFY(link && link->fragment.charFormat().isAnchor());
    QCOMPARE(link->fragment.charFormat().anchorHref(), "https://example.com/x");
    QCOMPARE(link->fragment.charFormat().foreground().color(), QColor("#1e88e5"));
    const auto code = fragmentWith(view, "inline()");
    QVERIFY(code && code->fragment.charFormat().fontFamilies().toStringList().contains("Space Mono"));
    const auto plain = fragmentWith(view, "Plain");
    QVERIFY(plain);
    QCOMPARE(plain->fragment.charFormat().font().pixelSize(), 17);  // p on desktop
    QVERIFY(plain->fragment.charFormat().fontFamilies().toStringList().contains("Inter"));

    auto* table = qobject_cast<DelayedTableRenderer*>(view.segmentWidget(1));
    QCOMPARE(table->rows(), (QList<QStringList>{{"H1", "H2"}, {"c1", "c2"}}));
    auto* image = qobject_cast<AnswerImageWidget*>(view.segmentWidget(2));
    QTRY_COMPARE(image->state(), AnswerImageWidget::State::loaded);

    // The text is inset 28 px on both sides and the view is as tall as its segments.
    QCOMPARE(view.segmentWidget(0)->geometry().left(), 28);
    QCOMPARE(view.segmentWidget(0)->width(), 900 - 56);
    QTRY_COMPARE(view.height(), view.contentHeight());
  }

  // A code block is one box behind all its lines, with its padding inside, not a bar per line.
  void aCodeBlockIsOneBoxWithItsPadding_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("before");  // what precedes the code block
    QTest::newRow("light") << false << "<p>Before</p>";
    QTest::newRow("dark") << true << "<p>Before</p>";
    QTest::newRow("first in the answer") << false << "";
  }
  void aCodeBlockIsOneBoxWithItsPadding() {
    QFETCH(bool, dark);
    QFETCH(QString, before);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    AnswerHtmlView view;
    view.resize(700, 100);
    view.setHtml(before + "<pre><code>fn add(a: i32) {\n  a + 1\n}\n</code></pre><p>After</p>");
    QVERIFY(waitSettled(view));
    QTextDocument* doc = textSegment(view, 0)->document();
    QList<QTextBlock> lines;
    QSet<QTextFrame*> frames;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
      if (b.blockFormat().nonBreakableLines()) {
        lines << b;
        frames << QTextCursor(b).currentFrame();
      }
    QCOMPARE(lines.size(), 3);  // no empty line for the closing line end
    QCOMPARE(lines.last().text(), QString("}"));
    QCOMPARE(frames.size(), 1);
    QTextFrame* box = *frames.begin();
    QVERIFY(box != doc->rootFrame());
    QCOMPARE(box->frameFormat().background().color(), QColor(dark ? "#212121" : "#F4F4F4"));
    for (const QTextBlock& b : lines) {
      QCOMPARE(b.blockFormat().background().style(), Qt::NoBrush);
      QCOMPARE(b.blockFormat().leftMargin(), 15.0);
      QCOMPARE(b.blockFormat().rightMargin(), 5.0);
    }
    QCOMPARE(lines.first().blockFormat().topMargin(), 8.0);
    QCOMPARE(lines.last().blockFormat().bottomMargin(), 8.0);
    QCOMPARE(lines[1].blockFormat().topMargin() + lines[0].blockFormat().bottomMargin(), 0.0);
    QVERIFY(view.plainText().contains(before.isEmpty() ? "fn add" : "Before") && view.plainText().contains("After"));
    // Nothing but the box stands above the code: at most a line of no height.
    if (before.isEmpty())
      QVERIFY(box->frameFormat().topMargin() + doc->documentLayout()->frameBoundingRect(box).top() < 12);
    themeService()->setThemeMode(AppThemeMode::light);
  }

  void fontSizesFollowTheFormFactor_data() {
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("h1");
    QTest::addColumn<int>("code");
    QTest::newRow("phone") << 500.0 << 15 << 20 << 12;
    QTest::newRow("tablet") << 800.0 << 16 << 21 << 13;
    QTest::newRow("desktop") << 1300.0 << 17 << 22 << 14;
  }
  void fontSizesFollowTheFormFactor() {
    QFETCH(double, windowWidth);
    QFETCH(int, p);
    QFETCH(int, h1);
    QFETCH(int, code);
    setAppWindowWidthOverride(windowWidth);
    AnswerHtmlView view;
    view.resize(400, 100);
    view.setHtml("<h1>Head</h1><p>Body <code>x()</code></p>");
    QCOMPARE(fragmentWith(view, "Body")->fragment.charFormat().font().pixelSize(), p);
    QCOMPARE(fragmentWith(view, "Head")->fragment.charFormat().font().pixelSize(), h1);
    QCOMPARE(fragmentWith(view, "x()")->fragment.charFormat().font().pixelSize(), code);
  }

  void sourceBlocksRenderAsNothing() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml(
        "<div class=\"ai-source-link-block\"><div class=\"scard\"><img src=\"https://x/f.ico\">Site</div></div>"
        "<div class=\"shoppingBannerHtml\"><img src=\"https://x/p.png\">Buy</div>");
    QCOMPARE(view.segmentCount(), 0);
    QCOMPARE(view.plainText(), QString());
    QCOMPARE(view.height(), AnswerHtmlView::kMinHeight);
  }

  void buildHtmlSafelyGivesARenderedView() {
    std::unique_ptr<AnswerHtmlView> view(
        buildHtmlSafely("<p>Answer</p><img src=\"https://127.0.0.1:1/a.png\">", false));
    QCOMPARE(view->fullImages(), false);
    QCOMPARE(view->segmentCount(), 2);
    QCOMPARE(view->plainText(), "Answer");
  }

  // --- links ---

  void linkTaps_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.com/page?q=1" << true;
    QTest::newRow("http") << "http://example.com/" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("relative") << "/local/path" << false;
    QTest::newRow("custom scheme") << "varnel://open" << false;
    QTest::newRow("no address") << "" << false;
  }
  void linkTaps() {
    QFETCH(QString, href);
    QFETCH(bool, opens);
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml("<p>Read <a href=\"" + href.toHtmlEscaped() + "\">the page</a> now.</p>");
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto f = fragmentWith(view, "the page");
    QVERIFY(f);
    const QPoint at = f->segment->pointOfPosition(f->fragment.position() + 2);
    QCOMPARE(f->segment->anchorAt(at), href);
    QTest::mouseClick(f->segment, Qt::LeftButton, {}, at);
    QCOMPARE(opened_.size(), opens ? 1 : 0);
    if (opens) QCOMPARE(opened_.first(), QUrl(href));
  }

  void dragOverALinkSelectsAndOpensNothing() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml("<p>Read <a href=\"https://example.com/\">the whole page</a> now.</p>");
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto f = fragmentWith(view, "the whole page");
    const QPoint from = f->segment->pointOfPosition(f->fragment.position() + 1);
    const QPoint to = f->segment->pointOfPosition(f->fragment.position() + 8);
    QTest::mousePress(f->segment, Qt::LeftButton, {}, from);
    QTest::mouseMove(f->segment, to);
    QTest::mouseRelease(f->segment, Qt::LeftButton, {}, to);
    QVERIFY(opened_.isEmpty());
    QCOMPARE(view.selectedText(), "he whol");
  }

  // --- streaming ---

  void streamingRendersOnlyTheTail() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString full = "<div class=\"answer\">" + paragraphs(60) + "</div>";
    QWidget* first = nullptr;
    int updates = 0;
    for (qsizetype n = 200; n < full.size(); n += 173) {
      const int before = view.segmentRebuilds();
      view.setHtml(full.left(n), true);
      QVERIFY(waitSettled(view));
      ++updates;
      // The tail, and when a new run starts, the run it closes.
      QVERIFY2(view.segmentRebuilds() - before <= 2, qPrintable(QString::number(n)));
      if (!first && view.segmentCount() >= 3) first = view.segmentWidget(0);
    }
    QVERIFY(first);
    QCOMPARE(view.segmentWidget(0), first);  // the head of the answer was never rendered again
    const int beforeEnd = view.segmentRebuilds();
    view.setHtml(full, false);
    QVERIFY(view.segmentRebuilds() - beforeEnd <= 1);
    QVERIFY(view.segmentCount() >= 4);
    QVERIFY(view.segmentRebuilds() < updates * 2);
    QVERIFY(view.plainText().contains("Paragraph 59 tells"));
    // The end of the stream with nothing new renders nothing.
    const int settledCount = view.segmentRebuilds();
    view.setHtml(full, false);
    QCOMPARE(view.segmentRebuilds(), settledCount);
  }

  void streamedUpdatesAreTakenOncePerFrame() {
    AnswerHtmlView view;
    view.resize(800, 100);
    const QString full = paragraphs(5);
    view.setHtml(full.left(100), true);
    QVERIFY(waitSettled(view));
    const int before = view.segmentRebuilds();
    for (int n = 200; n <= full.size(); n += 50) view.setHtml(full.left(n), true);
    QVERIFY(!view.isSettled());
    QVERIFY(waitSettled(view));
    QCOMPARE(view.segmentRebuilds() - before, 1);
    QVERIFY(view.plainText().contains("Paragraph 4"));
  }

  // A burst of streamed text (many chunks at once) is parsed a part per frame: what shows grows
  // towards it over a few frames and ends as the whole text rendered at once.
  void aBurstOfStreamedTextShowsAPartPerFrame() {
    AnswerHtmlView view;  // not shown: each part is rendered as soon as it is parsed
    view.resize(800, 100);
    const QString full = "<div class=\"answer\">" + paragraphs(400) + "</div>";
    QVERIFY(full.size() > 6 * AnswerHtmlView::kStreamStepChars);
    view.setHtml(full.left(300), true);
    QVERIFY(waitSettled(view));
    QStringList shown;
    connect(&view, &AnswerHtmlView::settled, this, [&] { shown << view.plainText(); });
    view.setHtml(full, true);
    QVERIFY(waitSettled(view, 20000));
    QVERIFY(shown.size() >= 2);
    QVERIFY(!shown.first().contains("Paragraph 399 tells"));
    QVERIFY(shown.first().contains("Paragraph 1 tells"));
    AnswerHtmlView alone;  // not shown: the whole text rendered at once
    alone.resize(800, 100);
    alone.setHtml(full);
    QCOMPARE(view.plainText(), alone.plainText());
    QCOMPARE(view.segmentCount(), alone.segmentCount());
  }

  void endOfStreamRendersWhatChanged() {
    // The finished answer gains keyword links in its first paragraph: only that run is rendered again.
    AnswerHtmlView view;
    view.resize(800, 100);
    const QString streamed = paragraphs(30);
    view.setHtml(streamed, true);
    QVERIFY(waitSettled(view));
    QVERIFY(view.segmentCount() >= 3);
    QWidget* last = view.segmentWidget(view.segmentCount() - 1);
    const int before = view.segmentRebuilds();
    QString finished = streamed;
    finished.replace("Paragraph 0 tells about the city", "Paragraph 0 tells about the <a href=\"https://k/\">city</a>");
    view.setHtml(finished, false);
    QCOMPARE(view.segmentRebuilds() - before, 1);
    QCOMPARE(view.segmentWidget(view.segmentCount() - 1), last);
    QVERIFY(fragmentWith(view, "city")->fragment.charFormat().isAnchor());
  }

  // Rendered a frame's budget at a time on screen, an answer ends as it does rendered at once: the
  // same segments with the same text and blocks, each placed under the one before (at the space
  // that would stand between their blocks in one document); and when
  // a segment in the middle changes its height, the ones below it follow. A segment over the budget
  // (a long list is one block) is rendered over two steps, and ends the same.
  void aRenderInSlicesStacksItsSegmentsAsAWholeRender() {
    QString list = "<ul>";
    for (int i = 0; i < 400; ++i) list += QString("<li>Item %1 of a long list, with <b>some</b> words</li>").arg(i);
    list += "</ul>";
    const QString before = "<div class=\"answer\">" + paragraphs(100) + list + paragraphs(100, 100) + "</div>";
    QString after = before;
    after.replace("Paragraph 120 tells about the city",
                  "Paragraph 120 tells about the city, at length: " + QString("a longer text to wrap, ").repeated(30));
    QVERIFY(after != before);
    QScrollArea area;
    auto* view = new AnswerHtmlView;
    area.setWidget(view);
    area.setWidgetResizable(true);
    area.resize(800, 600);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    for (const QString& html : {before, after}) {
      view->setHtml(html, false);
      QVERIFY(waitSettled(*view, 20000));
      AnswerHtmlView alone;  // not shown: rendered at once
      alone.resize(view->width(), 100);
      alone.setHtml(html);
      QCOMPARE(view->segmentCount(), alone.segmentCount());
      QVERIFY(view->segmentCount() > 10);
      int y = 0;
      for (int i = 0; i < view->segmentCount(); ++i) {
        const QRect g = view->segmentWidget(i)->geometry();
        AnswerTextSegment* shown = textSegment(*view, i);
        AnswerTextSegment* whole = textSegment(alone, i);
        QVERIFY(shown && whole);
        if (i > 0) y += AnswerTextSegment::spacingBetween(*textSegment(*view, i - 1), *shown);
        QCOMPARE(g.y(), y);
        QCOMPARE(g, alone.segmentWidget(i)->geometry());
        y += g.height();
        QCOMPARE(shown->document()->toPlainText(), whole->document()->toPlainText());
        QCOMPARE(shown->document()->blockCount(), whole->document()->blockCount());
      }
      QCOMPARE(view->contentHeight(), y);
      QCOMPARE(view->contentHeight(), alone.contentHeight());
    }
  }

  // A long finished answer on screen is parsed off the UI thread: the view keeps what it showed
  // until then, and ends with what a synchronous render gives.
  void aLongFinishedAnswerIsParsedOffTheUiThread() {
    QString answer;
    for (int i = 0; answer.size() < 3 * AnswerHtmlView::kParseOffThreadChars; ++i)
      answer += QString(
                    "<h2>Part %1</h2><p>Text of part %1 with <b>bold</b> words, long enough to wrap at the width "
                    "of the view.</p><ul><li>a</li><li>b</li></ul>%2")
                    .arg(i)
                    .arg(i % 20 == 0 ? "<table><tr><td>x</td><td>y</td></tr></table>" : "");
    AnswerHtmlView alone;  // not shown: rendered at once
    alone.resize(800, 100);
    alone.setHtml(answer);
    QScrollArea area;
    auto* view = new AnswerHtmlView;
    area.setWidget(view);
    area.setWidgetResizable(true);
    area.resize(800, 600);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    view->setHtml("<p>Streamed text</p>", true);
    QVERIFY(waitSettled(*view));
    view->setHtml(answer, false);
    QVERIFY(!view->isSettled());
    QCOMPARE(view->plainText(), QString("Streamed text"));
    QVERIFY(waitSettled(*view, 20000));
    QCOMPARE(view->segmentCount(), alone.segmentCount());
    QCOMPARE(view->plainText(), alone.plainText());
  }

  // --- tables ---

  void tableHeight_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::newRow("3 rows") << 3 << 120;
    QTest::newRow("10 rows") << 10 << 400;
    QTest::newRow("no rows") << 0 << 120;
  }
  void tableHeight() {
    QFETCH(int, rows);
    QFETCH(int, height);
    QString html = "<table>";
    for (int r = 0; r < rows; ++r) html += QString("<tr><td>r%1</td><td>x</td></tr>").arg(r);
    html += "<tr></tr></table>";  // a row without cells is left out
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml(html);
    QCOMPARE(view.segmentCount(), 1);
    auto* table = qobject_cast<DelayedTableRenderer*>(view.segmentWidget(0));
    QVERIFY(table);
    QCOMPARE(int(table->rows().size()), rows);
    QCOMPARE(table->height(), height);
    QCOMPARE(view.contentHeight(), height);
  }

  void tableCellsArePlainAndPadded() {
    const html::Document doc = html::Document::parse(
        "<table><tr><th> <b>Name</b> </th><th>A</th><th>B</th><th>C</th></tr><tr><td>x "
        "<i>y</i></td><td>2</td></tr></table>");
    const QList<QStringList> rows = parseTableRows(doc.querySelector("table"));
    QCOMPARE(rows, (QList<QStringList>{{"Name", "A", "B", "C"}, {"x y", "2", "", ""}}));
  }

  void tableAppearsHalfASecondLate() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QElapsedTimer since;
    since.start();
    view.setHtml("<table><tr><td>a</td><td>b</td></tr></table>");
    QVERIFY(waitSettled(view));
    auto* table = qobject_cast<DelayedTableRenderer*>(view.segmentWidget(0));
    QVERIFY(!table->isReady());
    QVERIFY(!table->scrollArea()->isVisible());
    QTest::qWait(300);
    if (since.elapsed() < 450) QVERIFY(!table->isReady());
    QTRY_VERIFY(table->isReady());
    QVERIFY(since.elapsed() >= DelayedTableRenderer::kDelayMs);
    QVERIFY(table->scrollArea()->isVisible());
    QTRY_VERIFY(!table->scrollArea()->graphicsEffect());  // the fade has ended
    QCOMPARE(table->scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }

  void streamedTableKeepsItsStateAndTakesNewRows() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml("<p>Intro</p><table><tr><td>a</td><td>b</td></tr>", true);
    QVERIFY(waitSettled(view));
    auto* table = qobject_cast<DelayedTableRenderer*>(view.segmentWidget(1));
    QVERIFY(table);
    QTRY_VERIFY(table->isReady());
    view.setHtml("<p>Intro</p><table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", false);
    QCOMPARE(view.segmentWidget(1), table);
    QVERIFY(table->isReady());
    QCOMPARE(table->rows(), (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
    QCOMPARE(table->height(), 80);
  }

  // --- images ---

  void networkImages_data() {
    QTest::addColumn<bool>("fullImages");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("state");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("tapOpens");
    QTest::newRow("full picture") << true << true << int(AnswerImageWidget::State::loaded) << QSize(500, 500) << true;
    QTest::newRow("full picture that fails")
        << true << false << int(AnswerImageWidget::State::failed) << QSize(500, 500) << true;
    QTest::newRow("thumbnail") << false << true << int(AnswerImageWidget::State::loaded) << QSize(25, 25) << false;
    QTest::newRow("thumbnail that fails")
        << false << false << int(AnswerImageWidget::State::failed) << QSize(0, 0) << false;
  }
  void networkImages() {
    QFETCH(bool, fullImages);
    QFETCH(bool, found);
    QFETCH(int, state);
    QFETCH(QSize, size);
    QFETCH(bool, tapOpens);
    const QByteArray picture = ppmText({4, 3}, fullImages ? Qt::blue : Qt::green);
    // The devserver sends the body it is given: the picture, or an error.
    const QString url = found ? QString::fromStdString(server->baseUrl()) +
                                    "test/reply?type=image/x-portable-pixmap&body=" +
                                    QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(picture)))
                              : QString::fromStdString(server->baseUrl()) + "test/reply?status=404&body=gone";
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setFullImages(fullImages);
    view.setHtml("<p>Look</p><img src=\"" + url.toHtmlEscaped() + "\">");
    auto* image = qobject_cast<AnswerImageWidget*>(view.segmentWidget(1));
    QVERIFY(image);
    QCOMPARE(image->state(), AnswerImageWidget::State::loading);
    QCOMPARE(image->sizeHint().height(), 500);  // the loading box
    QTRY_COMPARE(int(image->state()), state);
    QCOMPARE(image->size(), size);
    QCOMPARE(image->decodeSize(), fullImages ? QSize(500, 500) * view.devicePixelRatioF() : QSize(50, 50));
    QSignalSpy taps(&view, &AnswerHtmlView::imageTapped);
    if (!size.isEmpty()) QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(taps.size(), tapOpens ? 1 : 0);
    if (tapOpens) QCOMPARE(taps.first().at(0).toString(), url);
  }

  void localAndDataImages() {
    const QByteArray png = pngBytes({30, 20}, Qt::red);
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml("<img src=\"file:///etc/hostname\"><img src=\"data:image/png;base64," +
                 QString::fromLatin1(png.toBase64()) + "\"><img src=\"relative/picture.png\">");
    QCOMPARE(view.segmentCount(), 3);
    auto* local = qobject_cast<AnswerImageWidget*>(view.segmentWidget(0));
    auto* data = qobject_cast<AnswerImageWidget*>(view.segmentWidget(1));
    auto* relative = qobject_cast<AnswerImageWidget*>(view.segmentWidget(2));
    QTRY_COMPARE(data->state(), AnswerImageWidget::State::loaded);
    QCOMPARE(local->state(), AnswerImageWidget::State::failed);  // never read
    QCOMPARE(relative->state(), AnswerImageWidget::State::failed);
    QCOMPARE(data->size(), QSize(500, 500));
    QSignalSpy taps(&view, &AnswerHtmlView::imageTapped);
    QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(taps.size(), 1);
    QCOMPARE(taps.first().at(0).toString(), QString());
    QCOMPARE(taps.first().at(1).toByteArray(), png);
  }

  void dataImageUsesTheTurnsBytes() {
    const QByteArray png = pngBytes({10, 10}, Qt::yellow);
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setImageBytes(png);
    view.setHtml("<img src=\"data:image/png;base64,bm90IGEgcGljdHVyZQ==\">");  // "not a picture"
    auto* image = qobject_cast<AnswerImageWidget*>(view.segmentWidget(0));
    QTRY_COMPARE(image->state(), AnswerImageWidget::State::loaded);
  }

  void phoneImagesFollowTheWindow() {
    setAppWindowWidthOverride(400);
    AnswerHtmlView view;
    view.resize(390, 100);
    view.setViewForm(ViewEnum::phone);
    view.setHtml("<img src=\"https://127.0.0.1:1/a.png\">");
    auto* image = qobject_cast<AnswerImageWidget*>(view.segmentWidget(0));
    const qreal r = view.devicePixelRatioF();
    QCOMPARE(image->decodeSize(), QSize(qRound(360 * r), qRound(300 * r)));
    QCOMPARE(image->displayedSize(), QSize(360, 300));
  }

  // --- selection ---

  void selectionAndCopy() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml(
        "<p>First paragraph here.</p><table><tr><td>A</td><td>B</td></tr><tr><td>1</td><td>2</td></tr></table>"
        "<p>Second one.</p>");
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(waitSettled(view));
    QCOMPARE(view.segmentCount(), 3);
    AnswerTextSegment* first = textSegment(view, 0);
    AnswerTextSegment* second = textSegment(view, 2);

    // Drag across the first paragraph, then copy with the keyboard.
    const QPoint from = first->pointOfPosition(0) - QPoint(2, 0);
    const QPoint to = first->pointOfPosition(15);
    QTest::mousePress(first, Qt::LeftButton, {}, from);
    QTest::mouseMove(first, to);
    QTest::mouseRelease(first, Qt::LeftButton, {}, to);
    QCOMPARE(view.selectedText(), "First paragraph");
    QTest::keySequence(first, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), "First paragraph");

    // Select all in the other run selects the whole answer, its table included.
    second->setFocus();
    QTest::keySequence(second, QKeySequence::SelectAll);
    QVERIFY(first->hasSelection());
    QCOMPARE(view.selectedText(), "First paragraph here.\nA\tB\n1\t2\nSecond one.");
    QTest::keySequence(second, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), "First paragraph here.\nA\tB\n1\t2\nSecond one.");
    QVERIFY(QApplication::clipboard()->mimeData()->html().contains("Second one."));
    QVERIFY(QApplication::clipboard()->mimeData()->html().contains("<table"));

    // Double click selects a word.
    QTest::mouseDClick(first, Qt::LeftButton, {}, first->pointOfPosition(8));
    QCOMPARE(view.selectedText(), "paragraph");

    QCOMPARE(view.plainText(), "First paragraph here.\nA\tB\n1\t2\nSecond one.");
  }

  // The text that the Copy button and the Text and Word downloads take: lines and cells as the
  // answer shows them.
  void readableTextKeepsTheAnswersStructure_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraphs") << "<p>One  line\n of text.</p><p>Two</p>"
                                << "One line of text.\n\nTwo";
    QTest::newRow("a table") << "<table><tr><th>Level</th><th>Time</th><th>Taste</th></tr>"
                                "<tr><td>Light</td><td>9 min</td><td> </td></tr>"
                                "<tr><td>Strong</td><td>5 min</td><td>bitter</td></tr></table>"
                             << "Level\tTime\tTaste\nLight\t9 min\t\nStrong\t5 min\tbitter";
    QTest::newRow("a heading and a list") << "<h2>Steps</h2><ul><li>Boil</li><li>Steep <b>well</b></li></ul>"
                                          << "Steps\nBoil\nSteep well";
    QTest::newRow("code keeps its lines") << "<p>Run:</p><pre><code>make\n  make test</code></pre>"
                                          << "Run:\n\nmake\n  make test";
    QTest::newRow("a line break") << "<div>first<br>second</div>"
                                  << "first\nsecond";
    QTest::newRow("no text") << "<div><img src=\"a.png\"></div>"
                             << "";
  }
  void readableTextKeepsTheAnswersStructure() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(AnswerHtml::readableText(html), text);
  }

  // Select all and copy: the text as it reads, without the text engine's private frame marks
  // around a code block, and a table at the end of the answer included.
  void selectAllCopiesCodeAndTables() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml(
        "<p>Intro</p><pre><code>int a;\nint b;</code></pre><p>Between</p>"
        "<table><tr><th>Level</th><th>Time</th></tr><tr><td>Light</td><td>9 min</td></tr></table>");
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(waitSettled(view));
    AnswerTextSegment* run = textSegment(view, 0);
    run->setFocus();
    QTest::keySequence(run, QKeySequence::SelectAll);
    QTest::keySequence(run, QKeySequence::Copy);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(!copied.contains(QChar(0xFDD0)) && !copied.contains(QChar(0xFDD1)), qPrintable(copied));
    QCOMPARE(copied, "Intro\nint a;\nint b;\nBetween\nLevel\tTime\nLight\t9 min");
    const QString html = QApplication::clipboard()->mimeData()->html();
    QVERIFY(html.contains("<table") && html.contains("9 min"));
  }

  void aCutParagraphReadsAsOne() {
    // The pieces of a long paragraph stand one under the other with no margin between them, and
    // their text copies as the paragraph's: no new line where it was cut.
    QString text;
    for (int i = 0; text.size() < 20000; ++i) text += QString("Sentence %1 of one <b>long</b> paragraph. ").arg(i);
    text.chop(1);
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml("<p>First.</p><p>" + text + "</p><p>Last.</p>");
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(waitSettled(view, 20000));
    const int count = view.segmentCount();
    QVERIFY(count >= 5);
    for (int i = 1; i < count - 1; ++i) {
      const QTextBlockFormat format = textSegment(view, i)->document()->firstBlock().blockFormat();
      QCOMPARE(format.topMargin(), 0.0);
      QCOMPARE(format.bottomMargin(), i == count - 2 ? 20.0 : 0.0);
      // Under "First." the margin between two paragraphs; between two pieces none, and a piece
      // that goes on in the last line of the one above stands on that line.
      const QRect above = view.segmentWidget(i - 1)->geometry();
      int want = above.bottom() + 1 + (i == 1 ? 20 : 0);
      if (textSegment(view, i)->firstLineIndent() > 0) {
        const QTextLayout* last = textSegment(view, i - 1)->document()->lastBlock().layout();
        want = above.top() + int(std::lround(last->lineAt(last->lineCount() - 1).y()));
      }
      QCOMPARE(view.segmentWidget(i)->geometry().top(), want);
    }
    const QString paragraph = html::Document::parseFragment(text).root()->textContent().simplified();
    QCOMPARE(view.plainText(), "First.\n" + paragraph + "\nLast.");
    textSegment(view, 1)->setFocus();
    QTest::keySequence(textSegment(view, 1), QKeySequence::SelectAll);
    QCOMPARE(view.selectedText(), "First.\n" + paragraph + "\nLast.");
    QTest::keySequence(textSegment(view, 1), QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), "First.\n" + paragraph + "\nLast.");
  }

  // Where one text segment ends and the next begins, the answer reads as it does laid out as one
  // document: two blocks on either side of a cut stand as far apart as they do there (the margin
  // between them taken once, as between two blocks of one segment), and a piece that goes on with
  // a paragraph cut at spaces starts one line under the last line of the piece above.
  void aCutBetweenSegmentsIsInvisible_data() {
    QTest::addColumn<QString>("html");
    QString longText;
    for (int i = 0; longText.size() < 20000; ++i) longText += QString("Sentence %1 of one long paragraph. ").arg(i);
    longText.chop(1);
    // A paragraph over the length of a run: the run closes after it, so every cut comes before
    // what follows it.
    const QString body = QString("Words of a paragraph long enough to close a run of text on its own. ").repeated(32);
    QString headings, smallHeadings, lists, code;
    for (int i = 0; i < 6; ++i) {
      headings += QString("<h2>Part %1</h2><p>%2</p>").arg(i).arg(body);
      smallHeadings += QString("<h3>Part %1</h3><p>%2</p>").arg(i).arg(body);
      lists += QString("<p>%2</p><ul><li>Item %1</li><li>Another item</li></ul>").arg(i).arg(body);
      code += QString("<p>%2</p><pre><code>int part = %1;\nreturn part;\n</code></pre>").arg(i).arg(body);
    }
    QTest::newRow("paragraphs") << paragraphs(60);
    QTest::newRow("paragraphs in a container") << "<div class=\"answer\">" + paragraphs(60) + "</div>";
    QTest::newRow("a heading after each cut") << headings;
    QTest::newRow("a small heading after each cut") << smallHeadings;
    QTest::newRow("a list after each cut") << lists;
    QTest::newRow("a code block after each cut") << code;
    QTest::newRow("a long paragraph cut at spaces") << "<p>First.</p><p>" + longText + "</p><p>Last.</p>";
    QTest::newRow("a long bare text cut at spaces") << longText;
  }
  void aCutBetweenSegmentsIsInvisible() {
    QFETCH(QString, html);
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml(html);
    QVERIFY(waitSettled(view));
    QVERIFY(view.segmentCount() >= 3);
    // The blocks of the answer in the view; a piece that goes on with the paragraph above joins it.
    QList<QList<qreal>> shown;
    QList<qreal> lineOfNoHeight;  // above the first block of each run
    QList<int> runOf;             // of each block
    for (int i = 0; i < view.segmentCount(); ++i) {
      AnswerTextSegment* seg = textSegment(view, i);
      QVERIFY(seg);
      qreal skipped = 0;
      QList<QList<qreal>> blocks = lineTops(seg->document(), seg->geometry().top(), &skipped);
      lineOfNoHeight << skipped;
      if (seg->continued()) {
        // In the last line of the piece above (going on in it), or in the next one.
        const QList<qreal>& above = shown.last();
        QVERIFY(above.size() >= 2 && !blocks.isEmpty() && !blocks.first().isEmpty());
        const bool joined = seg->firstLineIndent() > 0;
        const qreal pitch = joined ? 0 : above.last() - above[above.size() - 2];
        const qreal step = blocks.first().first() - above.last();
        QVERIFY2(
            std::abs(step - pitch) <= 1,
            qPrintable(QString("piece %1: %2 px under the last line above, want %3 px").arg(i).arg(step).arg(pitch)));
        QList<qreal> lines = blocks.takeFirst();
        if (joined) lines.removeFirst();
        shown.last() += lines;
      }
      shown += blocks;
      while (runOf.size() < shown.size()) runOf << i;
    }
    // The same answer as one document.
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(HtmlStyle::bodyFontSize());
    std::unique_ptr<AnswerTextDocument> whole(
        AnswerTextSegment::buildDocument(html, HtmlStyle::styleSheet(false), font));
    whole->setTextWidth(textSegment(view, 0)->width());
    whole->size();  // laid out whole
    const QList<QList<qreal>> reference = lineTops(whole.get(), 0);
    QCOMPARE(shown.size(), reference.size());
    for (qsizetype k = 0; k < shown.size(); ++k) QVERIFY(!shown[k].isEmpty() && !reference[k].isEmpty());
    QCOMPARE(shown.first().first(), reference.first().first());
    for (qsizetype k = 1; k < shown.size(); ++k) {
      const qreal gap = shown[k].first() - shown[k - 1].last();
      const qreal want = reference[k].first() - reference[k - 1].last();
      const qreal extra = runOf[k] != runOf[k - 1] ? lineOfNoHeight[runOf[k]] : 0;
      QVERIFY2(std::abs(gap - want) <= 1 + extra,
               qPrintable(
                   QString("block %1: %2 px under the block above, %3 px in one document").arg(k).arg(gap).arg(want)));
    }
  }

  // A paragraph laid out in pieces breaks its lines where it does laid out as one document: each
  // piece goes on in the last line of the one above, which it shares (the pointer on each part of
  // that line reaches the piece whose text is there). At the width the view was resized to.
  void aLongParagraphBreaksItsLinesAsOneDocument_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<int>("width");
    QString plain, marked;
    for (int i = 0; plain.size() < 30000; ++i)
      plain += QString("Sentence %1 of one long paragraph, with words%2 ").arg(i).arg(i % 7 ? "" : " of several-parts");
    for (int i = 0; marked.size() < 48000; ++i)
      marked +=
          QString("Words %1 with <b>bold ones</b> and <a href=\"https://example.com/%1\">a link</a> between. ").arg(i);
    QTest::newRow("plain, wide") << plain << 800;
    QTest::newRow("plain, narrow") << plain << 433;
    QTest::newRow("bold and links, wide") << marked << 800;
    QTest::newRow("bold and links, narrow") << marked << 433;
  }
  void aLongParagraphBreaksItsLinesAsOneDocument() {
    QFETCH(QString, paragraph);
    QFETCH(int, width);
    const QString html = "<p>" + paragraph + "</p>";
    AnswerHtmlView view;
    view.resize(width == 800 ? 600 : 900, 100);  // laid out at another width first
    view.setHtml(html);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(waitSettled(view, 20000));
    view.resize(width, 100);
    QVERIFY(waitSettled(view, 20000));
    QTRY_VERIFY(!view.isGrowing());  // as tall as its text
    QVERIFY(view.segmentCount() >= 6);
    // The lines of the pieces, a piece's first line joined to the last line of the one above when
    // it goes on in it.
    struct Line {
      QString text;
      int top;
    };
    QList<Line> shown;
    int joins = 0;
    for (int i = 0; i < view.segmentCount(); ++i) {
      AnswerTextSegment* seg = textSegment(view, i);
      QVERIFY(seg);
      QCOMPARE(seg->continued(), i > 0);
      QCOMPARE(seg->document()->blockCount(), 1);
      const QTextBlock block = seg->document()->firstBlock();
      const QTextLayout* layout = block.layout();
      for (int l = 0; l < layout->lineCount(); ++l) {
        const QTextLine line = layout->lineAt(l);
        const QString text = block.text().mid(line.textStart(), line.textLength());
        const int top = seg->geometry().top() + int(std::lround(line.y()));
        if (l == 0 && seg->firstLineIndent() > 0) {
          ++joins;
          QCOMPARE(top, shown.last().top);
          QCOMPARE(line.x(), seg->firstLineIndent());
          shown.last().text += text;
          // Left of where the piece starts the line is the piece above's, right of it its own.
          const QPoint mid(view.segmentWidget(i)->x(), top + int(line.height() / 2));
          QCOMPARE(view.childAt(mid + QPoint(int(line.x()) / 2, 0)), view.segmentWidget(i - 1));
          QCOMPARE(view.childAt(mid + QPoint(int(line.x()) + 3, 0)), view.segmentWidget(i));
          continue;
        }
        shown.append({text, top});
      }
    }
    QVERIFY(joins > 0);
    // The same paragraph as one document.
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(HtmlStyle::bodyFontSize());
    std::unique_ptr<AnswerTextDocument> whole(
        AnswerTextSegment::buildDocument(html, HtmlStyle::styleSheet(false), font));
    whole->setTextWidth(textSegment(view, 0)->width());
    whole->size();
    const QTextBlock block = whole->firstBlock();
    QStringList reference;
    for (int l = 0; l < block.layout()->lineCount(); ++l) {
      const QTextLine line = block.layout()->lineAt(l);
      reference << block.text().mid(line.textStart(), line.textLength()).trimmed();
    }
    QCOMPARE(shown.size(), reference.size());
    for (qsizetype l = 0; l < shown.size(); ++l) QCOMPARE(shown[l].text.trimmed(), reference[l]);
    // Line under line, as in one document.
    const qreal pitch = block.layout()->lineAt(1).y() - block.layout()->lineAt(0).y();
    for (qsizetype l = 1; l < shown.size(); ++l) QVERIFY(std::abs(shown[l].top - shown[l - 1].top - pitch) <= 1);
  }

  // Only two runs of text get the space between their blocks: a table or a picture stands right
  // under the text above it, and the text under it right under it.
  void tablesAndPicturesStandRightNextToTheText() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml(
        "<p>Before.</p><table><tr><td>a</td><td>b</td></tr></table><p>Between.</p><img src=\"data:image/png;base64," +
        QString::fromLatin1(pngBytes({30, 20}, Qt::red).toBase64()) + "\"><p>After.</p>");
    QVERIFY(waitSettled(view));
    QCOMPARE(view.segmentCount(), 5);
    QTRY_COMPARE(qobject_cast<AnswerImageWidget*>(view.segmentWidget(3))->state(), AnswerImageWidget::State::loaded);
    QCOMPARE(view.segmentWidget(0)->geometry().top(), 0);
    for (int i = 1; i < view.segmentCount(); ++i)
      QCOMPARE(view.segmentWidget(i)->geometry().top(), view.segmentWidget(i - 1)->geometry().bottom() + 1);
    QCOMPARE(view.contentHeight(), view.segmentWidget(4)->geometry().bottom() + 1);
  }

  void aLongTextStreamsInBoundedPieces_data() {
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::newRow("bare text") << "Lead <b>bold</b> "
                               << " <i>tail</i> end";
    QTest::newRow("one paragraph") << "<p class=\"lead\">Lead <b>bold</b> "
                                   << " <i>tail</i> end</p>";
  }
  void aLongTextStreamsInBoundedPieces() {
    // An answer of bare text (no block around it), or of one paragraph, that grows a chunk at a
    // time: each growth lays out the piece it lands in, not the whole text, and the pieces read,
    // select and copy as the one text, whole and in order, with the inline text before and after
    // it on its lines.
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QString text;
    QStringList chunks;
    for (int i = 0; text.size() < 30000; ++i) {
      const QString chunk = QString("w%1 and").arg(i) + (i % 5 == 4 ? " then " : "");
      chunks << chunk;
      text += chunk;
    }
    AnswerHtmlView view;
    view.resize(800, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QString sent = head;
    int updates = 0;
    int mostRebuilt = 0;
    for (qsizetype i = 0; i < chunks.size(); i += 37) {
      for (qsizetype k = i; k < std::min(chunks.size(), i + 37); ++k) sent += chunks[k];
      const int before = view.segmentRebuilds();
      view.setHtml(sent, true);
      QVERIFY(waitSettled(view));
      ++updates;
      mostRebuilt = std::max(mostRebuilt, view.segmentRebuilds() - before);
      for (int s = 0; s < view.segmentCount(); ++s)
        QVERIFY2(textSegment(view, s)->document()->characterCount() <= kAnswerBlockSplitLimit + 64,
                 qPrintable(QString::number(textSegment(view, s)->document()->characterCount())));
    }
    // The piece it grows, and the next one when it starts (all of them when the text is first cut).
    QVERIFY2(mostRebuilt <= std::max(3, kAnswerBlockSplitLimit / kAnswerBlockPieceSize + 1),
             qPrintable(QString::number(mostRebuilt)));
    QVERIFY(view.segmentRebuilds() < 2 * updates + view.segmentCount());
    sent += tail;
    view.setHtml(sent, false);
    QVERIFY(waitSettled(view, 20000));
    QVERIFY(view.segmentCount() >= 6);
    const QString whole = html::Document::parseFragment(sent).root()->textContent().simplified();
    QCOMPARE(view.plainText(), whole);
    QVERIFY(textSegment(view, 0)->plainText().startsWith("Lead bold w0 and"));
    QVERIFY(textSegment(view, view.segmentCount() - 1)->plainText().endsWith("tail end"));
    // The finished answer splits as the streamed one did: nothing was laid out again at its end.
    AnswerHtmlView fresh;
    fresh.resize(800, 100);
    fresh.setHtml(sent, false);
    QCOMPARE(fresh.segmentCount(), view.segmentCount());
    for (int s = 0; s < view.segmentCount(); ++s)
      QCOMPARE(textSegment(fresh, s)->plainText(), textSegment(view, s)->plainText());
    AnswerTextSegment* middle = textSegment(view, view.segmentCount() / 2);
    QVERIFY(middle->continued());
    middle->setFocus();
    QTest::keySequence(middle, QKeySequence::SelectAll);
    QCOMPARE(view.selectedText(), whole);
    QTest::keySequence(middle, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), whole);
  }

  void aDragReachesAcrossRuns_data() {
    QTest::addColumn<bool>("upwards");
    QTest::newRow("down from the first run") << false;
    QTest::newRow("up from the last run") << true;
  }
  void aDragReachesAcrossRuns() {
    QFETCH(bool, upwards);
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml(
        "<p>First paragraph here.</p><table><tr><td>A</td></tr></table><p>Middle run.</p>"
        "<table><tr><td>B</td></tr></table><p>Second one.</p>");
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(waitSettled(view));
    AnswerTextSegment* first = textSegment(view, 0);
    AnswerTextSegment* last = textSegment(view, 4);
    AnswerTextSegment* pressed = upwards ? last : first;
    AnswerTextSegment* reached = upwards ? first : last;
    // "paragraph" starts at 6 in the first run, "one" at 7 in the last.
    const QPoint start = pressed->pointOfPosition(upwards ? 7 : 6);
    const QPoint end = reached->pointOfPosition(upwards ? 6 : 7);
    QTest::mousePress(pressed, Qt::LeftButton, {}, start);
    // The pressed run keeps the mouse while it is dragged over the others.
    const QPoint over = pressed->mapFromGlobal(reached->mapToGlobal(end));
    QTest::mouseMove(pressed, over);
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, over);
    // The tables the drag passed over come along.
    QCOMPARE(view.selectedText(), "paragraph here.\nA\nMiddle run.\nB\nSecond ");
    QTest::keySequence(pressed, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), "paragraph here.\nA\nMiddle run.\nB\nSecond ");

    // Back inside the pressed run, the others let go.
    QTest::mousePress(pressed, Qt::LeftButton, {}, start);
    QTest::mouseMove(pressed, pressed->pointOfPosition(upwards ? 11 : 15));
    QCOMPARE(view.selectedText(), upwards ? QString("one.") : QString("paragraph"));
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->pointOfPosition(upwards ? 11 : 15));

    // A plain click anywhere in the answer clears it all.
    QTest::mouseClick(reached, Qt::LeftButton, {}, reached->pointOfPosition(2));
    QCOMPARE(view.selectedText(), QString());
  }

  void aDragPastTheListEdgeScrollsIt() {
    QScrollArea list;
    list.resize(600, 200);
    auto* view = new AnswerHtmlView;
    QString html;
    for (int i = 0; i < 30; ++i) html += QStringLiteral("<p>Paragraph number %1 of the answer.</p>").arg(i);
    view->setHtml(html);
    list.setWidget(view);
    list.setWidgetResizable(true);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(waitSettled(*view));
    QScrollBar* bar = list.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    AnswerTextSegment* first = textSegment(*view, 0);
    QTest::mousePress(first, Qt::LeftButton, {}, first->pointOfPosition(0));
    const QPoint below =
        first->mapFromGlobal(list.viewport()->mapToGlobal(QPoint(100, list.viewport()->height() + 30)));
    QTest::mouseMove(first, below);
    QTRY_VERIFY(bar->value() > 100);
    QVERIFY(view->selectedText().contains("Paragraph number 5"));
    QTest::mouseRelease(first, Qt::LeftButton, {}, below);
    const int stopped = bar->value();
    QTest::qWait(100);
    QCOMPARE(bar->value(), stopped);
  }

  // --- themes ---

  void themesKeepTextReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void themesKeepTextReadable() {
    QFETCH(bool, dark);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const QColor page = dark ? QColor(0x0C, 0x00, 0x15) : Qt::white;
    AnswerHtmlView view;
    view.resize(800, 100);
    // Colours the backend wrote for one look only, in every way it writes them.
    view.setHtml(
        "<h2 style=\"color:#0C0015\">Heading in page colour</h2>"
        "<p style=\"color: #ffffff; background-color: #000\">White on black, said the answer.</p>"
        "<p><span style=\"color:#000000;background:#0C0015\">Black span</span> and <font color=\"white\">white "
        "font</font> and <a href=\"https://example.com\" style=\"color:#fff\">a white link</a>.</p>"
        "<ul><li style=\"color:white\">item</li></ul><pre style=\"color:#eee\">code block</pre>"
        "<style>p { color: #ffffff; }</style><h3>Table</h3>"
        "<table><tr><th>Name</th><th>Value</th></tr><tr><td>cell</td><td>a longer cell text</td></tr></table>"
        "<p>Inline <code>code()</code> and <em>emphasis</em>.</p><img src=\"data:image/png;base64," +
        QString::fromLatin1(pngBytes({40, 40}, QColor(0x42, 0x85, 0xF4)).toBase64()) + "\"><p>After the picture.</p>");
    QVERIFY(waitSettled(view));
    const QList<Fragment> frags = fragments(view);
    QVERIFY(frags.size() >= 5);
    for (const Fragment& f : frags) {
      if (f.fragment.text().trimmed().isEmpty()) continue;
      const QTextCharFormat cf = f.fragment.charFormat();
      const QColor fg =
          cf.foreground().style() != Qt::NoBrush ? cf.foreground().color() : QColor(HtmlStyle::textColor(dark));
      QColor bg = page;
      if (cf.background().style() != Qt::NoBrush)
        bg = cf.background().color();
      else if (f.block.blockFormat().background().style() != Qt::NoBrush)
        bg = f.block.blockFormat().background().color();
      // Links keep their accent colours (the light one reaches 3.7:1 on white); text reaches 4.5:1.
      const double needed = cf.isAnchor() ? 3.0 : 4.5;
      QVERIFY2(contrast(fg, bg) >= needed, qPrintable(f.fragment.text() + ": " + fg.name() + " on " + bg.name()));
    }
    // The table's cells are drawn in the text colour.
    auto* table = qobject_cast<DelayedTableRenderer*>(view.segmentWidget(1));
    QVERIFY(table);
    QTRY_VERIFY(table->isReady() && !table->scrollArea()->graphicsEffect());
    const QImage image = grabOnPage(view, dark, dark ? "answer_dark" : "answer_light");
    // The grab holds text pixels that stand out from the page.
    double best = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) best = std::max(best, contrast(image.pixelColor(x, y), page));
    QVERIFY(best >= 7);
  }

  void themeChangeRestylesTextAndKeepsTables() {
    AnswerHtmlView view;
    view.resize(800, 100);
    view.setHtml("<p>Text <a href=\"https://example.com\">link</a></p><table><tr><td>a</td></tr></table><p>More</p>");
    auto* table = qobject_cast<DelayedTableRenderer*>(view.segmentWidget(1));
    QTRY_VERIFY(table->isReady());
    const int before = view.segmentRebuilds();
    themeService()->setThemeMode(AppThemeMode::dark);
    QVERIFY(waitSettled(view));
    QCOMPARE(view.segmentRebuilds() - before, 2);  // the two text runs
    QCOMPARE(view.segmentWidget(1), table);
    QVERIFY(table->isReady());
    QCOMPARE(fragmentWith(view, "link")->fragment.charFormat().foreground().color(), QColor("#90caf9"));
  }

  // --- typing shimmer ---

  void shimmerBars_data() {
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("w1");
    QTest::addColumn<double>("w2");
    QTest::addColumn<double>("w3");
    QTest::newRow("start") << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("first grown") << 0.33 << 50.0 << 0.0 << 0.0;
    QTest::newRow("second grown") << 0.66 << 50.0 << 70.0 << 0.0;
    QTest::newRow("all grown") << 1.0 << 50.0 << 70.0 << 90.0;
  }
  void shimmerBars() {
    QFETCH(double, t);
    QFETCH(double, w1);
    QFETCH(double, w2);
    QFETCH(double, w3);
    QCOMPARE(TypingShimmer::width1(t), w1);
    QCOMPARE(TypingShimmer::width2(t), w2);
    QCOMPARE(TypingShimmer::width3(t), w3);
  }

  void shimmerGrowsWithEaseOutAndRunsOnlyWhileShown() {
    // Ease-out: past half of its time a bar is past half of its width.
    QVERIFY(TypingShimmer::width1(0.165) > 25);
    QVERIFY(TypingShimmer::width2(0.5) > 35 && TypingShimmer::width2(0.5) < 70);
    TypingShimmer shimmer;
    QCOMPARE(shimmer.sizeHint().height(), 33);
    QVERIFY(!shimmer.isRunning());
    shimmer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shimmer));
    QVERIFY(shimmer.isRunning());
    QTRY_VERIFY(shimmer.progress() > 0.05);
    shimmer.hide();
    QVERIFY(!shimmer.isRunning());
  }

  void shimmerBarsStartInsideTheInsets() {
    QWidget page;
    page.setStyleSheet("background: white;");
    page.resize(300, 40);
    auto* shimmer = new TypingShimmer(&page);
    shimmer->setContentsMargins(30, 0, 30, 0);
    shimmer->setGeometry(0, 0, 300, shimmer->sizeHint().height());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const auto grey = [](QColor c) { return c.red() < 250; };
    // Once the first bar is drawn, it begins at the inset, not at the edge.
    QTRY_VERIFY(grey(shimmer->grab().toImage().pixelColor(40, 5)));
    const QImage image = shimmer->grab().toImage();
    for (int x = 0; x < 30; ++x) QVERIFY2(!grey(image.pixelColor(x, 5)), qPrintable(QString::number(x)));
  }
};

QTEST_MAIN(TestAnswerHtmlView)
#include "tst_answer_html_view.moc"
