/*
 * Feeds short markup strings to the DOM and compares what comes out, whether serialised text,
 * matched ids, text content or parent links, with exact expected values. The table-driven tests
 * pair a row function with a check that parses each row afresh, while the others build one
 * document and query or change it step by step. Every test makes its own documents, so none relies
 * on a tree another has left behind. Ownership shows in the types: a node held by a tree is
 * handled as a raw pointer, a detached or newly created one as a unique_ptr.
 */
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/html/dom.h"

using html::Document;
using html::Node;

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the rows for the slot of the same name, which then runs once per
// row.
class TestDom : public QObject {
  Q_OBJECT

 private slots:
  void fragmentRoundTrip_data();
  void fragmentRoundTrip();
  void documentAlwaysHasHtmlHeadBody_data();
  void documentAlwaysHasHtmlHeadBody();
  void selectors_data();
  void selectors();
  void invalidSelectorMatchesNothing();
  void removeFirstAndRemoveAll();
  void removeAllWithNestedMatches();
  void textAndInnerHtml();
  void buildAndReplaceNodes();
  void deeplyNestedMarkup();
  void searchedOnSeveralThreadsAtOnce();
};

void TestDom::fragmentRoundTrip_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  QTest::newRow("plain markup unchanged") << "<p>Hi <b>there</b></p><ul><li>a</li></ul>"
                                          << "<p>Hi <b>there</b></p><ul><li>a</li></ul>";
  QTest::newRow("text only") << "just text"
                             << "just text";
  QTest::newRow("attributes keep their order, get double quotes")
      << "<a target=_blank href='x.html' data-x=\"1\">l</a>"
      << "<a target=\"_blank\" href=\"x.html\" data-x=\"1\">l</a>";
  // The attribute was written in single quotes, so its inner double quotes were plain characters.
  // Output uses double quotes throughout, so they have to become &quot; or the value would end
  // early.
  QTest::newRow("quote inside attribute escaped") << "<img alt='say \"hi\"' src=a.png>"
                                                  << "<img alt=\"say &quot;hi&quot;\" src=\"a.png\">";
  // Not every decoded character is escaped again: the no-break space, ampersand and angle brackets
  // return as entities, while &eacute; stays the plain letter.
  QTest::newRow("entities decoded and re-escaped") << "<p>a&nbsp;b &amp; c &lt; d &gt; e &eacute;</p>"
                                                   << "<p>a&nbsp;b &amp; c &lt; d &gt; e \u00e9</p>";
  QTest::newRow("void elements have no end tag") << "<p>a<br/>b</p><hr><img src=x>"
                                                 << "<p>a<br>b</p><hr><img src=\"x\">";
  QTest::newRow("comment kept") << "<!-- note --><p>x</p>"
                                << "<!-- note --><p>x</p>";
  QTest::newRow("xml declaration becomes a comment") << "<?xml version=\"1.0\"?><p>x</p>"
                                                     << "<!--?xml version=\"1.0\"?--><p>x</p>";
  QTest::newRow("style and script text raw") << "<style>a > b { color: red }</style><script>if (a < b) x();</script>"
                                             << "<style>a > b { color: red }</style><script>if (a < b) x();</script>";
  // In a fragment the html, head and body tags are dropped but their contents stay, so pasted
  // whole pages reduce to the body's markup.
  QTest::newRow("document tags are not added or kept") << "<html><head></head><body><p>x</p></body></html>"
                                                       << "<p>x</p>";
  QTest::newRow("table gets its implied tbody") << "<table><tr><td>1</td></tr></table>"
                                                << "<table><tbody><tr><td>1</td></tr></tbody></table>";
  QTest::newRow("svg keeps camel case names")
      << "<svg viewBox=\"0 0 1 1\"><foreignObject><p>x</p></foreignObject></svg>"
      << "<svg viewBox=\"0 0 1 1\"><foreignObject><p>x</p></foreignObject></svg>";
  QTest::newRow("unknown tag lower-cased") << "<Custom-Tag A=1>y</Custom-Tag>"
                                           << "<custom-tag a=\"1\">y</custom-tag>";
  QTest::newRow("unclosed element closed") << "<div><p>abc"
                                           << "<div><p>abc</p></div>";
  // Input that stops inside a tag loses that unfinished tag altogether, whereas the row above, cut
  // in text, keeps everything and only gains end tags.
  QTest::newRow("cut inside a tag name") << "<p>ab</p><spa"
                                         << "<p>ab</p>";
  QTest::newRow("cut inside an attribute value") << "<p>ab</p><p class=\"x"
                                                 << "<p>ab</p>";
  QTest::newRow("non-ascii text") << "<p>日本語 😀</p>"
                                  << "<p>日本語 😀</p>";
  QTest::newRow("empty") << ""
                         << "";
}

void TestDom::fragmentRoundTrip() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  const Document doc = Document::parseFragment(input);
  QCOMPARE(doc.outerHtml(), expected);
  QVERIFY(doc.isFragment());
  // A fragment has no html element, so the accessor gives null here; the full-document test below
  // requires the opposite.
  QVERIFY(!doc.documentElement());
  // What was serialised parses back to the same tree.
  QCOMPARE(Document::parseFragment(expected).outerHtml(), expected);
}

void TestDom::documentAlwaysHasHtmlHeadBody_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  QTest::newRow("bare text") << "hello"
                             << "<html><head></head><body>hello</body></html>";
  QTest::newRow("doctype kept") << "<!DOCTYPE html><p>x</p>"
                                << "<!DOCTYPE html><html><head></head><body><p>x</p></body></html>";
  // The missing html, head and body are supplied, and the content is sorted between them: title
  // goes to the head, and the first p opens the body.
  QTest::newRow("head content") << "<title>t</title><p>x</p>"
                                << "<html><head><title>t</title></head><body><p>x</p></body></html>";
  QTest::newRow("full document unchanged") << "<html><head></head><body class=\"a\"><div>x</div></body></html>"
                                           << "<html><head></head><body class=\"a\"><div>x</div></body></html>";
}

void TestDom::documentAlwaysHasHtmlHeadBody() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  const Document doc = Document::parse(input);
  QCOMPARE(doc.outerHtml(), expected);
  QVERIFY(doc.documentElement());
  QVERIFY(doc.head());
  QVERIFY(doc.body());
}

void TestDom::selectors_data() {
  QTest::addColumn<QString>("selector");
  QTest::addColumn<QStringList>("ids");  // ids of the matches, in document order
  // One fixture for all queries.
  QTest::newRow("class") << ".card" << QStringList{"c1", "c2", "c3"};
  QTest::newRow("class among several") << ".wide" << QStringList{"c2"};
  QTest::newRow("two classes") << ".card.wide" << QStringList{"c2"};
  QTest::newRow("class is case-sensitive") << ".Card" << QStringList{};
  QTest::newRow("class names are whole words") << ".car" << QStringList{};
  QTest::newRow("tag") << "img" << QStringList{"i1", "i2"};
  QTest::newRow("tag any case") << "IMG" << QStringList{"i1", "i2"};
  // Results follow the tree, not the order of the group: i1 stands before h1 inside c1, although
  // .head is named first.
  QTest::newRow("group in document order") << ".head, img" << QStringList{"i1", "h1", "i2"};
  QTest::newRow("descendant") << ".card span" << QStringList{"s1", "s2", "s3"};
  QTest::newRow("descendant of one") << "#c2 span" << QStringList{"s2"};
  QTest::newRow("descendant at depth") << "#root span" << QStringList{"s1", "s2", "s3"};
  QTest::newRow("child") << ".head > span" << QStringList{"s1"};
  // The parent of s1 is h1 and that of s3 is b1, neither with class card. Only s2 sits directly
  // under a card.
  QTest::newRow("child fails through an element") << ".card > span" << QStringList{"s2"};
  QTest::newRow("id") << "#c3" << QStringList{"c3"};
  QTest::newRow("attribute present") << "[href]" << QStringList{"c1"};
  QTest::newRow("attribute value") << "img[alt=\"two\"]" << QStringList{"i2"};
  QTest::newRow("attribute prefix") << "[href^=https]" << QStringList{"c1"};
  // Scoped to the children of c2, because a bare * would also match the html, head, body and tbody
  // elements that parsing adds, which have no id.
  QTest::newRow("universal") << "#c2 > *" << QStringList{"s2", "i2"};
  QTest::newRow("tds and ths") << "td, th" << QStringList{"th1", "td1"};
}

void TestDom::selectors() {
  QFETCH(QString, selector);
  QFETCH(QStringList, ids);
  // The double space in c2's class value is deliberate input: splitting it must still give just
  // card and wide. The ids are unique, so a list of ids identifies the matches exactly.
  const Document doc = Document::parse(
      "<div id=root>"
      "<a id=c1 class=card href=\"https://a.example\"><img id=i1 alt=one><div id=h1 class=head><span "
      "id=s1>T</span></div></a>"
      "<div id=c2 class=\"card  wide\"><span id=s2>U</span><img id=i2 alt=two></div>"
      "<p id=c3 class=card><b id=b1><span id=s3>V</span></b></p>"
      "<table><tr><th id=th1>h</th><td id=td1>d</td></tr></table>"
      "</div>");
  QStringList found;
  for (const Node* n : doc.querySelectorAll(selector)) found << n->attribute("id");
  QCOMPARE(found, ids);
  const Node* first = doc.querySelector(selector);
  // The single-match query must agree with the head of the full list. For rows without matches,
  // value(0) on the empty list gives an empty string, the same as the fallback for a null node.
  QCOMPARE(first ? first->attribute("id") : QString(), ids.value(0));
}

void TestDom::invalidSelectorMatchesNothing() {
  const Document doc = Document::parse("<p class=a>x</p>");
  // The expectation must be set before the query that logs the warning, and the test fails if no
  // such message arrives.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsupported selector"));
  QVERIFY(doc.querySelectorAll("p:first-child").isEmpty());
  QVERIFY(!doc.querySelector("p:first-child"));  // reported once
  // The empty selector is a different unsupported text, so it brings a warning of its own and
  // needs its own expectation.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsupported selector"));
  QVERIFY(!doc.querySelector(""));
}

void TestDom::removeFirstAndRemoveAll() {
  Document doc = Document::parseFragment("<p class=x>1</p><p class=x>2</p><p class=y>3</p><p class=x>4</p>");
  QVERIFY(doc.root()->removeFirst(".x"));
  QCOMPARE(doc.outerHtml(), "<p class=\"x\">2</p><p class=\"y\">3</p><p class=\"x\">4</p>");
  // The return value is the number removed: the first .x is already gone, so two of the original
  // three are left.
  QCOMPARE(doc.root()->removeAll(".x"), 2);
  QCOMPARE(doc.outerHtml(), "<p class=\"y\">3</p>");
  QVERIFY(!doc.root()->removeFirst(".x"));
  // remove() hands the node to the caller. It leaves the tree with its parent link cleared, yet
  // can still be serialised.
  std::unique_ptr<Node> taken = doc.querySelector(".y")->remove();
  QVERIFY(taken && !taken->parent());
  QCOMPARE(taken->outerHtml(), "<p class=\"y\">3</p>");
  QCOMPARE(doc.outerHtml(), "");
}

void TestDom::removeAllWithNestedMatches() {
  // Matches inside matches: every one goes, and nothing is touched twice.
  Document doc = Document::parse(
      "<div class=\"block\"><div class=\"card\"><div class=\"card-title\">t</div></div></div><p>keep</p>"
      "<span class=card-title>u</span>");
  // The count covers matches inside a subtree that is itself removed: block, the card in it, the
  // title in that, and the separate span make 4.
  QCOMPARE(doc.root()->removeAll(".block, .card, .card-title"), 4);
  QCOMPARE(doc.outerHtml(), "<html><head></head><body><p>keep</p></body></html>");
}

void TestDom::textAndInnerHtml() {
  const Document doc = Document::parse("<body><div id=d>Hello <b>big</b> &amp; <!--c-->world<br></div></body>");
  const Node* d = doc.querySelector("#d");
  // Text content joins the decoded text of all descendants. The comment and the br add nothing,
  // and &amp; reads as a bare ampersand, while innerHtml below escapes it again.
  QCOMPARE(d->textContent(), "Hello big & world");
  QCOMPARE(d->innerHtml(), "Hello <b>big</b> &amp; <!--c-->world<br>");
  QCOMPARE(d->outerHtml(), "<div id=\"d\">Hello <b>big</b> &amp; <!--c-->world<br></div>");
  QCOMPARE(doc.body()->innerHtml(), d->outerHtml());
  QCOMPARE(doc.querySelector("br")->innerHtml(), "");
}

void TestDom::buildAndReplaceNodes() {
  Document doc = Document::parseFragment("<p>one two</p>");
  Node* p = doc.querySelector("p");
  std::vector<std::unique_ptr<Node>> parts;
  parts.push_back(Node::createText("one "));
  auto a = Node::createElement("A");
  a->setAttribute("href", "https://x.example/?q=\"two\"&r=1");
  a->appendChild(Node::createText("two <3"));
  parts.push_back(std::move(a));
  // One child is swapped for a whole list, whose nodes now belong to p, and the replaced text node
  // comes back to the caller. After the move `a` is empty, so the link is reached through
  // childAt(1) from here on.
  std::unique_ptr<Node> old = p->replaceChild(0, std::move(parts));
  QCOMPARE(old->data(), "one two");
  QCOMPARE(p->childCount(), 2);
  QCOMPARE(p->childAt(1)->parent(), p);
  QCOMPARE(doc.outerHtml(), "<p>one <a href=\"https://x.example/?q=&quot;two&quot;&amp;r=1\">two &lt;3</a></p>");
  // Setting an existing attribute overwrites it, and removing an absent one does nothing, so the
  // count stays at 1.
  p->childAt(1)->setAttribute("href", "y");
  p->childAt(1)->removeAttribute("nothing");
  QCOMPARE(p->childAt(1)->attributes().size(), 1);
  p->insertChild(0, Node::createComment("c"));
  QCOMPARE(doc.outerHtml(), "<p><!--c-->one <a href=\"y\">two &lt;3</a></p>");
}

void TestDom::deeplyNestedMarkup() {
  // Parsing, querying, serialising and freeing must not recurse per level.
  constexpr int kDepth = 20000;
  // The divs are never closed, so the parser has to close all of them at the end of input.
  QString input;
  for (int i = 0; i < kDepth; ++i) input += "<div>";
  input += "<span class=leaf>x</span>";
  Document doc = Document::parseFragment(input);
  QVERIFY(doc.querySelector(".leaf"));
  QCOMPARE(doc.root()->textContent(), "x");
  const QString out = doc.outerHtml();
  QVERIFY(out.startsWith("<div><div>"));
  QVERIFY(out.endsWith("</div></div>"));
  // Every level must survive: a depth limit that dropped elements would give a smaller count. The
  // tree is freed when doc goes out of scope, which puts the destructor to the same test.
  QCOMPARE(out.count("<div>"), kDepth);
}

// Runs the tests with a core application only, so no display is needed. The slot defined below it
// is already declared in the class, which is all this macro needs.
QTEST_GUILESS_MAIN(TestDom)
void TestDom::searchedOnSeveralThreadsAtOnce() {
  // Documents are searched on worker threads while the UI thread searches its own: selectors met
  // for the first time on several threads at once are each parsed and matched correctly.
  std::atomic<int> wrong{0};
  // Workers only count mismatches, in an atomic, and the main thread does the comparing, since a
  // failing QCOMPARE just returns from the function it is in.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      // Each thread has a document of its own, so no tree is shared between them.
      const html::Document doc = html::Document::parseFragment("<p class=\"a\">x</p><div><p>y</p><b>z</b></div>");
      for (int i = 0; i < 300; ++i) {
        // Threads 0 and 2 build the same texts, as do 1 and 3, so each new selector is met by two
        // threads at about the same time. With i = 7 and t = 3 it is "p.c7-1, b": no p has that
        // class, so just the b matches.
        const QString selector = QStringLiteral("p.c%1-%2, b").arg(i).arg(t % 2);
        if (doc.querySelectorAll(selector).size() != 1) ++wrong;
        if (doc.querySelectorAll(QStringLiteral("p")).size() != 2) ++wrong;
      }
    });
  // Joining comes before the read of the counter, and also before it goes out of scope, as the
  // threads hold a reference to it.
  for (auto& th : threads) th.join();
  QCOMPARE(wrong.load(), 0);
}

#include "tst_dom.moc"
