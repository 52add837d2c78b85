// The places block of a turn, offscreen, over devserver's tiles: markers and the first camera,
// the List/Map switch, the card strip moving the camera, marker tooltips, the place cards'
// buttons and the phone call with its checks and fallbacks.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/map/map_element.h"
#include "app/modules/chat/widgets/map/map_tile.h"
#include "app/modules/chat/widgets/map/nearby_list.h"
#include "app/modules/chat/widgets/map/place_actions.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/app_button.h"
#include "app/utils/app_texts_styles.h"
#include "devserver/src/server.h"
#include "platform/map/tile_map_view.h"
#include "platform/plugins/url_launcher/phone_launcher.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"

using testing::visibleIn;

namespace {
// The address and map link are built from the latitude, so 48.859 gives "Somewhere 48.859" and
// places at different latitudes differ in every text. An empty url or phone is left unset rather
// than stored as an empty string; a card offers "Website" and "Call" only for a place that has
// them.
MapData place(double lat, double lon, QString url = {}, QString phone = {}) {
  MapData p;
  p.coordinates = Coordinates{lat, lon};
  p.address = QStringLiteral("Somewhere %1").arg(lat);
  p.mapUrl = QStringLiteral("https://maps.test/?q=%1").arg(lat);
  if (!url.isEmpty()) p.url = url;
  if (!phone.isEmpty()) p.phone = phone;
  return p;
}
// Only the first place has a website and a phone, which gives the card tests a full card at index
// 0 and a bare one at index 1. The three latitudes differ, so the camera tests can tell from the
// latitude alone which place was reached.
QList<MapData> three() {
  return {place(48.859, 2.362, "https://cafe.test", "+33 1 23 45 67 89"), place(48.8867, 2.3431),
          place(48.853, 2.3499)};
}
}  // namespace

class TestMapPlaces : public testing::BackendTest {
  Q_OBJECT
  QStringList& toasts = backend.toastTexts();
  // The fake launchers installed in initTestCase append here instead of starting a browser or a
  // phone program. init empties both lists, so a test sees only its own launches.
  QList<QUrl> opened, dialled;
  QStringList handlers;  // schemes with a handler

 private slots:
  // The backend has to be started first, because the tile address is put together from the
  // server's base URL. Both variables are set here, before any test builds a map.
  void initTestCase() {
    QVERIFY(backend.start(testing::Backend::Look::app));
    qputenv("VARNEL_MAP_TILE_URL", (server->baseUrl() + "tiles/{z}/{x}/{y}.png").c_str());
    qputenv("VARNEL_DATA_DIR", QDir::tempPath().toUtf8() + "/varnel-map-test");
    // Returning true reports the link as opened, so the caller goes on as after a real launch.
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& u) {
      opened << u;
      return true;
    });
    // Stands in for the system's scheme handlers. A scheme absent from `handlers` is refused; a
    // listed one is accepted, but it is recorded only when `open` is true, so merely asking
    // whether a handler exists leaves `dialled` empty.
    plugins::PhoneLauncher::setHandlerForTests([this](const QUrl& u, bool open) {
      if (!handlers.contains(u.scheme())) return false;
      if (open) dialled << u;
      return true;
    });
  }
  void init() {
    backend.clearRecords();
    opened.clear();
    dialled.clear();
    handlers.clear();
  }
  // Both hooks hold lambdas that capture this object, so they are taken out before it goes away.
  void cleanupTestCase() {
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    plugins::PhoneLauncher::setHandlerForTests(nullptr);
    server->stop();
  }

  // Markers carry the place's index plus one: indexes 0 to 2 read "1" to "3". The centre is
  // compared exactly and without waiting, so the map must already stand on the first place when
  // the constructor returns.
  void markersAreNumberedAndTheMapOpensOnTheFirstPlace() {
    MapElement m(three(), "default", "chat_content_1");
    QCOMPARE(m.markers().size(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(m.markers()[i]->text(), QString::number(i + 1));
    QCOMPARE(m.mapView()->centre(), (map::GeoPoint{48.859, 2.362}));
    QCOMPARE(m.mapView()->zoom(), 15.0);
    QCOMPARE(m.viewMode(), 0);
    QCOMPARE(m.nearbyList()->tiles().size(), 3);
  }

  // An empty list is a valid input: the map needs some centre, so it falls back to a constant,
  // while markers and cards stay empty.
  void withoutPlacesTheMapShowsItsDefaultCentre() {
    MapElement m({}, "default", "k");
    QCOMPARE(m.mapView()->centre(), MapElement::kNoPlaceCentre);
    QVERIFY(m.markers().isEmpty());
    QVERIFY(m.nearbyList()->tiles().isEmpty());
  }

  void mapModeGrowsTheBoxAndTheStripMovesTheCamera() {
    MapElement m(three(), "default", "k");
    m.resize(900, 1200);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QCOMPARE(m.box()->height(), 400);
    // segmentRect is in the switch's own coordinates, which is also what mouseClick expects;
    // segment 1 is Map and segment 0 is List.
    QTest::mouseClick(m.modeSwitch(), Qt::LeftButton, {}, m.modeSwitch()->segmentRect(1).center());
    QCOMPARE(m.viewMode(), 1);
    QCOMPARE(m.box()->height(), 600);
    QVERIFY(!visibleIn(m.nearbyList()));
    // QRect::bottom() is top + height - 1, so a strip flush with a 600-px box ends at 599. The
    // strip slides there, hence the retrying compare.
    QTRY_COMPARE(m.pager()->geometry().bottom(), m.box()->height() - 1);  // slid up to the box's edge
    // Turning the strip's page is the only action here; the camera has to follow it to the place
    // with the same index.
    m.pager()->animateToPage(1, 10, QEasingCurve::Linear);
    // Being at rest would also hold before the move begins, so the zoom is checked as well to know
    // that the camera has arrived.
    QTRY_VERIFY(!m.mapView()->isAnimating() && m.mapView()->zoom() == MapElement::kSelectedZoom);
    QVERIFY(std::abs(m.mapView()->centre().latitude - 48.8867) < 1e-9);
    // Standing there already: no move.
    m.moveCameraTo(1);
    QVERIFY(!m.mapView()->isAnimating());

    QTest::mouseClick(m.modeSwitch(), Qt::LeftButton, {}, m.modeSwitch()->segmentRect(0).center());
    QCOMPARE(m.box()->height(), 400);
    QVERIFY(visibleIn(m.nearbyList()));
  }

  // The marker index counts from 0, unlike the number drawn on it. In List mode a tap only opens
  // the tooltip; in Map mode it also turns the strip to that marker's page.
  void aMarkerShowsItsPlaceAsATooltip() {
    MapElement m(three(), "default", "k");
    m.resize(900, 900);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    m.markerTapped(2);
    QVERIFY(m.tooltip());
    // three() builds fresh objects, so this compares the places by value.
    QCOMPARE(m.tooltip()->findChild<MapTile*>()->place(), three()[2]);
    QCOMPARE(m.pager()->currentPage(), 0);  // List mode: no strip moves
    m.setViewMode(1);
    m.markerTapped(1);
    QCOMPARE(m.pager()->currentPage(), 1);
  }

  void aListedCardMovesTheCamera() {
    MapElement m(three(), "default", "k");
    m.resize(900, 1200);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    // A point close to the card's corner, away from its buttons, so that the card itself takes the
    // click.
    QTest::mouseClick(m.nearbyList()->tiles()[2], Qt::LeftButton, {}, QPoint(5, 5));
    // Checked before the wait below, which would otherwise pass at once if the camera never moved.
    QVERIFY(m.mapView()->isAnimating());
    QTRY_VERIFY(!m.mapView()->isAnimating());
    QVERIFY(std::abs(m.mapView()->centre().latitude - 48.853) < 1e-9);
  }

  // The buttons come from the place's data: "Direction" is there even for the bare place, the
  // other two need a url and a phone. The card keeps its 150 px with a single button too.
  void cardButtonsFollowThePlace() {
    MapTile full(three()[0]);
    QCOMPARE(full.buttonLabels(), (QStringList{"Direction", "Website", "Call"}));
    MapTile bare(three()[1]);
    QCOMPARE(bare.buttonLabels(), QStringList{"Direction"});
    QCOMPARE(bare.height(), 150);
    MapData odd = three()[1];
    // A map link with a scheme that must not be opened. Its click comes before the website's, and
    // the single comparison at the end covers both: `opened` may hold the website and nothing
    // else.
    odd.mapUrl = QStringLiteral("javascript:alert(1)");
    MapTile hostile(odd);
    hostile.show();
    QTest::mouseClick(hostile.button("Direction"), Qt::LeftButton);
    full.show();
    QTest::mouseClick(full.button("Website"), Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl("https://cafe.test")});
  }

  void aThemeSwitchRecoloursTheCardAndItsButtons_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light to dark") << true;
    QTest::newRow("dark to light") << false;
  }
  // The card is built under the opposite theme and the switch comes afterwards, so the expected
  // colours can only come from the live card repainting itself, not from its construction.
  void aThemeSwitchRecoloursTheCardAndItsButtons() {
    QFETCH(bool, dark);
    themeService()->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    MapTile tile(three()[0]);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const AnswerWidgetColors& c = dark ? AnswerWidgetColors::dark() : AnswerWidgetColors::light();
    for (const QString& label : tile.buttonLabels()) {
      QCOMPARE(tile.button(label)->currentBackground(), c.placeButtonFill);
      QCOMPARE(tile.button(label)->currentTextColor(), c.placeButtonText);
    }
    // HexArgb writes the colour as #AARRGGBB; the style sheet has to hold it in that same form to
    // match.
    QVERIFY(tile.styleSheet().contains(c.placeCardBackground.name(QColor::HexArgb)));
    themeService()->setThemeMode(AppThemeMode::light);
  }

  // The widths a card gets: the list and the Map-mode strip in a 400-px window, and wider.
  void cardButtonsAreNeverCut_data() {
    QTest::addColumn<int>("width");
    // The number of lines the three buttons wrap into at that card width: two up to 370 px, one
    // from 600 px.
    QTest::addColumn<int>("rows");
    QTest::newRow("strip, 400-px window") << 320 << 2;
    QTest::newRow("list, 400-px window") << 340 << 2;
    QTest::newRow("tooltip, 400-px window") << 370 << 2;
    QTest::newRow("list, 660-px window") << 600 << 1;
    QTest::newRow("wide") << 940 << 1;
  }
  void cardButtonsAreNeverCut() {
    QFETCH(int, width);
    QFETCH(int, rows);
    MapData p = three()[0];
    // A long address competes with the buttons for the fixed height, so it is the hard case for
    // the layout.
    p.address = QStringLiteral("12 Rue des Archives, 75004 Paris, France, at the corner of the little square");
    MapTile tile(p);
    tile.resize(width, MapTile::kHeight);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QCOMPARE(tile.height(), 150);
    QCOMPARE(tile.buttonRow()->rowsForWidth(tile.buttonRow()->width()), rows);
    const QRect inside = tile.rect().adjusted(MapTile::kInset, MapTile::kInset, -MapTile::kInset, -MapTile::kInset);
    for (const QString& label : tile.buttonLabels()) {
      AppButton* b = tile.button(label);
      // A button's own position is relative to its parent, so it is mapped into the card before
      // being compared with the inset area.
      const QRect at(b->mapTo(&tile, QPoint(0, 0)), b->size());
      QVERIFY2(inside.contains(at), qPrintable(label));
      QCOMPARE(b->width(), b->sizeHint().width());  // full size, the label not shrunk
      QCOMPARE(b->labelScale(), 1.0);
    }
    // The address keeps the room above the buttons, at least one line.
    const QRect address(tile.address()->mapTo(&tile, QPoint(0, 0)), tile.address()->size());
    // bottom() is the last pixel row inside the address, so "less than" means that the two do not
    // share a row.
    QVERIFY(address.bottom() < tile.buttonRow()->mapTo(&tile, QPoint(0, 0)).y());
    QVERIFY(!tile.address()->shownLines().isEmpty());
  }

  // An empty `tel` means that the text is refused as a whole. Spaces are dropped and a plus is
  // accepted only in front: "+33 1 23 45 67 89" becomes tel:+33123456789, while "12+34" gives
  // nothing. "call 123" is not reduced to its digits.
  void phoneNumbersAreCheckedBeforeATelLink_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("tel");
    QTest::newRow("international") << "+33 1 23 45 67 89"
                                   << "tel:+33123456789";
    QTest::newRow("plain") << "0123 456"
                           << "tel:0123456";
    QTest::newRow("letters") << "call 123"
                             << "";
    QTest::newRow("query injection") << "123?body=x"
                                     << "";
    QTest::newRow("plus inside") << "12+34"
                                 << "";
    QTest::newRow("too short") << "+1"
                               << "";
  }
  void phoneNumbersAreCheckedBeforeATelLink() {
    QFETCH(QString, phone);
    QFETCH(QString, tel);
    // A refused number yields an empty QUrl, whose text is "".
    QCOMPARE(PlaceActions::telUrl(phone).toString(), tel);
  }

  // `schemes` lists the handlers the fake system has, and `dialled` the one link that must be
  // opened; when it is empty, the clipboard fallback is expected.
  void callUsesTelThenSkypeThenTheClipboard_data() {
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("dialled");
    QTest::newRow("tel handler") << QStringList{"tel", "skype"} << "+33 1 23"
                                 << "tel:+33123";
    // The Skype link uses the cleaned number as well, with "?call" after it.
    QTest::newRow("skype only") << QStringList{"skype"} << "+33 1 23"
                                << "skype:+33123?call";
    QTest::newRow("no handler") << QStringList{} << "+33 1 23"
                                << "";
    QTest::newRow("not a number") << QStringList{"tel"} << "x;rm"
                                  << "";
  }
  void callUsesTelThenSkypeThenTheClipboard() {
    QFETCH(QStringList, schemes);
    QFETCH(QString, phone);
    QFETCH(QString, dialled);
    handlers = schemes;
    // Emptied first, so that text left by an earlier row cannot pass for the fallback's copy.
    QApplication::clipboard()->clear();
    PlaceActions::call(phone);
    if (!dialled.isEmpty()) {
      // The fetched local hides the member of the same name, hence `this->`. The list must hold
      // exactly one link: with both handlers present, tel is used and Skype is not opened too.
      QCOMPARE(this->dialled, QList<QUrl>{QUrl(dialled)});
      QVERIFY(toasts.isEmpty());
    } else {
      QVERIFY(this->dialled.isEmpty());
      // The fallback copies the text as it was given, spaces included, and does so even for
      // "x;rm", which is no number.
      QCOMPARE(QApplication::clipboard()->text(), phone);
      QCOMPARE(toasts, QStringList{"Phone number copied to clip board"});
    }
  }
};

QTEST_MAIN(TestMapPlaces)
#include "tst_map_places.moc"
