// The small building blocks as a user meets them: buttons, icons, the app bar, the switch,
// gradient text, the popup menus, the divider, the tile grid, the tap area, the scrolling page
// frame and the column that builds only the rows in view, in the light and the dark theme.
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/app_switch.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/common_menu_widget.h"
#include "app/ui/components/common_popup_menu_builder.h"
#include "app/ui/components/common_svg_icon_button.h"
#include "app/ui/components/drawer_icon_button.h"
#include "app/ui/components/gradient_text.h"
#include "app/ui/components/lazy_rows.h"
#include "app/ui/components/scroll_page.h"
#include "app/ui/components/tap_area.h"
#include "app/ui/components/tile_grid.h"
#include "app/utils/app_utils.h"
#include "platform/engine/widget_host.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/popup_menu_panel.h"
#include "tests/support/test_support.h"

namespace {
// A shown window holding `w` in a row, `width` wide.
struct Stage {
  // Owns the widget under test: the layout makes it a child of this window, so it dies with the
  // Stage. That is why tests pass it a widget made with new and never delete it.
  QWidget window;
  // The row keeps the style's default margins, so `w` gets somewhat less than `width`. Tests that
  // fill the row therefore compare with a bound and not with the exact window width.
  explicit Stage(QWidget* w, int width = 500, int height = 200) {
    auto* row = new QHBoxLayout(&window);
    row->addWidget(w);
    window.resize(width, height);
    window.show();
    QTest::qWaitForWindowExposed(&window);
  }
};

// Renders the widget by itself and reads one point. `at` counts image pixels, which equal widget
// coordinates at a device pixel ratio of 1.
QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }
}  // namespace

// Qt Test runs the private slots in order, and a slot whose name ends in `_data` supplies the rows
// for the test of the same name. The theme and the window width override are shared by the whole
// application, so init() and cleanup() reset them around each row.
class TstComponents : public QObject {
  Q_OBJECT
  std::unique_ptr<testing::IsolatedStore> store_;

  // Changes the theme for the whole application, so widgets that already exist are affected too.
  // Several tests call it after building their widget to prove that it follows.
  void setDark(bool dark) { themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light); }

 private slots:
  // Runs once, before the first init(), so the store is in place when the theme is first set. It
  // stays until the test object is destroyed.
  void initTestCase() { store_ = std::make_unique<testing::IsolatedStore>(); }
  // Runs before each test and each data row, so a row that ended in the dark theme does not colour
  // the next one.
  void init() { setDark(false); }
  // Runs even when a check has failed and left the test early, so an overridden width cannot leak
  // into a later test.
  void cleanup() { setAppWindowWidthOverride(std::nullopt); }

  void appButtonWithoutTapIsGreyAndInert() {
    auto* b = new AppButton(QStringLiteral("Continue"));
    Stage stage(b);
    QVERIFY(!b->isEnabled());
    QCOMPARE(b->currentBackground(), AppButton::disabledBackground());
    // A null effect removes and deletes whatever effect the button carries. The pixel read next is
    // then the button's plain fill, taken near the left edge, away from the centre.
    b->setGraphicsEffect(nullptr);
    QCOMPARE(pixel(b, QPoint(30, b->height() / 2)).rgb(), QColor::fromRgba(0xFFA4A4A4).rgb());
    QTest::mouseClick(b, Qt::LeftButton);  // nothing to run, nothing happens

    int taps = 0;
    // Giving the callback later must enable the same button, without building a new one.
    b->setOnTap([&] { ++taps; });
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(taps, 1);
  }

  // Column names and types must match the QFETCH lines of the test, which looks them up by name at
  // run time.
  void appButtonColours_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light theme") << false << QColor(0x0C, 0x00, 0x15) << QColor(Qt::white);
    QTest::newRow("dark theme") << true << QColor(Qt::white) << QColor(Qt::black);
  }
  void appButtonColours() {
    QFETCH(bool, dark);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    auto* b = new AppButton(QStringLiteral("Go"), {.onTap = [] {}});
    Stage stage(b);
    // The theme is set after the button is on screen, so the dark row checks a live change and not
    // just the colours picked at construction.
    setDark(dark);
    QCOMPARE(b->currentBackground(), background);
    QCOMPARE(b->currentTextColor(), text);
    // A given background with no text colour still gets a readable label.
    AppButton onRed(QStringLiteral("Delete"), {.onTap = [] {}, .backgroundColor = QColor(0xDC3545)});
    // In the dark row the themed label would be black, so white here can only come from the given
    // background.
    QCOMPARE(onRed.currentTextColor(), QColor(Qt::white));
    AppButton styled(QStringLiteral("Styled"),
                     {.onTap = [] {}, .textColor = QColor(Qt::red), .textStyle = AppTextStyles::style20700Sans()});
    QVERIFY(styled.currentTextColor() != QColor(Qt::red));  // a given style does not take the text colour
  }

  void appButtonWidth_data() {
    QTest::addColumn<int>("width");  // -1: not given
    QTest::addColumn<bool>("fills");
    QTest::newRow("default fills the room") << -1 << true;
    QTest::newRow("zero hugs its content") << 0 << false;
  }
  void appButtonWidth() {
    QFETCH(int, width);
    QFETCH(bool, fills);
    AppButton::Options o;
    o.onTap = [] {};
    // For -1 the option is left untouched, so the row tests the default of Options itself and not
    // a copy of it.
    if (width >= 0) o.width = width;
    auto* b = new AppButton(QStringLiteral("Create Account or Login"), o);
    Stage stage(b, 600);
    QCOMPARE(b->height(), 48);
    if (fills) {
      // The window is 600 wide, so 500 leaves ample room for the margins while still ruling out a
      // button that hugs its label.
      QVERIFY(b->width() > 500);
    } else {
      // The row has nearly 600 px to offer, so being exactly as wide as the hint shows that the
      // button refuses to stretch.
      QCOMPARE(b->width(), b->sizeHint().width());
      QVERIFY(b->width() < 300);
      AppButton withIcon(
          QStringLiteral("Create Account or Login"),
          {.onTap = [] {},
           .leadingIcon = new AppSvgWidget(QStringLiteral("assets/svg/plus.svg"), {.height = 20, .width = 20}),
           .width = 0});
      // The label is the same in both buttons, so the difference is the 20 px icon plus a 4 px
      // gap, 24 px in all.
      QCOMPARE(withIcon.sizeHint().width(), b->sizeHint().width() + 20 + 4);
    }
  }

  void aLongLabelShrinksOnOneLine() {
    auto* b =
        new AppButton(QStringLiteral("A label far too long for the little room this button gets"), {.onTap = [] {}});
    Stage stage(b, 600);
    QCOMPARE(b->labelScale(), 1.0);
    // A layout keeps its top-level window from going below the minimum size of its contents. The
    // shrink works only while the button's minimum width is smaller than its full label.
    stage.window.resize(160, 200);
    // The new size may reach the button through the event loop, so the check is retried. After
    // margins less than 160 px remain, and the label has to scale down to fit.
    QTRY_VERIFY(b->labelScale() < 0.7);
    // An unchanged height shows that the label shrinks and does not wrap onto a second line.
    QCOMPARE(b->height(), 48);
  }

  void commonButtonIsAFixedFlatBox() {
    int taps = 0;
    auto* b = new CommonButton(QStringLiteral("Cancel"), {.onTap = [&] { ++taps; }});
    Stage stage(b);
    // The window is 500 by 200, so the exact size shows that the layout cannot stretch this button
    // in either direction.
    QCOMPARE(b->size(), QSize(146, 44));
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(taps, 1);
    CommonButton inert(QStringLiteral("Nothing"));
    QVERIFY(inert.isEnabled());  // no disabled look without a callback
    // The click has to find no callback and return; getting past this line is the whole check.
    QTest::mouseClick(&inert, Qt::LeftButton);

    auto* full = new CommonButton(QStringLiteral("Login"), {.height = 40, .width = CommonButton::kFullWidth});
    Stage wide(full, 420);
    QCOMPARE(full->height(), 40);
    // The window is 420 wide, and 380 leaves 40 px for the margins of whatever style is in use.
    QVERIFY(full->width() > 380);
  }

  void svgIconColour_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("light: black") << false << QColor(Qt::black);
    QTest::newRow("dark: white") << true << QColor(Qt::white);
  }
  void svgIconColour() {
    QFETCH(bool, dark);
    QFETCH(QColor, expected);
    AppSvgWidget themed(QStringLiteral("assets/svg/backIcon.svg"));
    AppSvgWidget red(QStringLiteral("assets/svg/backIcon.svg"), {.color = QColor(Qt::red)});
    // Both options are given on purpose: `keepOwnColors` has to win over `color`, so no effective
    // colour is left, in either theme.
    AppSvgWidget own(QStringLiteral("assets/images/google.svg"), {.color = QColor(Qt::red), .keepOwnColors = true});
    QVERIFY(themed.isValid());
    QVERIFY(own.isValid());
    setDark(dark);  // views already built follow the change
    QCOMPARE(themed.effectiveColor(), std::optional<QColor>(expected));
    QCOMPARE(red.effectiveColor(), std::optional<QColor>(QColor(Qt::red)));
    QCOMPARE(own.effectiveColor(), std::nullopt);
    QCOMPARE(themed.tint(), themed.effectiveColor());
  }

  void everyIconTheKitNamesIsBundled_data() {
    QTest::addColumn<QString>("asset");
    // The path doubles as the row name, so a failure names the icon that is missing. A new icon in
    // the kit needs a line here to be covered.
    for (const char* a : {"assets/svg/backIcon.svg",
                          "assets/svg/warningIcon.svg",
                          "assets/svg/close.svg",
                          "assets/svg/chevronRight.svg",
                          "assets/svg/moreVertical.svg",
                          "assets/svg/toast_success.svg",
                          "assets/svg/toast_error.svg",
                          "assets/svg/toast_info.svg",
                          "assets/svg/share.svg",
                          "assets/svg/delete.svg",
                          "assets/svg/new_message_icon.svg",
                          "assets/svg/library_icon.svg",
                          "assets/svg/add_icon.svg",
                          "assets/images/arrow_up.svg",
                          "assets/images/stop.svg",
                          "assets/images/filter.svg",
                          "assets/svg/copy.svg",
                          "assets/svg/like.svg",
                          "assets/svg/dislike_filled.svg",
                          "assets/svg/speaker.svg",
                          "assets/svg/download.svg",
                          "assets/svg/flag.svg",
                          "assets/svg/menu.svg",
                          "assets/svg/send.svg"})
      QTest::newRow(a) << QString::fromLatin1(a);
  }
  void everyIconTheKitNamesIsBundled() {
    QFETCH(QString, asset);
    // Two separate steps are checked: the path has to lead to an SVG with a size of its own, and
    // that SVG has to render into a pixmap.
    QVERIFY(!widgets::svgNaturalSize(AppSvgWidget::resourcePath(asset)).isEmpty());
    QVERIFY(!AppSvgWidget::pixmap(asset, QSize(24, 24), Qt::black).isNull());
  }

  void appBarShowsBackOnlyAboveTheFirstPage() {
    int backs = 0, titleTaps = 0;
    // The route builders fill these in when a page is pushed, so an entry stays null until its
    // route has been built.
    CustomAppBar* bars[2] = {nullptr, nullptr};
    reactive::RouteTable::set({
        {QStringLiteral("/one"),
         [&](const reactive::RouteSettings&) -> QWidget* {
           bars[0] = new CustomAppBar({.title = QStringLiteral("One")});
           return bars[0];
         },
         {},
         {}},
        {QStringLiteral("/two"),
         [&](const reactive::RouteSettings&) -> QWidget* {
           bars[1] = new CustomAppBar({.title = QStringLiteral("Two"),
                                       .onBack = [&] { ++backs; },
                                       .onTitleTap = [&] { ++titleTaps; },
                                       .actions = {new QLabel(QStringLiteral("action"))}});
           return bars[1];
         },
         {},
         {}},
    });
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* nav = new reactive::Navigator(7, &window);
    layout->addWidget(nav);
    window.resize(700, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first page has nothing beneath it to return to, so its bar must leave out the back
    // button and begin with the title.
    nav->push(QStringLiteral("/one"));
    QTRY_VERIFY(bars[0]->isVisible());
    QCOMPARE(bars[0]->height(), 57);
    QVERIFY(!bars[0]->showsBack());
    QCOMPARE(bars[0]->titleLabel()->x(), 16);  // starts with the title

    nav->push(QStringLiteral("/two"));
    QTRY_VERIFY(bars[1]->isVisible());
    QVERIFY(bars[1]->showsBack());
    QTest::mouseClick(bars[1]->backButton(), Qt::LeftButton);
    QCOMPARE(backs, 1);  // the caller's callback, nothing more
    // Two pages are still stacked: a given `onBack` runs in place of the navigator's pop, so the
    // caller has to leave the page itself.
    QCOMPARE(nav->depth(), 2);
    QTest::mouseClick(bars[1]->titleLabel(), Qt::LeftButton);
    QCOMPARE(titleTaps, 1);
  }

  // 1200 and 1199 sit on either side of the breakpoint, which fixes that 1200 itself already
  // counts as desktop.
  void appBarTitleSizeFollowsTheBreakpoint_data() {
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("desktop") << 1200.0 << 16;
    QTest::newRow("tablet") << 1199.0 << 14;
    QTest::newRow("phone") << 500.0 << 14;
  }
  void appBarTitleSizeFollowsTheBreakpoint() {
    QFETCH(double, windowWidth);
    QFETCH(int, pixelSize);
    // Has to come before the bar is built, since the size is read straight after construction.
    // cleanup() removes the override.
    setAppWindowWidthOverride(windowWidth);
    CustomAppBar bar({.title = QStringLiteral("Settings")});
    QCOMPARE(bar.titleLabel()->font().pixelSize(), pixelSize);
  }

  void aLongTitleEndsInAnEllipsis() {
    const QString title = QStringLiteral("A very long space name that cannot fit in a narrow app bar at all");
    auto* bar = new CustomAppBar({.title = title});
    Stage stage(bar, 260);
    // title() keeps the full text while the label shows a shortened one, so callers can still read
    // the real title.
    QCOMPARE(bar->title(), title);
    QTRY_VERIFY(bar->titleLabel()->text().endsWith(QChar(0x2026)));
    // Ending in an ellipsis is not enough: the shortened text, measured in the label's own font,
    // must also fit its width.
    QVERIFY(bar->titleLabel()->fontMetrics().horizontalAdvance(bar->titleLabel()->text()) <=
            bar->titleLabel()->width());
    // Widening has to bring back the whole title. That works only if the text is cut anew from the
    // stored title and not from what the label shows.
    stage.window.resize(1100, 200);
    QTRY_COMPARE(bar->titleLabel()->text(), title);
  }

  void switchStoresTheValueBeforeReporting() {
    // Declared before the stage, so the window and the switch in it are destroyed first.
    reactive::Rx<bool> flag{false};
    QList<std::pair<bool, bool>> reports;  // (reported, observable at that moment)
    // The callback reads the observable while it runs. Storing first gives (true, true); reporting
    // first would give (true, false).
    auto* sw = new AppSwitch(flag, [&](bool v) { reports.append({v, flag.value()}); });
    Stage stage(sw);
    QTest::mouseClick(sw, Qt::LeftButton);
    QCOMPARE(flag.value(), true);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0], std::make_pair(true, true));
    flag.set(false);  // changed elsewhere: the switch follows
    QCOMPARE(sw->value(), false);
    QVERIFY(sw->sizeHint().width() < 40);  // drawn at 60 %
  }

  void gradientTextPaintsOnlyTheGlyphs() {
    // The end points are fractions of the text's box, from its left middle to its right middle.
    // Taken as pixels, the colour would be blue from x = 1 on, and the left quarter would hold no
    // red.
    QLinearGradient g(QPointF(0, 0.5), QPointF(1, 0.5));
    g.setColorAt(0, QColor(255, 0, 0));
    g.setColorAt(1, QColor(0, 0, 255));
    TextStyle style = AppTextStyles::style40600Sans();
    auto* t = new GradientText(QStringLiteral("IIIIIIIIII"), g, style);
    // The widget is in no layout and never shown, so it gets its size by hand; render() paints
    // hidden widgets as well.
    t->setFixedSize(t->sizeHint());
    QImage img(t->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which the alpha count below would pick up.
    img.fill(Qt::transparent);
    t->render(&img);
    int leftRed = 0, rightBlue = 0, opaque = 0, total = img.width() * img.height();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // Skips the half transparent edges that smoothing leaves around the glyphs, so solid
        // pixels alone are counted.
        if (c.alpha() < 250) continue;
        ++opaque;
        // The outer quarters alone are judged, since red and blue come close to each other in the
        // middle. In an image 200 px wide these are x below 50 and x above 150.
        if (x < img.width() / 4 && c.red() > c.blue()) ++leftRed;
        if (x > img.width() * 3 / 4 && c.blue() > c.red()) ++rightBlue;
      }
    QVERIFY(leftRed > 0);
    QVERIFY(rightBlue > 0);
    // A filled box would make `opaque` equal to `total`; thin letters cover far less than half.
    QVERIFY(opaque < total / 2);  // the space between glyphs stays clear
    // It was given neither a parent nor a Stage, so nothing else deletes it.
    delete t;
  }

  void iconChipAndDrawerRow() {
    int taps = 0;
    auto* chip = new CommonSvgIconButton(QStringLiteral("assets/svg/share.svg"), {.onTap = [&] { ++taps; }});
    Stage stage(chip);
    QCOMPARE(chip->height(), 24);
    QCOMPARE(chip->iconPixelSize().width(), 12);
    QTest::mouseClick(chip, Qt::LeftButton);
    QCOMPARE(taps, 1);
    // The chip is already on screen and has to recolour its icon. The theme stays dark for the
    // drawer row built below.
    setDark(true);
    QCOMPARE(chip->iconColor(), std::optional<QColor>(QColor(Qt::white)));

    int rowTaps = 0;
    auto* row = new DrawerIconButton(QStringLiteral("assets/svg/new_message_icon.svg"), QStringLiteral("New Chat"),
                                     [&] { ++rowTaps; });
    Stage rowStage(row, 320);
    // 5 px from the right edge is well past the short label, so this shows that the row takes taps
    // across its width and not just on the icon and text.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
    QCOMPARE(rowTaps, 1);
    // Looked up by object name, so renaming the label inside the row breaks this test.
    auto* label = row->findChild<QLabel*>(QStringLiteral("drawerLabel"));
    QCOMPARE(label->text(), QStringLiteral("New Chat"));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    setDark(false);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF191919));
  }

  void menuCardHoldsItsRowsAtTheStart() {
    auto* a = new QLabel(QStringLiteral("History"));
    auto* b = new QLabel(QStringLiteral("A much longer second row"));
    CommonMenuWidget card({a, b}, QColor(Qt::red));
    card.resize(card.sizeHint());
    card.show();
    // The rows differ in length, so centring them would give different x positions; equal ones
    // mean a shared left edge.
    QCOMPARE(a->x(), b->x());
    QVERIFY(a->y() < b->y());
  }

  void popupMenuFromOptions_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("three options") << 3;
    QTest::newRow("no options: an empty menu") << 0;
  }
  void popupMenuFromOptions() {
    QFETCH(int, count);
    const QList<PopupMenuOption> all = {
        {QStringLiteral("cashback"), QStringLiteral("Cashback"), QStringLiteral("assets/svg/cashbackIcon.svg")},
        {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("assets/svg/settingsIcon.svg")},
        {QStringLiteral("logout"), QStringLiteral("Logout"), QStringLiteral("assets/svg/logoutIcon.svg")}};
    QStringList chosen;
    // The callback receives the option's value, not its label. With a count of 0, mid() yields an
    // empty list, and the button must still open a menu.
    auto* button = CommonPopupMenuBuilder::buildPopupMenu([&](const QString& v) { chosen << v; }, all.mid(0, count));
    Stage stage(button);
    QCOMPARE(button->toolTip(), QString());
    QVERIFY(button->findChild<AppSvgWidget*>(QStringLiteral("moreIcon")));
    QTest::mouseClick(button, Qt::LeftButton);
    widgets::PopupMenuPanel* menu = button->menu();
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(menu->entries().size(), count);
    QCOMPARE(menu->look().background, QColor(Qt::white));
    // The entries have to keep the order of the options, since the click below picks by index.
    for (int i = 0; i < count; ++i) {
      QCOMPARE(menu->entries()[i].text, all[i].label);
      QCOMPARE(menu->row(i)->height(), 48);
    }
    if (count) {
      // Row 1 is the second option, so "settings" must arrive, and exactly once.
      QTest::mouseClick(menu->row(1), Qt::LeftButton);
      QCOMPARE(chosen, QStringList{QStringLiteral("settings")});
    } else {
      // There is no row to choose here, so the menu is closed by hand to reach the same end state.
      menu->close();
    }
    // menu() is null again once the menu has gone, which may take a turn of the event loop after
    // the choice.
    QTRY_VERIFY(!button->menu());
  }

  void aGivenViewReplacesTheMoreIcon() {
    auto* view = new QLabel(QStringLiteral("Account"));
    auto* button = CommonPopupMenuBuilder::buildPopupMenu([](const QString&) {}, {}, view);
    QCOMPARE(button->child(), view);
    QVERIFY(!button->findChild<AppSvgWidget*>(QStringLiteral("moreIcon")));
    // The button was never put into a window, so the test has to delete it.
    delete button;
  }

  void menuEntriesCarryTheirValueAndColour() {
    const QColor red = QColor::fromRgba(0xFFEB5252);
    auto share = AppPopupMenuItem::build(QStringLiteral("Share"), QStringLiteral("share"),
                                         {.svgAsset = QStringLiteral("assets/svg/share.svg")});
    // The value here is a number and above it a string: an entry carries a QVariant, and the
    // chosen one is handed back through the callback.
    auto del = AppPopupMenuItem::build(QStringLiteral("Delete"), 2,
                                       {.optionColor = red, .svgAsset = QStringLiteral("assets/svg/delete.svg")});
    auto plain = AppPopupMenuItem::build(QStringLiteral("Word"), QStringLiteral("docx"));
    QCOMPARE(share.height, 40);
    QCOMPARE(share.iconSize, QSize(18, 18));
    QCOMPARE(share.iconGap, 6);
    QCOMPARE(share.iconColor, std::nullopt);  // the menu's colour
    QCOMPARE(del.textColor, std::optional<QColor>(red));
    // One `optionColor` sets both the text and the icon. Without it, as in `share`, the icon
    // colour stays unset and is settled by the menu.
    QCOMPARE(del.iconColor, std::optional<QColor>(red));
    QCOMPARE(del.value.toInt(), 2);
    QVERIFY(plain.iconPath.isEmpty());

    QWidget anchor;
    anchor.resize(40, 30);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    // The entries were built in the light theme and the menu opens in the dark one, so its look
    // has to be taken when it opens.
    setDark(true);
    QVariant picked;
    auto* menu = AppPopupMenu::showBelow(&anchor, {share, del}, [&](const QVariant& v) { picked = v; });
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(menu->look().background, QColor(Qt::black));
    QCOMPARE(menu->look().text, QColor(Qt::white));
    // Nothing is highlighted when the menu opens, so the first Down lands on "Share". Had the
    // first row been marked already, Down would move on to "Delete" and the value would be 2.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(picked.toString(), QStringLiteral("share"));
  }

  void dividerIsOneThemedLineThatFollowsTheTheme_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("the divider colour") << false;
    QTest::newRow("another entry of the theme") << true;
  }
  void dividerIsOneThemedLineThatFollowsTheTheme() {
    QFETCH(bool, named);
    // A pointer to a member names an entry of the theme and not a fixed colour, so the same
    // pointer can be read from either theme, as the checks below do with `.*`.
    const AppDivider::Colour colour = named ? &AppTheme::shareDivider : &AppTheme::divider;
    auto* line = named ? new AppDivider(nullptr, colour) : new AppDivider;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->addWidget(line);
    Stage stage(holder, 300, 80);
    QCOMPARE(line->height(), 1);
    QCOMPARE(line->width(), holder->width() - column->contentsMargins().left() - column->contentsMargins().right());
    QCOMPARE(pixel(line, {150, 0}).rgb(), (appTheme().*colour).rgb());
    setDark(true);
    // Guards the next check: if both themes held the same colour here, a divider that never
    // repainted would pass too.
    QVERIFY((appTheme().*colour).rgb() != (AppThemes::of(false).*colour).rgb());
    QCOMPARE(pixel(line, {150, 0}).rgb(), (appTheme().*colour).rgb());
  }

  void tileGridIsAsHighAsItsRows_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Tile width (width - gaps) / columns, tile height that over the ratio, 16 px between rows.
    QTest::newRow("four counters in two columns") << 2 << 2.0 << 4 << 616 << 2 * 150 + 16;
    // (1048 - 3 * 16) / 4 = 250 px wide, and 250 / 1.5 = 166.67, cut down to 166.
    QTest::newRow("four counters in four columns") << 4 << 1.5 << 4 << 1048 << 166;
    // (602 - 2 * 16) / 3 = 190 wide and 190 / 2.5 = 76 high. Five tiles in three columns need two
    // rows, so 2 * 76 + 16 = 168.
    QTest::newRow("a last row half full") << 3 << 2.5 << 5 << 602 << 2 * 76 + 16;
    // With one column there is no gap across: 400 / 2 = 200 high, three rows and two gaps, 632 in
    // all.
    QTest::newRow("one column") << 1 << 2.0 << 3 << 400 << 3 * 200 + 2 * 16;
    QTest::newRow("no tiles") << 2 << 2.0 << 0 << 600 << 0;
  }
  void tileGridIsAsHighAsItsRows() {
    QFETCH(int, columns);
    QFETCH(double, ratio);
    QFETCH(int, tiles);
    QFETCH(int, width);
    QFETCH(int, height);
    TileGrid grid(columns, ratio);
    for (int i = 0; i < tiles; ++i) grid.add(new QWidget);
    QCOMPARE(grid.heightForWidth(width), height);
    // With no tiles the height is 0; at least 1 px is kept so that the window can be exposed.
    grid.resize(width, std::max(height, 1));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // An empty grid has no last tile to look at.
    if (tiles == 0) return;
    const int w = (width - (columns - 1) * TileGrid::kGap) / columns;
    const QRect last = grid.tiles().last()->geometry();
    QCOMPARE(last.size(), QSize(w, int(w / ratio)));
    // QRect's bottom() is the last pixel inside, so height - 1 means that the last tile ends flush
    // with the grid. In the five tile row it covers y 92 to 167.
    QCOMPARE(last.bottom(), height - 1);
    // The fifth of five tiles in three columns is in column 4 % 3 = 1, at x = 190 + 16 = 206.
    QCOMPARE(last.x(), ((tiles - 1) % columns) * (w + TileGrid::kGap));
  }

  void tileGridInAColumnGetsTheRoomOfItsRows() {
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* grid = new TileGrid(2, 2.0);
    for (int i = 0; i < 4; ++i) grid->add(new QWidget);
    column->addWidget(grid);
    // The stretch takes the 284 px left of 600, so the grid gets its height for this width and is
    // not pulled taller.
    column->addStretch(1);
    holder.resize(616, 600);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QCOMPARE(grid->width(), 616);
    QCOMPARE(grid->height(), 2 * 150 + 16);
    // A tile added to a grid on screen takes its cell at once.
    auto* late = new QWidget;
    grid->add(late);
    // The fifth tile opens a third row: two rows of 150 + 16 put it at y = 332. No event loop runs
    // in between, so add() itself has to place it.
    QCOMPARE(late->geometry(), QRect(0, 2 * (150 + 16), 300, 150));
  }

  // Ten thousand rows of two heights in a 300 px scroll area: the column is as high as all of them
  // from the start, only the rows near the view are built, at their places, and scrolling builds
  // the rows it brings into view and lets go of those it leaves behind. A row whose text wraps
  // takes the height it needs.
  void lazyRowsBuildOnlyTheRowsInView() {
    QScrollArea scroll;
    // Lets the page follow the viewport's width and grow to the height its column asks for; the
    // scroll range depends on that.
    scroll.setWidgetResizable(true);
    scroll.resize(400, 300);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* rows = new LazyRows;
    column->addWidget(rows);
    column->addStretch(1);
    scroll.setWidget(page);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll));
    const int count = 10000, wrapped = 5003;
    int built = 0;
    // After the count come the builder, a function that gives the same number to rows of equal
    // height (0 for 20 px, 1 for 50 px, 2 for the wrapped row), and the 1 px gap between rows.
    rows->setRows(
        count,
        [&built, wrapped](int i, QWidget* parent) -> QWidget* {
          ++built;
          auto* l =
              new QLabel(i == wrapped ? QString("a long text that wraps ").repeated(30) : QString::number(i), parent);
          l->setObjectName(QString("row%1").arg(i));
          l->setWordWrap(i == wrapped);
          // The wrapped row gets no fixed height, so the room it takes has to come from its text
          // at the column's width.
          if (i != wrapped) l->setFixedHeight(i % 2 ? 50 : 20);
          return l;
        },
        [wrapped](int i) { return i == wrapped ? 2 : i % 2; }, 1);
    QTest::qWait(10);
    QCOMPARE(rows->rowHeight(0), 20);
    QCOMPARE(rows->rowHeight(1), 50);
    QCOMPARE(rows->rowTop(2), 20 + 1 + 50 + 1);
    QVERIFY(rows->rowHeight(wrapped) > 50);
    // Of the 5000 odd rows one is the wrapped one, so 4999 are 50 high. 10000 rows have 9999 gaps
    // of 1 px.
    const int total = 5000 * 20 + 4999 * 50 + rows->rowHeight(wrapped) + (count - 1);
    // The column takes its new height from the scroll area's layout pass, posted (late on a busy machine).
    QTRY_COMPARE(rows->height(), total);
    // Two rows with their gaps take 72 px, so 300 px show about nine. 40 leaves room for some
    // beyond the view, yet fails if rows are built in bulk.
    QVERIFY2(built < 40, qPrintable(QString::number(built)));
    QVERIFY(rows->row(0) && rows->row(0)->isVisible());
    // row() gives null for a row that is not built, so callers have to check it.
    QVERIFY(!rows->row(500));
    // Row 3 starts at 20 + 1 + 50 + 1 + 20 + 1 = 93 and is as wide as the column.
    QCOMPARE(rows->row(3)->geometry(), QRect(0, rows->rowTop(3), rows->width(), 50));

    // The column sits at the top of a page without margins, so a row's top can serve directly as
    // the scroll position.
    scroll.verticalScrollBar()->setValue(rows->rowTop(wrapped));
    QTest::qWait(10);  // the rows let go of are deleted later
    QWidget* row = nullptr;
    // The row is fetched again on each try, so no pointer from an earlier try is used.
    QTRY_VERIFY((row = rows->row(wrapped)) && row->isVisible());
    QCOMPARE(row->mapTo(&scroll, QPoint(0, 0)).y(), scroll.viewport()->y());
    QCOMPARE(static_cast<QLabel*>(row)->text().left(6), QString("a long"));
    QVERIFY(!rows->row(0));
    // The rows let go of are gone, and the others are the column's children in the rows' order.
    QCOMPARE(rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), rows->builtRows());
    QVERIFY2(rows->builtRows().size() < 40, qPrintable(QString::number(rows->builtRows().size())));
    QCOMPARE(rows->rowAt(rows->rowTop(wrapped) + 3), wrapped);

    // New rows put the column back to its start.
    rows->setRows(3, [](int i, QWidget* parent) -> QWidget* { return new QLabel(QString::number(i), parent); });
    // The column was scrolled far down when its rows were replaced. The wait lets the old ones be
    // deleted, so that the search through the whole page finds the three new labels alone.
    QTest::qWait(10);
    QCOMPARE(rows->builtRows().size(), 3);
    QCOMPARE(page->findChildren<QLabel*>().size(), 3);
  }

  void tapAreaAnswersALeftClickReleasedInside() {
    int taps = 0;
    auto* area = new TapArea([&taps] { ++taps; });
    // Makes sure that the point (50, 20) used below lies inside the area.
    area->setMinimumSize(100, 40);
    Stage stage(area, 300, 80);
    QTest::mouseClick(area, Qt::LeftButton, {}, {50, 20});
    QCOMPARE(taps, 1);
    QTest::mouseClick(area, Qt::RightButton, {}, {50, 20});
    QCOMPARE(taps, 1);
    QTest::mousePress(area, Qt::LeftButton, {}, {50, 20});
    // The release goes to the same widget with a point 20 px past its right edge, as when the
    // button is let go after dragging away.
    QTest::mouseRelease(area, Qt::LeftButton, {}, {area->width() + 20, 20});  // dragged off
    QCOMPARE(taps, 1);
    // Clears the callback. Later clicks have to notice that it is empty, as calling an empty
    // function would throw.
    area->setOnTap(nullptr);
    QTest::mouseClick(area, Qt::LeftButton, {}, {50, 20});  // nothing to run
    QCOMPARE(taps, 1);
  }

  void scrollPageShowsTheLoaderOnlyWhileItLoads() {
    ScrollPage page(QStringLiteral("A Page"), QStringLiteral("pageBody"));
    auto* text = new QLabel(QStringLiteral("content"));
    page.column()->addWidget(text);
    auto* footer = new QLabel(QStringLiteral("footer"));
    // The footer is handed to the page and not to column(), which keeps it in place while the
    // content scrolls.
    page.addFooter(footer);
    page.resize(500, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.findChild<CustomAppBar*>()->title(), QStringLiteral("A Page"));
    QVERIFY(page.isShowingContent());  // a page that never loads
    // No loader exists until showLoading(true) is first called.
    QVERIFY(!page.findChild<LoaderWidget*>());
    page.showLoading(true);
    QVERIFY(!page.isShowingContent());
    QVERIFY(page.findChild<LoaderWidget*>()->isVisible());
    // The footer disappears along with the content, although it lies outside the scrolling part.
    QVERIFY(!text->isVisible() && !footer->isVisible());
    page.showLoading(false);
    QVERIFY(page.isShowingContent());
    QVERIFY(text->isVisible() && footer->isVisible());
    QCOMPARE(page.body()->objectName(), QStringLiteral("pageBody"));
    QVERIFY(page.body()->isAncestorOf(text));
    // The footer stays under the scroll area, not in what scrolls.
    QVERIFY(!page.body()->isAncestorOf(footer));
    auto* scroll = page.findChild<QScrollArea*>();
    // Both edges are mapped to the page, as the two widgets may have different parents. The bottom
    // of the scroll area may touch the footer but not overlap it.
    QVERIFY(scroll->mapTo(&page, QPoint(0, scroll->height())).y() <= footer->mapTo(&page, QPoint(0, 0)).y());
  }

  // A menu under a button at the end of a row stays inside the window; under one at the start it
  // begins at the button's left edge; under one at the window's bottom it opens above the button.
  void aMenuBelowItsButtonStaysInsideTheWindow_data() {
    QTest::addColumn<int>("buttonX");
    QTest::addColumn<int>("buttonY");
    QTest::newRow("button at the right edge") << 360 << 10;
    QTest::newRow("button at the left edge") << 0 << 10;
    QTest::newRow("button at the bottom") << 0 << 250;
  }
  void aMenuBelowItsButtonStaysInsideTheWindow() {
    QFETCH(int, buttonX);
    QFETCH(int, buttonY);
    QWidget window;
    // The cases follow from this size: at x = 360 the 40 px button touches the right edge of 400,
    // and at y = 250 just 10 px remain beneath it.
    window.setGeometry(100, 100, 400, 300);
    auto* button = new QWidget(&window);
    button->setGeometry(buttonX, buttonY, 40, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto entry = AppPopupMenuItem::build(QStringLiteral("Upload File"), QStringLiteral("upload"));
    auto* menu = AppPopupMenu::showBelow(button, {entry, entry}, [](const QVariant&) {});
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const int m = menu->margin();
    // The menu's window is larger than the visible card by the margin on each side. Without
    // trimming it, the positions below would be off by `m`.
    const QRect card = menu->geometry().adjusted(m, m, -m, -m);
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    QVERIFY2(card.right() <= inside.right(), qPrintable(QString("%1 > %2").arg(card.right()).arg(inside.right())));
    QVERIFY2(card.bottom() <= inside.bottom(), qPrintable(QString("%1 > %2").arg(card.bottom()).arg(inside.bottom())));
    // Works out which side to expect. A button at y 10 ends at 50 and leaves room for two rows;
    // one at y 250 ends at 290, so the card has to end right above the button.
    if (buttonY + 40 + card.height() <= 300)
      QCOMPARE(card.top(), button->mapToGlobal(QPoint(0, button->height())).y());
    else
      QCOMPARE(card.bottom() + 1, button->mapToGlobal(QPoint(0, 0)).y());
    // Left edges can be compared in these rows alone; at x = 360 the card has to move left to stay
    // inside the window.
    if (buttonX == 0) QCOMPARE(card.left(), button->mapToGlobal(QPoint(0, 0)).x());
    menu->close();
  }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstComponents)
#include "tst_components.moc"
