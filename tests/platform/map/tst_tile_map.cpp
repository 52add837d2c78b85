// The tile map over devserver's generated tiles: the projection, tile addresses and User-Agent,
// tiles decoded and cached within their bound, fetches of tiles that left the view cancelled,
// and the camera's pan, zoom and animated moves.
#include <QSignalSpy>
#include <QTest>

#include "devserver/src/server.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_map_view.h"
#include "tests/support/time_scale.h"

using namespace map;

// The loader cases each build a TileLoader against one devserver, started once for the whole
// class, so a fetch can be checked from both ends: the loader's counters and signals, and the
// requests the server recorded. That record is cleared before each test, which lets a case count
// the requests for one path. Fetching is asynchronous, so a test asks for tiles, runs the event
// loop until they arrive, and then reads the decoded image. The camera case lays a TileMapView
// over such a loader and drives it with mouse events.
class TestTileMap : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;

  // Reads the running server's address, so it works only after initTestCase. The path is appended
  // without a slash, which the base URL has to bring.
  TileLoader::Options options(int memoryKB = 8 * 1024) {
    TileLoader::Options o;
    o.urlTemplate = QString::fromStdString(server->baseUrl()) + "tiles/{z}/{x}/{y}.png";
    o.userAgent = "VarnelTest/1";
    o.memoryCacheKB = memoryKB;
    return o;
  }

 private slots:
  void initTestCase() {
    server = std::make_unique<devserver::Server>();
    QVERIFY(server->start());
  }
  void init() { server->clearRequests(); }
  void cleanupTestCase() { server->stop(); }

  void projectionRoundTrips_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("paris") << 48.859 << 2.362;
    QTest::newRow("south west") << -33.9 << -70.6;
    QTest::newRow("origin") << 0.0 << 0.0;
  }
  void projectionRoundTrips() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    const GeoPoint back = unproject(project({lat, lon}, 15), 15);
    // A billionth of a degree of latitude is about 0.1 mm on the ground, so this leaves room for
    // rounding and nothing else.
    QVERIFY(std::abs(back.latitude - lat) < 1e-9);
    QVERIFY(std::abs(back.longitude - lon) < 1e-9);
    // At zoom 0 the whole world is one 256-pixel tile, so latitude and longitude zero fall in its
    // middle.
    QCOMPARE(project({0, 0}, 0), QPointF(128, 128));
    QVERIFY(std::abs(project({89.9, 0}, 0).y()) < 1e-6);  // beyond the edge of the map: clamped onto it
  }

  void tileAddressesFollowTheTemplate() {
    TileLoader::Options o;
    o.urlTemplate = "https://{s}.tiles.test/{z}/{x}/{y}.png";
    TileLoader loader(o);
    QCOMPARE(loader.urlFor({3, 1, 2}), QUrl("https://a.tiles.test/3/1/2.png"));
    // One column further on, the host changes from a to b, so neighbouring tiles are spread over
    // the hosts.
    QCOMPARE(loader.urlFor({3, 2, 2}), QUrl("https://b.tiles.test/3/2/2.png"));
    o.urlTemplate = "file:///tmp/{z}/{x}/{y}.png";
    // A template with the file scheme gives an empty address, so no local file is read as a tile.
    QVERIFY(TileLoader(o).urlFor({1, 0, 0}).isEmpty());
  }

  void tilesArriveDecodedWithTheUserAgent() {
    TileLoader loader(options());
    QSignalSpy ready(&loader, &TileLoader::tileReady);
    loader.request({2, 1, 3});
    loader.request({2, 1, 3});  // asked twice, fetched once
    QVERIFY(ready.wait(testing::scaledMs(5000)));
    const QImage* tile = loader.tile({2, 1, 3});
    QVERIFY(tile);
    QCOMPARE(tile->size(), QSize(256, 256));
    const auto sent = server->requestsTo("/tiles/2/1/3.png");
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(QString::fromStdString(sent.front().header("user-agent")), QString("VarnelTest/1"));
    QSignalSpy failed(&loader, &TileLoader::tileFailed);
    // Zoom 2 has four columns and four rows, 0 to 3, so 9 is out of range. The count staying at 1
    // also shows that the repeated request above was merged.
    loader.request({2, 9, 9});  // outside the zoom's range: never asked for
    QCOMPARE(failed.size(), 0);
    QCOMPARE(loader.requestsSent(), 1);
  }

  void tilesThatLeftTheViewAreNotFetched() {
    auto o = options();
    // With one slot, the first request runs and the other seven queue, which makes the counts
    // below exact.
    o.maxParallel = 1;
    TileLoader loader(o);
    for (int x = 0; x < 8; ++x) loader.request({4, x, 5});
    QCOMPARE(loader.running(), 1);
    QCOMPARE(loader.waiting(), 7);
    loader.keepOnly({TileId{4, 7, 5}});
    // The sum is checked because the tile that is kept may have moved into the freed slot already.
    // The running fetch of column 0 has to be gone too, or it would be 2.
    QCOMPARE(loader.waiting() + loader.running(), 1);
    QSignalSpy ready(&loader, &TileLoader::tileReady);
    QTRY_VERIFY(loader.tile({4, 7, 5}));
    QVERIFY(server->requestsTo("/tiles/4/3/5.png").empty());
  }

  void memoryStaysWithinItsBound() {
    // A 256 by 256 tile at 4 bytes a pixel takes 256 KB, so 1024 KB holds four and the twelve
    // requested overrun it threefold.
    TileLoader loader(options(1024));  // four tiles' worth
    for (int x = 0; x < 12; ++x) loader.request({5, x, 7});
    QTRY_VERIFY_WITH_TIMEOUT(loader.running() == 0 && loader.waiting() == 0, testing::scaledMs(10000));
    QTest::qWait(100);
    QVERIFY(loader.memoryCacheKB() <= 1024);
  }

  void cameraPansZoomsAndMoves() {
    TileLoader loader(options());
    TileMapView view(&loader);
    view.resize(600, 400);
    view.setCamera({48.859, 2.362}, 15);
    auto* marker = new QWidget;
    marker->setFixedSize(30, 30);
    view.addMarker(marker, {48.859, 2.362});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The 30-pixel marker centred on (300, 200) starts at (285, 185). QRect counts its last pixel
    // as inside, so the centre is (285 + 314) / 2, rounded down to 299, and likewise 199.
    QCOMPARE(marker->geometry().center(), QPoint(299, 199));
    QVERIFY(!view.visibleTiles().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!server->requestsTo("/tiles/15/16599/11272.png").empty(), testing::scaledMs(5000));

    // Dragging 100 pixels to the left pulls the map along: the marker goes from 299 to 199, and
    // the view's centre moves east, to a greater longitude.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&view, QPoint(200, 200));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(marker->geometry().center().x(), 199);  // the marker went with the map
    QVERIFY(view.centre().longitude > 2.362);

    const GeoPoint under = view.toGeo(QPointF(100, 100));
    // Zooming about a point keeps the place under that point fixed, so the same pixel must give
    // the same longitude before and after.
    view.zoomAbout(1, QPointF(100, 100));
    QCOMPARE(view.zoom(), 16.0);
    QVERIFY(std::abs(view.toGeo(QPointF(100, 100)).longitude - under.longitude) < 1e-9);

    // The bounce curve runs back and forth on its way, so the tight check at the end shows that
    // the camera settles on the target itself.
    view.animateCamera({48.8867, 2.3431}, 16, 200, QEasingCurve::InOutBounce);
    QVERIFY(view.isAnimating());
    QTRY_VERIFY(!view.isAnimating());
    QVERIFY(std::abs(view.centre().latitude - 48.8867) < 1e-9);
  }
};

QTEST_MAIN(TestTileMap)
#include "tst_tile_map.moc"
