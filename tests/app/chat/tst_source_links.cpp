// The source cards above an answer and the full source list, offscreen: what each card and
// entry shows from the backend's HTML, the fallbacks, the phone page, and what a tap opens.
#include <QBuffer>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/sources/source_link_block_widget.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/modules/chat/widgets/sources/source_link_view.h"
#include "app/utils/app_texts_styles.h"
#include "platform/html/dom.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "tests/support/time_scale.h"

namespace {
const QString kScheme = QStringLiteral("https:");

// One inline card as the backend sends it.
QString card(const QString& href, const QString& title, const QString& description = QStringLiteral("About it"),
             const QString& icon = {}) {
  // With no icon the img element is left out, rather than written with an empty src.
  QString img = icon.isEmpty() ? QString() : QStringLiteral("<img src=\"%1\" alt=\"\">").arg(icon);
  // The texts go in unescaped, so a caller whose address may hold quotes or ampersands escapes it
  // first. The four-argument arg() fills the places in one pass, so a percent sign in one text
  // can't disturb the others.
  return QStringLiteral(
             "<a class=\"ai-sourcelink-card\" href=\"%1\"><div "
             "class=\"ai-sourcelink-card-header\">%2<span>%3</span></div>"
             "<div class=\"ai-sourcelink-card-title\">%4</div></a>")
      .arg(href, img, title, description);
}

// Numbering starts at 1, so the titles run from "Site 1" to "Site n" in document order, which is
// what the tests compare against.
QString cards(int n) {
  QString out = QStringLiteral("<div class=\"ai-source-link-block\">");
  for (int i = 1; i <= n; ++i)
    out += card(kScheme + QStringLiteral("//site%1.example/").arg(i), QStringLiteral("Site %1").arg(i));
  return out + QStringLiteral("</div>");
}

// One entry of the full list.
QString scard(const QString& inner) { return QStringLiteral("<div class=\"scard\">%1</div>").arg(inner); }
// The order of the two spans matters: the first is read as the site's name and the second as its
// detail.
QString siteInfo(const QString& href, const QString& name, const QString& detail) {
  return QStringLiteral(
             "<a class=\"site-info\" href=\"%1\"><div class=\"site-details\"><span>%2</span><span>%3</span></div></a>")
      .arg(href, name, detail);
}

// Serves a small PNG at /icon.png and 404 for anything else, one request per connection.
class IconServer : public QTcpServer {
 public:
  // The server lives in the test's own thread, so it answers only while the event loop runs, for
  // example inside a QTRY_ wait.
  IconServer() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal may stand for several waiting sockets, so they are taken until
      // nextPendingConnection() returns null.
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [s] {
          const QByteArray request = s->readAll();
          QByteArray body, status = "404 Not Found", type = "text/plain";
          // The space after the path makes the match exact: "/icon.png?x" would get the 404
          // answer.
          if (request.startsWith("GET /icon.png ")) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            // The buffer writes straight into body, so the PNG bytes are there once save()
            // returns, and Content-Length below is taken from their real number. For the 404
            // answer body stays empty and the length is 0.
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            status = "200 OK";
            type = "image/png";
          }
          s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                   "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          // disconnectFromHost() sends what is still waiting to be written before it closes. The
          // socket is then freed through deleteLater, because deleting it directly inside its own
          // signal would pull it from under the running code.
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    // No port is given, so the system picks a free one and test runs side by side don't collide.
    // url() reads that port, so it is of use only after listening has succeeded.
    listen(QHostAddress::LocalHost);
  }
  QString url(const QString& path) const {
    return QStringLiteral("http:") + QStringLiteral("//127.0.0.1:%1").arg(serverPort()) + path;
  }
};

QStringList titlesOf(const SourceLinkBlockWidget& w) {
  QStringList out;
  for (const auto& c : w.cards()) out << c.title->text();
  return out;
}
}  // namespace

// The tests build a widget from the HTML helpers above and read its parts through cards() or
// entries(). Those that click compare opened, which the replaced opener fills and init() empties
// before each row.
class TestSourceLinks : public QObject {
  Q_OBJECT
  QList<QUrl> opened;

 private slots:
  void initTestCase() {
    initLogger();
    AppTextStyles::registerFonts();
    themeService();
    // Returning true reports the link as opened although nothing is launched. The lambda uses this
    // object, so cleanupTestCase() removes it.
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& url) {
      opened << url;
      return true;
    });
  }
  void init() { opened.clear(); }
  void cleanupTestCase() { plugins::UrlLauncher::setOpenerForTests(nullptr); }

  void cardsComeFromTheInlineHtml_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("titles");
    // Four is the limit for the inline block: the fifth and sixth cards are dropped, and the order
    // is kept.
    QTest::newRow("six cards show the first four") << cards(6) << QStringList{"Site 1", "Site 2", "Site 3", "Site 4"};
    QTest::newRow("two cards") << cards(2) << QStringList{"Site 1", "Site 2"};
    QTest::newRow("neither kind") << QStringLiteral("<div><p>nothing here</p></div>") << QStringList{};
    QTest::newRow("empty text") << QString() << QStringList{};
    // The header text is trimmed before the check for emptiness, so three spaces count as no title
    // and "Link" stands in.
    QTest::newRow("empty header span shows Link")
        << card(kScheme + "//a.example/", QStringLiteral("   ")) << QStringList{"Link"};
    QTest::newRow("no header span shows Link")
        << QStringLiteral(
               "<a class=\"ai-sourcelink-card\" href=\"x\"><div class=\"ai-sourcelink-card-title\">t</div></a>")
        << QStringList{"Link"};
    QTest::newRow("title trimmed") << card(kScheme + "//a.example/", QStringLiteral("  Docs \n"))
                                   << QStringList{"Docs"};
    // The .scard elements win over the inline kind when both are there.
    QTest::newRow(".scard first")
        << scard(QStringLiteral("<div class=\"ai-sourcelink-card-header\"><span>From scard</span></div>")) + cards(2)
        << QStringList{"From scard"};
  }
  void cardsComeFromTheInlineHtml() {
    QFETCH(QString, html);
    QFETCH(QStringList, titles);
    QWidget host;
    host.resize(900, 200);
    // The block is a child of host, which also deletes it. Showing host makes a child visible
    // unless the child has hidden itself, so isVisible() tells whether the block chose to hide.
    auto& w = *new SourceLinkBlockWidget(html, &host);
    host.show();
    QCOMPARE(titlesOf(w), titles);
    if (titles.isEmpty()) {
      // With no cards the block both hides and limits its height to 0, so it leaves no gap above
      // the answer.
      QVERIFY(!w.isVisible());
      QCOMPARE(w.maximumHeight(), 0);
    } else {
      QVERIFY(w.isVisible());
      // Four cards need 4 * 200 + 3 * 10 = 830 pixels, which fit the host's 900. QRect::right() is
      // x + width - 1, hence the extra 1 in the gap sum below: boxes at 0 and 210 give 210 - 199 -
      // 1 = 10.
      for (const auto& c : w.cards()) QCOMPARE(c.box->size(), QSize(200, 90));
      // Left to right in document order, 10 px apart.
      for (int i = 1; i < w.cards().size(); ++i)
        QCOMPARE(w.cards()[i].box->x() - w.cards()[i - 1].box->geometry().right() - 1, 10);
    }
  }

  void cardShowsItsDescriptionOnTwoLines() {
    // Four repeats make about 200 characters, far more than two lines of a 200 pixel card can
    // hold, so the text has to be cut.
    const QString longText = QString("A long description of the page that goes on and on ").repeated(4);
    SourceLinkBlockWidget w(card(kScheme + "//a.example/", "Docs", longText));
    w.resize(600, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList lines = w.cards().first().description->shownLines();
    QCOMPARE(lines.size(), 2);
    // U+2026 is the ellipsis, which shows the reader that the text goes on.
    QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
  }

  // Only http and https may open. Other schemes, a path without a scheme and an empty address must
  // leave the tap without effect.
  void aTapOpensOnlyWebAddresses_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << kScheme + "//docs.example.com/guide" << true;
    QTest::newRow("http") << QStringLiteral("http:") + "//docs.example.com/" << true;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("file") << QStringLiteral("file:") + "///etc/passwd" << false;
    QTest::newRow("custom scheme") << QStringLiteral("varnel:open") << false;
    QTest::newRow("relative") << QStringLiteral("/guide") << false;
    QTest::newRow("empty") << QString() << false;
  }
  void aTapOpensOnlyWebAddresses() {
    QFETCH(QString, href);
    QFETCH(bool, opens);
    {
      // The href lands inside a quoted attribute, so it is escaped here and the parser turns it
      // back.
      SourceLinkBlockWidget w(card(href.toHtmlEscaped(), "Docs"));
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QTest::mouseClick(w.cards().first().box, Qt::LeftButton);
    }
    {
      html::Document doc = html::Document::parseFragment(scard(siteInfo(href.toHtmlEscaped(), "Docs", "docs")));
      // The view is built from nodes of doc. As doc is declared first, it is destroyed after the
      // view.
      SourceLinkView v(doc.root()->querySelectorAll(".scard"), ViewEnum::desktop);
      v.show();
      QVERIFY(QTest::qWaitForWindowExposed(&v));
      QTest::mouseClick(v.entries().first().box, Qt::LeftButton);
    }
    // Each address is tapped once on a card and once in the list, so a web address gives two links
    // and anything else none.
    QCOMPARE(opened.size(), opens ? 2 : 0);
    if (opens) QCOMPARE(opened.first(), QUrl(href));
  }

  void keyboardOpensASource() {
    SourceLinkBlockWidget w(card(kScheme + "//docs.example.com/", "Docs"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(w.cards().first().box, Qt::Key_Return);
    // Return opens the source while an ordinary letter must not, so exactly one link is expected.
    QTest::keyClick(w.cards().first().box, Qt::Key_A);
    QCOMPARE(opened, QList<QUrl>{QUrl(kScheme + "//docs.example.com/")});
  }

  void listEntriesReadTheirParts_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("siteName");
    QTest::addColumn<QString>("siteDetail");
    QTest::addColumn<QString>("title");  // "-" for no title line
    QTest::addColumn<QString>("description");
    // The detail, title and description are trimmed: " A guide " becomes "A guide". The site name
    // is the exception, as the next row shows.
    QTest::newRow("all parts")
        << siteInfo(kScheme + "//d.example/", "Example Docs", " docs.example.com ") +
               "<div class=\"title\"> A guide </div><div class=\"description\"> Step by step </div>"
        << "Example Docs"
        << "docs.example.com"
        << "A guide"
        << "Step by step";
    QTest::newRow("site name kept as written") << siteInfo("x", " Docs ", "d") << " Docs "
                                               << "d"
                                               << "-"
                                               << "";
    QTest::newRow("no site details") << QStringLiteral("<div class=\"title\">T</div>") << "Link"
                                     << ""
                                     << "T"
                                     << "";
    // Without a .title the card header becomes the title, and the card title becomes the
    // description. The site name doesn't borrow from the header: it falls back to "Link".
    QTest::newRow("card header and title as fallbacks")
        << QStringLiteral(
               "<div class=\"ai-sourcelink-card-header\"><span> Header </span></div>"
               "<div class=\"ai-sourcelink-card-title\"> Card text </div>")
        << "Link"
        << ""
        << "Header"
        << "Card text";
    QTest::newRow(".title wins over the header")
        << QStringLiteral(
               "<div class=\"ai-sourcelink-card-header\"><span>Header</span></div><div class=\"title\">Title</div>")
        << "Link"
        << ""
        << "Title"
        << "";
    QTest::newRow("empty item") << QString() << "Link"
                                << ""
                                << "-"
                                << "";
  }
  void listEntriesReadTheirParts() {
    QFETCH(QString, item);
    QFETCH(QString, siteName);
    QFETCH(QString, siteDetail);
    QFETCH(QString, title);
    QFETCH(QString, description);
    // The second item shows that each .scard gives its own entry, and that an empty first item
    // still counts as one.
    html::Document doc = html::Document::parseFragment(scard(item) + scard("<span>second</span>"));
    SourceLinkView v(doc.root()->querySelectorAll(".scard"), ViewEnum::desktop);
    QCOMPARE(v.entries().size(), 2);
    const auto& e = v.entries().first();
    QCOMPARE(e.siteName->text(), siteName);
    QCOMPARE(e.siteDetail->text(), siteDetail);
    // An entry without a title has a null label, written as "-" in the rows. The description label
    // exists even when its text is empty.
    QCOMPARE(e.title ? e.title->text() : QStringLiteral("-"), title);
    QCOMPARE(e.description->text(), description);
  }

  void phoneListHasItsOwnTopBar_data() {
    QTest::addColumn<ViewEnum>("view");
    QTest::newRow("phone") << ViewEnum::phone;
    QTest::newRow("desktop") << ViewEnum::desktop;
  }
  void phoneListHasItsOwnTopBar() {
    QFETCH(ViewEnum, view);
    SourceLinkView* v = SourceLinkView::fromHtml(scard(siteInfo("x", "A", "a")), view, false);
    // The view has no parent here, so the test has to own it.
    std::unique_ptr<SourceLinkView> owner(v);
    QCOMPARE(v->entries().size(), 1);
    if (view == ViewEnum::phone) {
      QVERIFY(v->topBar());
      QCOMPARE(v->topBarTitle()->text(), QString("Sources"));
      // The size must be set in pixels: pixelSize() returns -1 for a font sized in points.
      QCOMPARE(v->topBarTitle()->font().pixelSize(), 18);
    } else {
      QVERIFY(!v->topBar());
    }
  }

  void fullListFallsBackToCardsOnlyWhenAsked_data() {
    QTest::addColumn<bool>("cardFallback");
    QTest::addColumn<int>("entries");
    QTest::newRow("phone page") << true << 2;
    QTest::newRow("inline tab") << false << 0;
  }
  void fullListFallsBackToCardsOnlyWhenAsked() {
    QFETCH(bool, cardFallback);
    QFETCH(int, entries);
    // The HTML has inline cards and no .scard, and both rows use the phone view, so the flag alone
    // decides between two entries and none.
    std::unique_ptr<SourceLinkView> v(SourceLinkView::fromHtml(cards(2), ViewEnum::phone, cardFallback));
    QCOMPARE(int(v->entries().size()), entries);
    // first() must not be called on an empty list, so the title is checked only when entries are
    // expected.
    if (entries) QCOMPARE(v->entries().first().title->text(), QString("Site 1"));
  }

  void phonePageOpensOverTheWindowAndGoesBack() {
    QWidget window;
    window.resize(400, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QPointer turns null when the page is deleted, which is how the test sees that going back
    // removes it and doesn't merely hide it. The deletion may come later from the event loop,
    // hence QTRY_VERIFY below.
    QPointer<SourceLinkView> page = showSourcesPage(&window, scard(siteInfo("x", "A", "a")), ViewEnum::phone);
    QVERIFY(page);
    QCOMPARE(page->parentWidget(), &window);
    // A child's geometry is in its parent's coordinates, so equality with rect() means that the
    // page covers the whole window.
    QCOMPARE(page->geometry(), window.rect());
    QVERIFY(page->isVisible());
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!page);
  }

  void faviconShowsTheSiteImageOrTheLinkIcon_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("image");
    QTest::newRow("image") << QStringLiteral("/icon.png") << true;
    QTest::newRow("error status") << QStringLiteral("/missing.ico") << false;
  }
  void faviconShowsTheSiteImageOrTheLinkIcon() {
    QFETCH(QString, path);
    QFETCH(bool, image);
    IconServer server;
    QVERIFY(server.isListening());
    SourceLinkBlockWidget w(card(kScheme + "//a.example/", "A", "a", server.url(path)));
    SourceFavicon* icon = w.cards().first().icon;
    // The request begins while the card is being built, and no reply can be handled before the
    // event loop runs, so the icon is still loading at this point.
    QVERIFY(icon->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!icon->isLoading(), testing::scaledMs(10000));
    QCOMPARE(icon->showsImage(), image);
    // Once loading ends, the icon shows either the site's image or the link icon, not both.
    QCOMPARE(icon->showsFallback(), !image);
  }

  void faviconFallsBackToTheLinkIcon_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("requested");
    // Nothing listens on port 1: the request fails.
    QTest::newRow("failing address") << QStringLiteral("http:") + "//127.0.0.1:1/favicon.ico" << true;
    QTest::newRow("not a web address") << QStringLiteral("file:") + "///tmp/favicon.png" << false;
    QTest::newRow("no address") << QString() << false;
  }
  void faviconFallsBackToTheLinkIcon() {
    QFETCH(QString, address);
    QFETCH(bool, requested);
    SourceLinkBlockWidget w(card(kScheme + "//a.example/", "A", "a", address.toHtmlEscaped()));
    // With no address the list entry gets no img element at all, while its card counterpart leaves
    // it out inside card().
    html::Document doc = html::Document::parseFragment(scard(
        siteInfo("x", "A", "a") + (address.isEmpty() ? QString() : QStringLiteral("<img src=\"%1\">").arg(address))));
    SourceLinkView v(doc.root()->querySelectorAll(".scard"), ViewEnum::desktop);
    SourceFavicon* onCard = w.cards().first().icon;
    SourceFavicon* inList = v.entries().first().icon;
    // Only an http address starts a request. The file address and the missing one must not even
    // begin to load.
    QCOMPARE(onCard->isLoading(), requested);
    // One wait serves all three rows: a failed request reaches the link icon after a while, and an
    // address that was not requested needs no reply.
    QTRY_VERIFY_WITH_TIMEOUT(onCard->showsFallback() && inList->showsFallback(), testing::scaledMs(10000));
    // The link icon is smaller than its box in both places: 16 in 18 on a card, 25 in 30 in the
    // list.
    QCOMPARE(onCard->fallbackSize(), 16);
    QCOMPARE(onCard->size(), QSize(18, 18));
    QCOMPARE(inList->fallbackSize(), 25);
    QCOMPARE(inList->size(), QSize(30, 30));
  }
};

QTEST_MAIN(TestSourceLinks)
#include "tst_source_links.moc"
