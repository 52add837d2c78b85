/*
 * Shows the user's coin counters, transactions and referrals under an app bar, in one scrolling
 * page. The controller holds the data; when its data or its failure flag changes, rebuild() makes
 * a whole new body from it and swaps that into the scroll area, keeping the chosen tab. The tab
 * header is a free child of the body that pinHeader() moves as the page scrolls, over a slot that
 * keeps its place in the layout. Verifying a friend runs as a coroutine from verifyEmail() through
 * askForCode() to the code dialog, whose check calls checkCode().
 */
#include "app/modules/coin/coins_history/coins_history_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "app/data/config/env_config.h"
#include "app/modules/coin/coins_history/coins_dialogs.h"
#include "app/modules/coin/coins_history/sliver_tab_bar_delegate.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/widgets/coin_widgets.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/lazy_rows.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/tap_area.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/components/tile_grid.h"
#include "app/utils/app_utils.h"
#include "app/utils/int_ext.h"
#include "app/utils/link_policy.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

using namespace coin_widgets;

namespace {

// The key under which applyTheme() stores the drawn icon in the document; the img tag's src has to
// be the same text.
const QString kInfoImage = QStringLiteral("coins-info-icon");
// Not a real address: the link's href, which the anchorClicked handler compares with to tell the
// icon's click.
const QString kInfoLink = QStringLiteral("earn-coins");

// Running text with an inline information icon that is a link; as high as its text.
class InlineText : public QTextBrowser {
 public:
  InlineText(std::function<void()> onIcon, QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("introText"));
    setFrameShape(QFrame::NoFrame);
    // Not a field: none of the application's field outline.
    setStyleSheet(QStringLiteral("QTextBrowser { border: none; background: transparent; }"));
    setReadOnly(true);
    // With links not opened by the browser, a click just emits anchorClicked. Otherwise
    // QTextBrowser would try to load "earn-coins" as a page and lose the text.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFont(AppTextStyles::style14400Sans().font());
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, [onIcon = std::move(onIcon)](const QUrl& url) {
      if (url.toString() == kInfoLink && onIcon) onIcon();
    });
    // The name is escaped because it is put into HTML, where a "&" or "<" would be read as markup.
    // The result is kept in html_ so that a theme change can set it again.
    html_ = QStringLiteral("You can earn ") + EnvConfig::appName().toHtmlEscaped() +
            QStringLiteral(
                " coins by going to All Deals tab and exploring products and taking advantage of "
                "promotions and deals. These coins can be turned to cash through PayPal. For other ways "
                "to earn coins, please refer to the information <a href=\"") +
            kInfoLink + QStringLiteral("\"><img src=\"") + kInfoImage +
            QStringLiteral("\" width=\"16\" height=\"16\" style=\"vertical-align: middle\"></a> icon.");
    // Goes before setHtml(), since a document's default style sheet affects only HTML that is set
    // after it. The theme handler below keeps the same order.
    applyTheme();
    setHtml(html_);
    followTheme(this, [this] {
      applyTheme();
      setHtml(html_);
    });
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QTextBrowser::resizeEvent(e);
    fit();
  }
  void showEvent(QShowEvent* e) override {
    QTextBrowser::showEvent(e);
    fit();
  }

 private:
  // Wraps the text to the viewport's width and takes the height that results. The cast drops the
  // fraction and the 2 px make up for it: a document 60.4 high gives 62. Setting the height causes
  // another resizeEvent, which calls this again; that call finds the same height and the chain
  // ends.
  void fit() {
    document()->setTextWidth(viewport()->width());
    const int h = int(document()->size().height()) + 2;
    if (height() != h) setFixedHeight(h);
  }
  // The icon is a pixmap drawn in the text colour, so a new theme needs a new one under the same
  // key. It is drawn for the screen's pixel ratio, to stay sharp on dense screens.
  void applyTheme() {
    const AppTheme& t = appTheme();
    QPalette p = palette();
    p.setColor(QPalette::Text, t.textColor);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    document()->addResource(QTextDocument::ImageResource, QUrl(kInfoImage),
                            AppSvgWidget::pixmap(QStringLiteral("assets/svg/toast_info.svg"), QSize(16, 16),
                                                 t.textColor, devicePixelRatioF()));
    document()->setDefaultStyleSheet(QStringLiteral("a { text-decoration: none; }"));
  }
  QString html_;
};

// A counter's tile: the coin on the left, the texts on the right. When a tile of the grid is
// narrower than its coin and texts need (two to a row on a phone), every tile leaves its coin out,
// so that no text is cut and the tiles still look alike.
class CounterTile : public QWidget {
 public:
  using QWidget::QWidget;
  // Both pointers are set by counterTile() once the row is complete. Until then needed() gives 0,
  // so a half-built tile counts as wide enough.
  QWidget* icon = nullptr;
  QLayout* texts = nullptr;

  // The width at which coin and texts fit side by side. With a 36 px coin and texts 100 px wide,
  // the margins and spacing of counterTile() give 14 + 36 + 8 + 100 + 14 = 172. The coin is
  // counted even while hidden; if it were not, hiding it would make the tile seem to fit and the
  // coin would come back.
  int needed() const {
    if (!icon || !texts || !layout()) return 0;
    const QMargins m = layout()->contentsMargins();
    return m.left() + icon->width() + layout()->spacing() + texts->sizeHint().width() + m.right();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const QList<CounterTile*> tiles =
        parentWidget() ? parentWidget()->findChildren<CounterTile*>(Qt::FindDirectChildrenOnly) : QList<CounterTile*>{};
    bool fits = true;
    for (const CounterTile* t : tiles) fits = fits && t->width() >= t->needed();
    for (CounterTile* t : tiles)
      if (t->icon) t->icon->setVisible(fits);
  }
};

QWidget* counterTile(const QString& name, qint64 count, QWidget* parent) {
  auto* tile = new CounterTile(parent);
  tile->setObjectName(QStringLiteral("coinTile"));
  tile->setAccessibleName(name);
  tile->setAttribute(Qt::WA_StyledBackground);
  // The selector names the tile, so the border is not drawn around the labels inside it as well.
  // The colour is written into the sheet as text, which is why a theme change has to build the
  // sheet again.
  auto apply = [tile] {
    tile->setStyleSheet(QStringLiteral("#coinTile { border: 1px solid %1; border-radius: 12px; }")
                            .arg(AppTheme::css(appTheme().cardBorder)));
  };
  apply();
  followTheme(tile, apply);
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(8);
  auto* icon = new AppSvgWidget(EnvConfig::coinAsset(),
                                AppSvgWidget::Options{.height = 36, .width = 36, .keepOwnColors = true}, tile);
  row->addWidget(icon, 0, Qt::AlignLeft | Qt::AlignVCenter);
  // Takes up the spare width, so the coin stays at the left edge and the texts at the right, also
  // while the coin is hidden.
  row->addStretch(1);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* value = label(NumExt::inIndianFormat(count), AppTextStyles::style20600Sans(), tile);
  value->setObjectName(QStringLiteral("tileCount"));
  auto* dollars = label(NumExt::toSmartDollarString(count), AppTextStyles::style14400Sans(), tile, &AppTheme::icons);
  dollars->setObjectName(QStringLiteral("tileDollars"));
  auto* caption = label(name, AppTextStyles::style14500Sans(), tile);
  caption->setObjectName(QStringLiteral("tileLabel"));
  for (QLabel* l : {value, dollars, caption}) {
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    texts->addWidget(l, 0, Qt::AlignRight);
  }
  row->addLayout(texts);
  tile->icon = icon;
  tile->texts = texts;
  return tile;
}

// An optional without a value equals no string, so a missing status reads "Redeemed", as does any
// value other than "1". Both outcomes share the same style and colour.
QLabel* transactionStatus(const std::optional<QString>& status, QWidget* parent) {
  const bool approved = status == QStringLiteral("1");
  auto* l = label(approved ? QStringLiteral("Approved") : QStringLiteral("Redeemed"),
                  AppTextStyles::style12700SansGreen(), parent, &AppTheme::positiveText);
  l->setObjectName(QStringLiteral("statusLabel"));
  return l;
}

// Here anything but "1", a missing status included, reads "Pending" in the warning colour.
QLabel* referralStatus(const std::optional<QString>& status, QWidget* parent) {
  const bool approved = status == QStringLiteral("1");
  auto* l =
      approved
          ? label(QStringLiteral("Approved"), AppTextStyles::style12700SansGreen(), parent, &AppTheme::positiveText)
          : label(QStringLiteral("Pending"), AppTextStyles::style12700SansOrange(), parent, &AppTheme::warningText);
  l->setObjectName(QStringLiteral("statusLabel"));
  return l;
}

// The store's name: in the link colour and opening its address on a tap when it has one.
QWidget* storeName(const CoinsHistory& row, const TextStyle& style, QWidget* parent) {
  const bool linked = !row.url.isEmpty();
  auto* l = label(row.store, style, parent, linked ? &AppTheme::link : &AppTheme::textColor);
  l->setObjectName(QStringLiteral("storeName"));
  // The label does not open anything itself: the address is only kept as a property. The tap is
  // handled by the TapArea that transactionsTab() puts around the label.
  l->setProperty("url", row.url);
  if (linked) l->setCursor(Qt::PointingHandCursor);
  return l;
}

// The page's layout by the window width: the narrow one for phones, the wide one for every other
// kind (a watch below 300 px included), with 2 tile columns on a phone, 3 on a tablet, else 4.
struct PageForm {
  bool narrow;
  int columns;
};
PageForm pageForm(double width) {
  // Tested before the form factor is asked for, so a 250 px window gets {false, 4} whatever class
  // formFactorForWidth() would put it in.
  if (width < 300) return {false, 4};
  switch (formFactorForWidth(width)) {
    case FormFactor::phone:
      return {true, 2};
    case FormFactor::tablet:
      return {false, 3};
    // Leaves the switch for the return below it, which gives the desktop's 4 columns.
    case FormFactor::desktop:
      break;
  }
  return {false, 4};
}

// Goes back in the navigator the page sits in.
void goBackFrom(QWidget* w) {
  // The nearest Navigator among the ancestors is taken, so with nested ones the inner one goes
  // back. Without any, nothing happens.
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (auto* nav = qobject_cast<reactive::Navigator*>(p)) {
      nav->back();
      return;
    }
  }
}

}  // namespace

// A null controller means the one registered in Deps is used. The scroll area has to exist before
// the first rebuild(), which reads its scroll bar and puts the body into it.
CoinsHistoryView::CoinsHistoryView(CoinsHistoryController* controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : reactive::Deps::find<CoinsHistoryController>()),
      root_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("coinsHistoryView"));
  setAutoFillBackground(true);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);

  auto* info = infoButton();
  connect(info, &QAbstractButton::clicked, this, [this] { EarnCoinsDialog::open(this); });
  // The button's callback holds this guarded pointer, which turns null when the controller is
  // destroyed, so a late click ends at the test instead of using a dead object.
  QPointer<CoinsHistoryController> c(controller_);
  redeem_ = filledButton(
      QStringLiteral("Redeem Now"),
      [c] {
        // A click while a redemption is still running is dropped, so one request is not followed
        // by a second.
        if (!c || c->isRedeeming()) return;
        reactive::spawn(c->redeemNow(), "CoinsHistoryController.redeemNow");
      },
      130, 38);
  redeem_->setObjectName(QStringLiteral("redeemButton"));
  CustomAppBar::Options bar;
  bar.title = QStringLiteral("Coins History");
  bar.onBack = [this] { goBackFrom(this); };
  bar.actions = {info, redeem_};
  root_->addWidget(new CustomAppBar(bar, this));
  followBottomOverlap(this, [this](int overlap) {
    // Remembered as well as applied: there is no body before the first rebuild(), and later bodies
    // are given the margin from overlap_ when they are made.
    overlap_ = overlap;
    if (!body_) return;
    QMargins m = body_->layout()->contentsMargins();
    m.setBottom(kBottomMargin + overlap);
    body_->layout()->setContentsMargins(m);
  });

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("coinsScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  // The header lies inside the scrolled body and would move away with it, so each change of the
  // scroll position places it anew.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { pinHeader(); });
  root_->addWidget(scroll_, 1);

  controller_->coinData.listen(this, [this](const CoinDataModel&) { rebuild(); });
  controller_->loadFailed.listen(this, [this](const bool&) { rebuild(); });
  // Only the button's text is changed. A rebuild would replace the invite field too, and the user
  // would lose the cursor while typing. The button is null while the failure page is shown.
  controller_->sendLabel.listen(this, [this](const QString& text) {
    if (send_) send_->setText(text);
  });
  rebuild();
  applyTheme();
  followTheme(this, [this] {
    applyTheme();
    rebuild();
  });
}

// Null while the failure page is shown, which has no tabs.
QTabBar* CoinsHistoryView::tabBar() const { return header_ ? header_->tabBar() : nullptr; }

// Rebuilds only when the width crosses into another form; dragging the window within one form
// keeps the widgets. Tablet and desktop are both wide, so the column count has to be compared too:
// going from 3 to 4 columns leaves narrow_ as it was. The application window's width decides, not
// that of this widget, as in rebuild().
void CoinsHistoryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const PageForm form = pageForm(appWindowWidth());
  if (form.narrow != narrow_ || form.columns != columns_) rebuild();
}

// A filter sees the event before the body does, so the slot still has its old position at this
// moment. The pinning is therefore put off until control is back in the event loop. The event
// itself is passed on and the body handles it as usual.
bool CoinsHistoryView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
    QTimer::singleShot(0, this, [this] { pinHeader(); });
  return QWidget::eventFilter(watched, event);
}

void CoinsHistoryView::applyTheme() {
  // The Window colour becomes the page's background because the constructor turns on
  // autoFillBackground.
  QPalette p = palette();
  p.setColor(QPalette::Window, appTheme().pageBackground);
  setPalette(p);
}

// Makes a complete new body and only then swaps it for the old one. The form is stored first,
// since the functions that build the parts read narrow_ and columns_. Whatever has to outlive the
// old widgets is kept elsewhere: the tab in currentTab_, the typed address in
// inviteEmailController, the texts and data in the controller.
void CoinsHistoryView::rebuild() {
  const PageForm form = pageForm(appWindowWidth());
  narrow_ = form.narrow;
  columns_ = form.columns;
  // Read before the swap, as the scroll bar's range then follows the new body.
  const int scrolled = scroll_->verticalScrollBar()->value();

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("coinsBody"));
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  const int side = narrow_ ? 16 : 32;
  column->setContentsMargins(side, 20, side, kBottomMargin + overlap_);
  column->setSpacing(14);
  column->addWidget(introduction(body));
  if (controller_->loadFailed()) {
    // Nothing could be loaded: said as such, not drawn as a user without coins.
    QPointer<CoinsHistoryController> c(controller_);
    auto* failed = new LoadFailedView(
        [c] {
          if (!c) return;
          // Both requests are started one after the other, without the second waiting for the
          // first one's answer.
          reactive::spawn(c->fetchCoinData(), "CoinsHistoryController.fetchCoinData");
          reactive::spawn(c->getCoins(), "CoinsHistoryController.getCoins");
        },
        body);
    column->addWidget(failed);
    column->addStretch(1);
    // These pointed into the old body, which is about to be deleted. pinHeader(), showTab(),
    // tabBar() and the sendLabel listener test them for null, so none of them touches a dead
    // widget while the failure page is shown.
    header_ = nullptr;
    headerSlot_ = nullptr;
    tabs_ = nullptr;
    send_ = nullptr;
    if (body_) body_->removeEventFilter(this);
    // takeWidget() gives the old body back to us, so it has to be deleted here; setWidget() alone
    // would delete it at once. Deferring it matters when the rebuild is set off from a widget
    // inside that body, such as the retry button. It is hidden because it stays alive until the
    // event loop runs.
    if (QWidget* old = scroll_->takeWidget()) {
      old->hide();
      old->deleteLater();
    }
    scroll_->setWidget(body);
    body_ = body;
    return;
  }
  column->addWidget(counterGrid(body));
  column->addSpacing(8);

  auto* tabBar = new QTabBar;
  tabBar->setObjectName(QStringLiteral("coinsTabs"));
  tabBar->addTab(QStringLiteral("Transactions"));
  tabBar->addTab(QStringLiteral("Referral"));
  // A child of the body but not part of its column, so that pinHeader() can move it freely. The
  // empty slot of the same height takes its place in the layout, and the tab pages start below it.
  header_ = new SliverTabBarDelegate(tabBar, body);
  headerSlot_ = new QWidget(body);
  headerSlot_->setObjectName(QStringLiteral("tabHeaderSlot"));
  headerSlot_->setFixedHeight(header_->extent());
  column->addWidget(headerSlot_);

  tabs_ = new QStackedWidget(body);
  tabs_->setObjectName(QStringLiteral("coinsTabPages"));
  // The pages stand in the order of the tabs, since showTab() uses the tab's index as the page's
  // index: 0 for the transactions, 1 for the referrals.
  tabs_->addWidget(transactionsTab());
  tabs_->addWidget(referralTab());
  column->addWidget(tabs_);
  column->addStretch(1);
  // The tab is restored before the signal is connected. showTab() is called directly because
  // setCurrentIndex() emits nothing when the index is already current, as with tab 0 on a new bar,
  // and the size policies would then not be set.
  tabBar->setCurrentIndex(currentTab_);
  showTab(currentTab_);
  connect(tabBar, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });

  // The filter moves along with the body: taken off the old one here and put on the new one below.
  if (body_) body_->removeEventFilter(this);
  QWidget* old = scroll_->takeWidget();
  if (old) {
    old->hide();
    old->deleteLater();
  }
  scroll_->setWidget(body);
  body_ = body;
  body->installEventFilter(this);
  // The slot and the pages were created after the header and would otherwise be painted over it.
  header_->raise();
  // The same place on the page after the rebuild.
  QTimer::singleShot(0, this, [this, scrolled] {
    // Done from the event loop, when the new body has its layout and the scroll bar its range; a
    // scroll bar cuts a value down to its range, so setting 800 while the range ends at 0 would
    // leave the page at the top. Pinning follows explicitly, as an unchanged value emits no
    // signal.
    scroll_->verticalScrollBar()->setValue(scrolled);
    pinHeader();
  });
  // Places the header at once, so that it is not left at its default geometry until the timer
  // fires.
  pinHeader();
}

// The index is stored before the test for pages, so that the next rebuild() can start from it.
void CoinsHistoryView::showTab(int index) {
  currentTab_ = index;
  if (!tabs_) return;
  // The pages that are not shown take no room, so the page is as long as the tab shown.
  for (int i = 0; i < tabs_->count(); ++i)
    tabs_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  tabs_->setCurrentIndex(index);
  tabs_->adjustSize();
  // During the first build body_ is still null, as rebuild() calls this before it stores the new
  // body.
  if (body_) body_->updateGeometry();
}

// Works in the body's coordinates, where the scroll value is the upper edge of what is visible.
// With the slot at y = 300, a scroll value of 120 gives 300 and the header moves with the page; a
// value of 450 gives 450 and the header stays at the top edge of the view.
void CoinsHistoryView::pinHeader() {
  if (!header_ || !headerSlot_ || !body_) return;
  const int top = qMax(headerSlot_->y(), scroll_->verticalScrollBar()->value());
  header_->setGeometry(0, top, body_->width(), headerSlot_->height());
  // The header reaches over the page's side margins so that nothing shows beside it once pinned.
  header_->setContentsMargins(headerSlot_->x(), 0, 0, 0);
  header_->raise();
}

// Built before the failure test in rebuild(), so the heading and the text stand above the failure
// message too.
QWidget* CoinsHistoryView::introduction(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* welcome = label(QStringLiteral("Welcome to your Coins Dashboard"),
                        narrow_ ? AppTextStyles::style20600Sans() : AppTextStyles::style24700Sans(), box);
  welcome->setObjectName(QStringLiteral("welcomeHeading"));
  welcome->setWordWrap(true);
  column->addWidget(welcome);
  // The icon in the text opens the same dialog as the information button in the app bar.
  column->addWidget(new InlineText([this] { EarnCoinsDialog::open(this); }, box));
  auto* heading = label(QStringLiteral("Transactions & Coin History"), AppTextStyles::style18600Sans(), box);
  heading->setObjectName(QStringLiteral("historyHeading"));
  column->addWidget(heading);
  return box;
}

// A counter the data does not have is shown as 0. A failed load does not come this far, as
// rebuild() returns before it.
QWidget* CoinsHistoryView::counterGrid(QWidget* parent) {
  const CoinDataModel& d = controller_->coinData();
  auto* grid = new TileGrid(columns_, narrow_ ? 1.5 : 2.0, parent);
  grid->setObjectName(QStringLiteral("counterGrid"));
  grid->add(counterTile(QStringLiteral("Balance"), d.availableCoins.value_or(0), grid));
  grid->add(counterTile(QStringLiteral("Redeemable"), d.redeemable.value_or(0), grid));
  grid->add(counterTile(QStringLiteral("Approved"), d.approved.value_or(0), grid));
  grid->add(counterTile(QStringLiteral("Redeemed"), d.redeemed.value_or(0), grid));
  return grid;
}

// The row builders run later, when rows come into view, so they hold their own copy of the list
// and not a reference into the controller, whose data may have changed by then. QList shares its
// contents, so the copy costs little.
QWidget* CoinsHistoryView::transactionsTab() {
  const QList<CoinsHistory> rows = controller_->coinData().coinsHistory;
  const int count = int(rows.size());
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("transactionsTab"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(0);
  // Makes a callback with its own copy of the address, so it does not depend on the row it came
  // from. For an empty address the tap does nothing.
  auto opener = [](const QString& url) {
    return [url] {
      if (!url.isEmpty()) openLink(url);
    };
  };
  // Only the rows in view are built: a record of thousands of transactions opens at once.
  if (narrow_) {
    auto* list = new LazyRows(page);
    list->setObjectName(QStringLiteral("transactionList"));
    list->setRows(
        count,
        [rows, count, opener](int i, QWidget* parent) -> QWidget* {
          const CoinsHistory& row = rows[i];
          auto* holder = new QWidget(parent);
          auto* stack = new QVBoxLayout(holder);
          stack->setContentsMargins(0, 0, 0, 0);
          stack->setSpacing(0);
          // In the narrow form the whole row can be tapped; in the wide table it is just the
          // store's cell.
          auto* item = new TapArea(opener(row.url), holder);
          item->setObjectName(QStringLiteral("transactionRow"));
          if (!row.url.isEmpty()) item->setCursor(Qt::PointingHandCursor);
          auto* r = new QHBoxLayout(item);
          r->setContentsMargins(4, 10, 4, 10);
          auto* left = new QVBoxLayout;
          left->setSpacing(2);
          auto* title = storeName(row, AppTextStyles::style14600Sans(), item);
          // storeName() is declared to return a QWidget*, but what it makes is a label, and this
          // cast relies on it. If it should ever return a wrapper, this line has to change with
          // it.
          qobject_cast<QLabel*>(title)->setWordWrap(true);
          left->addWidget(title);
          auto* date = label(dateText(row.date), AppTextStyles::style12400Sans(), item, &AppTheme::icons);
          date->setObjectName(QStringLiteral("dateText"));
          left->addWidget(date);
          // The stretch of 1 gives the store and date the width left over by the coins and status.
          r->addLayout(left, 1);
          auto* right = new QVBoxLayout;
          right->setSpacing(2);
          right->addWidget(coinsLabel(row.coins, item), 0, Qt::AlignRight);
          right->addWidget(transactionStatus(row.status, item), 0, Qt::AlignRight);
          r->addLayout(right);
          stack->addWidget(item);
          // With 5 rows, i = 3 gives 4 < 5 and gets a divider, while i = 4 does not. The function
          // after the builder uses the same test to give that last row a 1 and the others a 0, so
          // the two have to change together.
          if (i + 1 < count) stack->addWidget(new AppDivider(holder));
          return holder;
        },
        // The last row has no divider under it.
        [count](int i) { return i + 1 < count ? 0 : 1; });
    column->addWidget(list);
  } else {
    auto* table = new GridTable(
        {QStringLiteral("Date"), QStringLiteral("Store"), QStringLiteral("Coins"), QStringLiteral("Status")}, page);
    table->setObjectName(QStringLiteral("transactionsTable"));
    // The cells are returned in the order of the column titles above.
    table->setRows(count, [rows, opener](int i, QWidget* parent) -> QList<QWidget*> {
      const CoinsHistory& row = rows[i];
      auto* date = label(dateText(row.date), AppTextStyles::style14400Sans(), parent);
      date->setObjectName(QStringLiteral("dateText"));
      QWidget* store = storeName(row, AppTextStyles::style14500Sans(), parent);
      if (!row.url.isEmpty()) {
        auto* tap = new TapArea(opener(row.url), parent);
        tap->setCursor(Qt::PointingHandCursor);
        auto* l = new QHBoxLayout(tap);
        l->setContentsMargins(12, 10, 12, 10);
        // The label moves into the tap area, and the tap area then takes its place as the cell
        // returned below. A store without an address stays a bare label.
        store->setParent(tap);
        l->addWidget(store);
        store = tap;
      }
      return {date, store, coinsLabel(row.coins, parent), transactionStatus(row.status, parent)};
    });
    column->addWidget(table);
  }
  // Takes the spare height, so a short list stays at the top of the page.
  column->addStretch(1);
  return page;
}

// The fields and buttons are made and connected once, before the test for the form; the two
// branches differ in how they arrange them. Both set send_ anew, so it points at the button of the
// latest body.
QWidget* CoinsHistoryView::referralTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("referralTab"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 16, 0, 0);
  column->setSpacing(12);

  auto* invite = field(QStringLiteral("inviteEmailField"), QStringLiteral("Enter email"), false, page);
  // Puts back what was typed before a rebuild. The signal is connected after this, so restoring
  // the text does not write it back into the value it came from.
  invite->setText(inviteEmailController());
  connect(invite, &QLineEdit::textChanged, this, [this](const QString& t) { inviteEmailController.set(t); });
  // Takes the label as it is now, so that a rebuild while an invitation is being sent does not
  // reset the button's text.
  send_ = filledButton(
      controller_->sendLabel(), [this] { sendInvite(); }, CommonButton::kFullWidth, 44, page);
  send_->setObjectName(QStringLiteral("sendButton"));
  connect(invite, &QLineEdit::returnPressed, this, [this] { sendInvite(); });
  auto* link = field(QStringLiteral("referralLinkField"), QStringLiteral("Copy"), true, page);
  link->setText(controller_->referralLinkController());
  // The callback keeps a bare pointer to the field, and a rebuild deletes the field while the
  // controller lives on. The listener is therefore registered on the field and not on the view.
  // The copy button below follows the same rule.
  controller_->referralLinkController.listen(link, [link](const QString& v) { link->setText(v); });
  auto* copy = filledButton(
      controller_->copyLabel(), [this] { copyLink(); }, CommonButton::kFullWidth, 44, page);
  copy->setObjectName(QStringLiteral("copyButton"));
  controller_->copyLabel.listen(copy, [copy](const QString& v) { copy->setText(v); });
  auto* referHeading =
      label(QStringLiteral("Refer your friends & earn 100 Varnel Coins"), AppTextStyles::style18600Sans(), page);
  referHeading->setObjectName(QStringLiteral("referHeading"));
  referHeading->setWordWrap(true);

  if (narrow_) {
    auto* h1 = label(QStringLiteral("Invite via email"), AppTextStyles::style16600Sans(), page);
    h1->setObjectName(QStringLiteral("inviteHeading"));
    column->addWidget(h1);
    auto* inviteRow = new QHBoxLayout;
    inviteRow->setSpacing(10);
    // The field and the button share the row 2 to 1: of 310 px, 10 go to the spacing, 200 to the
    // field and 100 to the button, as far as their size limits allow.
    inviteRow->addWidget(invite, 2);
    inviteRow->addWidget(send_, 1);
    column->addLayout(inviteRow);
    auto* h2 = label(QStringLiteral("Invite by sharing the link"), AppTextStyles::style16600Sans(), page);
    h2->setObjectName(QStringLiteral("linkHeading"));
    column->addWidget(h2);
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(10);
    linkRow->addWidget(link, 2);
    linkRow->addWidget(copy, 1);
    column->addLayout(linkRow);
    column->addSpacing(8);
    column->addWidget(referHeading);
    column->addWidget(narrowReferralList(page));
  } else {
    // With enough width both ways to invite fit on one line, so the two headings of the narrow
    // form are left out.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(invite, 2);
    row->addWidget(send_, 1);
    row->addSpacing(6);
    row->addWidget(link, 2);
    row->addWidget(copy, 1);
    column->addLayout(row);
    column->addSpacing(8);
    column->addWidget(referHeading);
    column->addWidget(wideReferralTable(page));
  }
  column->addStretch(1);
  return page;
}

QWidget* CoinsHistoryView::narrowReferralList(QWidget* parent) {
  const QList<ReferralHistory> rows = controller_->coinData().referralHistory;
  auto* list = new LazyRows(parent);
  list->setObjectName(QStringLiteral("referralList"));
  // The builder and the button's callback run later from the list, so they reach the view through
  // a guarded pointer.
  QPointer<CoinsHistoryView> self(this);
  list->setRows(
      int(rows.size()),
      [rows, self](int i, QWidget* parent) -> QWidget* {
        const ReferralHistory& row = rows[i];
        auto* holder = new QWidget(parent);
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* block = new QWidget(holder);
        block->setObjectName(QStringLiteral("referralRow"));
        auto* b = new QVBoxLayout(block);
        b->setContentsMargins(4, 10, 4, 10);
        b->setSpacing(4);
        auto* first = new QHBoxLayout;
        auto* email = label(row.email, AppTextStyles::style14600Sans(), block);
        email->setObjectName(QStringLiteral("emailText"));
        first->addWidget(email, 1);
        first->addWidget(referralStatus(row.status, block));
        b->addLayout(first);
        auto* second = new QHBoxLayout;
        auto* date = label(dateText(row.date), AppTextStyles::style12400Sans(), block, &AppTheme::icons);
        date->setObjectName(QStringLiteral("dateText"));
        second->addWidget(date, 1);
        second->addWidget(coinsLabel(row.coins, block));
        b->addLayout(second);
        // The function after the builder makes the same test, because the button makes the row
        // higher. A change to one has to be made in the other.
        if (row.status == QStringLiteral("0")) {
          auto* verify = filledButton(
              QStringLiteral("Verify Email"),
              [self, row] {
                // The row was captured by value: the reference in the builder points into the
                // builder's own list, and the button should not depend on that list still being
                // there.
                if (self) self->verifyEmail(row);
              },
              120, 34, block, &AppTheme::warningText, &AppTheme::onWarning);
          verify->setObjectName(QStringLiteral("verifyEmailButton"));
          b->addWidget(verify, 0, Qt::AlignLeft);
        }
        stack->addWidget(block);
        // Drawn under the last row as well, so unlike in the transactions the position in the list
        // does not change a row's height.
        stack->addWidget(new AppDivider(holder));
        return holder;
      },
      // A friend still to be checked has the button under the row.
      [rows](int i) { return rows[i].status == QStringLiteral("0") ? 1 : 0; });
  return list;
}

QWidget* CoinsHistoryView::wideReferralTable(QWidget* parent) {
  const QList<ReferralHistory> rows = controller_->coinData().referralHistory;
  auto* table = new GridTable({QStringLiteral("Date"), QStringLiteral("Email"), QStringLiteral("Coins"),
                               QStringLiteral("Status"), QStringLiteral("Action")},
                              parent);
  table->setObjectName(QStringLiteral("referralsTable"));
  QPointer<CoinsHistoryView> self(this);
  table->setRows(
      int(rows.size()),
      [rows, self](int i, QWidget* parent) -> QList<QWidget*> {
        const ReferralHistory& row = rows[i];
        auto* date = label(dateText(row.date), AppTextStyles::style14400Sans(), parent);
        date->setObjectName(QStringLiteral("dateText"));
        auto* email = label(row.email, AppTextStyles::style14400Sans(), parent);
        email->setObjectName(QStringLiteral("emailText"));
        QWidget* action = nullptr;
        // An approved friend has nothing left to do, so the action column repeats the status. The
        // function below tells these rows from those with a button by the same test, and the two
        // have to stay alike.
        if (row.status == QStringLiteral("1")) {
          action = referralStatus(row.status, parent);
        } else {
          // The holder gives the button a margin of its own within the cell.
          auto* holder = new QWidget(parent);
          auto* l = new QHBoxLayout(holder);
          l->setContentsMargins(10, 6, 10, 6);
          auto* verify = filledButton(
              QStringLiteral("Verify Email"),
              [self, row] {
                if (self) self->verifyEmail(row);
              },
              120, 34, holder, &AppTheme::warningText, &AppTheme::onWarning);
          verify->setObjectName(QStringLiteral("verifyEmailButton"));
          l->addWidget(verify);
          action = holder;
        }
        // Five widgets in the order of the five column titles; the action is set in both branches
        // above, so it is not null here.
        return {date, email, coinsLabel(row.coins, parent), referralStatus(row.status, parent), action};
      },
      // A friend still to be checked has a button in the row.
      [rows](int i) { return rows[i].status == QStringLiteral("1") ? 0 : 1; });
  return table;
}

// The flag belongs to the view and not to a row, so while one mail is being sent a tap on another
// friend's button does nothing either. The id and the address are copied into the coroutine, as
// the row passed in may be gone before it ends.
void CoinsHistoryView::verifyEmail(const ReferralHistory& friendRow) {
  if (askingForCode_) return;
  askingForCode_ = true;
  reactive::spawn(askForCode(QPointer<CoinsHistoryView>(this), QPointer<CoinsHistoryController>(controller_),
                             friendRow.referredUserId, friendRow.email),
                  "CoinsHistoryController.sendVerificationMail");
}

// Static, with guarded pointers, because both the page and the controller can go away while the
// mail is being sent. Without a controller, sent stays false and no dialog opens.
QCoro::Task<> CoinsHistoryView::askForCode(QPointer<CoinsHistoryView> view, QPointer<CoinsHistoryController> controller,
                                           QString referredUserId, QString email) {
  bool sent = false;
  if (controller) sent = co_await controller->sendVerificationMail(referredUserId);
  if (!view) co_return;
  // Cleared before the result is looked at, so that after a refusal the user can try again.
  view->askingForCode_ = false;
  // No code went out (the friend has not joined, the server refused): its toast says why.
  if (!sent || !controller) co_return;
  // The function given to the dialog is not a coroutine itself: it copies what it captured into
  // the parameters of checkCode(), so the running check does not depend on the function object or
  // on the view.
  OtpDialog::open(
      email, [controller, referredUserId](QString code) { return checkCode(controller, referredUserId, code); }, view);
}

// With the controller gone no request is made, and the dialog gets an outcome as its defaults
// leave it.
QCoro::Task<CoinProvider::Outcome> CoinsHistoryView::checkCode(QPointer<CoinsHistoryController> controller,
                                                               QString referredUserId, QString code) {
  CoinProvider::Outcome outcome;
  if (controller) outcome = co_await controller->sendOtp(referredUserId, code);
  co_return outcome;
}

// Called by the button and by Return. The address comes from the value the field writes to, which
// outlives the field itself, and an empty one is not sent.
void CoinsHistoryView::sendInvite() {
  const QString email = inviteEmailController();
  if (email.isEmpty()) return;
  reactive::spawn(controller_->sendMail(email), "CoinsHistoryController.sendMail");
}

// The view writes the clipboard itself and then tells the controller. The button's text follows
// the controller's copyLabel through the listener set in referralTab().
void CoinsHistoryView::copyLink() {
  QApplication::clipboard()->setText(controller_->referralLinkController());
  controller_->copyToClipboard();
}
