/*
 * Draws the space page in one of two layouts and rebuilds it whole when the controller's data, the
 * theme or the width class changes. Both layouts feed a lazy list that asks for cards by index and
 * offers scrolled-away cards for another space, so builders and reuse code must agree on object
 * names and child order. Taps lead to the create dialog or push the space's page. The current list
 * and the phone column are held weakly, since a rebuild discards the widgets behind them.
 */
#include "app/modules/space/main/views/space_view.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"
#include "app/modules/space/create_or_update/views/create_update_dialog.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/tap_area.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/components/lazy_rows.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/tile_grid.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

using namespace space_widgets;

QString timeAgo(const QString& updatedAt, const QDateTime& now) {
  QDateTime at = QDateTime::fromString(updatedAt, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!at.isValid()) return QString();
  // The parsed time starts out as local; this relabels the same clock reading as UTC without
  // shifting it. Without it the age would be off by the machine's UTC offset.
  at.setTimeSpec(Qt::UTC);
  const qint64 ms = at.msecsTo(now);
  if (ms < 0) return QStringLiteral("just now");
  // Each division drops the remainder, so an age is rounded down: 7199 seconds are 119 minutes and
  // 1 hour.
  const qint64 seconds = ms / 1000, minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
  auto counted = [](qint64 n, const char* unit) {
    return QString::number(n) + u' ' + QLatin1String(unit) +
           (n >= 2 ? QStringLiteral("s ago") : QStringLiteral(" ago"));
  };
  if (seconds < 60) return QString::number(seconds) + QStringLiteral(" seconds ago");
  if (minutes < 60) return QString::number(minutes) + QStringLiteral(" minutes ago");
  if (hours < 24) return QString::number(hours) + QStringLiteral(" hours ago");
  if (days < 7) return QString::number(days) + QStringLiteral(" days ago");
  // Months count as 30 days and years as 365: 13 days give "1 week ago", 100 days "3 months ago",
  // 364 days "12 months ago", 800 days "2 years ago".
  if (days < 30) return counted(days / 7, "week");
  if (days < 365) return counted(days / 30, "month");
  return counted(days / 365, "year");
}

namespace {

constexpr double kTileRatio = 1.9;  // width to height

// Only the value "0" reads as private; an absent flag shows as shared.
QString privacyText(const Space& space) {
  return space.isPublic && *space.isPublic == QLatin1String("0") ? QStringLiteral("Private") : QStringLiteral("Shared");
}

// The name is more than a label: cardSheet selects by it for the border, and reuseSpaceCard tells
// space cards from the create card by it.
TapArea* card(std::function<void()> onTap, const QString& name, QWidget* parent) {
  auto* c = new TapArea(std::move(onTap), parent);
  c->setCursor(Qt::PointingHandCursor);
  c->setObjectName(name);
  return c;
}

// The wide page's tiles: the icon, then low in the tile the title over the space's age and privacy.
QWidget* createTile(std::function<void()> onTap, QWidget* parent) {
  auto* create = card(std::move(onTap), QStringLiteral("createSpaceCard"), parent);
  auto* cc = new QVBoxLayout(create);
  cc->setContentsMargins(20, 20, 20, 20);
  cc->setSpacing(8);
  cc->addWidget(new CircleIcon(QStringLiteral("assets/svg/add_icon.svg"), 44, create));
  cc->addStretch(1);
  auto* ct = new ElidedLabel(QStringLiteral("Create a Space"), create);
  ct->setFont(AppTextStyles::style16600Sans().font());
  cc->addWidget(ct);
  auto* cs = new ElidedLabel(QStringLiteral("Set sources and invite others"), create);
  cs->setFont(AppTextStyles::style12400Sans().font());
  cc->addWidget(cs);
  return create;
}

QWidget* spaceTile(const Space& space, QWidget* parent) {
  // The tap holds its own copy of the space, so it stays valid after the list has been replaced.
  auto* tile = card([space] { SpaceView::openSpace(space); }, QStringLiteral("spaceCard"), parent);
  auto* tc = new QVBoxLayout(tile);
  tc->setContentsMargins(20, 20, 20, 20);
  tc->setSpacing(8);
  tc->addWidget(new CircleIcon(QStringLiteral("assets/svg/space.svg"), 44, tile));
  tc->addStretch(1);
  auto* title = new ElidedLabel(space.title.value_or(QString()), tile);
  title->setObjectName(QStringLiteral("spaceTitle"));
  title->setFont(AppTextStyles::style16600Sans().font());
  tc->addWidget(title);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(
      iconTextWidget(QStringLiteral("assets/svg/clock.svg"), timeAgo(space.updatedAt.value_or(QString())), tile), 1);
  row->addWidget(iconTextWidget(QStringLiteral("assets/svg/lock.svg"), privacyText(space), tile), 2);
  tc->addLayout(row);
  return tile;
}

// Makes `card`, the tile or row of a space scrolled away, that of `space`: its tap, title, age and
// privacy. False for the "Create a Space" card.
bool reuseSpaceCard(QWidget* card, const Space& space) {
  auto* tap = qobject_cast<TapArea*>(card);
  auto* title = card->findChild<ElidedLabel*>(QStringLiteral("spaceTitle"));
  // The age, then the privacy.
  const QList<QWidget*> facts = card->findChildren<QWidget*>(QStringLiteral("iconText"));
  // All checks come before the first change, so a refused card is left as it was. The two facts
  // are told apart by creation order alone: spaceTile and spaceRow must both add the age before
  // the privacy.
  if (!tap || card->objectName() != QLatin1String("spaceCard") || !title || facts.size() != 2) return false;
  auto* age = facts[0]->findChild<ElidedLabel*>();
  auto* privacy = facts[1]->findChild<ElidedLabel*>();
  if (!age || !privacy) return false;
  tap->setOnTap([space] { SpaceView::openSpace(space); });
  title->setFullText(space.title.value_or(QString()));
  age->setFullText(timeAgo(space.updatedAt.value_or(QString())));
  privacy->setFullText(privacyText(space));
  return true;
}

// The narrow page's rows: the icon beside the title over a second line.
constexpr int kRowHeight = 68;

void fillRow(TapArea* c, const QString& icon, const QString& title, QWidget* second) {
  c->setFixedHeight(kRowHeight);
  c->setMaximumWidth(360);
  auto* r = new QHBoxLayout(c);
  r->setContentsMargins(12, 8, 12, 8);
  r->setSpacing(12);
  r->addWidget(new CircleIcon(icon, 40, c));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* t = new ElidedLabel(title, c);
  // The create row gets this name too, so a title alone doesn't prove that a row shows a space.
  t->setObjectName(QStringLiteral("spaceTitle"));
  t->setFont(AppTextStyles::style14600Sans().font());
  texts->addWidget(t);
  texts->addWidget(second);
  r->addLayout(texts, 1);
}

QWidget* createRow(std::function<void()> onTap, QWidget* parent) {
  auto* create = card(std::move(onTap), QStringLiteral("createSpaceCard"), parent);
  auto* sub = new ElidedLabel(QStringLiteral("Set sources and invite others"), create);
  sub->setFont(AppTextStyles::style12400Sans().font());
  fillRow(create, QStringLiteral("assets/svg/add_icon.svg"), QStringLiteral("Create a Space"), sub);
  return create;
}

QWidget* spaceRow(const Space& space, QWidget* parent) {
  auto* c = card([space] { SpaceView::openSpace(space); }, QStringLiteral("spaceCard"), parent);
  auto* facts = new QWidget(c);
  auto* fr = new QHBoxLayout(facts);
  fr->setContentsMargins(0, 0, 0, 0);
  fr->setSpacing(8);
  fr->addWidget(
      iconTextWidget(QStringLiteral("assets/svg/clock.svg"), timeAgo(space.updatedAt.value_or(QString())), facts), 1);
  fr->addWidget(iconTextWidget(QStringLiteral("assets/svg/lock.svg"), privacyText(space), facts), 1);
  fillRow(c, QStringLiteral("assets/svg/space_icon.svg"), space.title.value_or(QString()), facts);
  return c;
}

}  // namespace

SpaceView::SpaceView(SpaceController* controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : reactive::Deps::find<SpaceController>()),
      root_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("spaceView"));
  setAutoFillBackground(true);
  root_->setContentsMargins(0, 0, 0, 0);
  // A fetch sets the flag and the list one after the other, so it can cause two rebuilds; each
  // reads both values afresh, and the last one shows the final state.
  controller_->spacesResponse.listen(this, [this](const GetSpacesResponse&) { rebuild(); });
  controller_->loadFailed.listen(this, [this](bool) { rebuild(); });
  // The page has no laid-out width yet, so the window's is used; resizeEvent switches later if the
  // page itself falls on the other side of 1200.
  desktop_ = appWindowWidth() >= 1200;
  // The overlap is remembered as well as applied, because a later phoneLayout has to start with
  // it: an overlap of 50 gives a bottom margin of 66.
  followBottomOverlap(this, [this](int overlap) {
    overlap_ = overlap;
    if (phoneColumn_) phoneColumn_->setContentsMargins(16, 16, 16, 16 + overlap);
  });
  rebuild();
  // The border colour is written into the style sheet as text when a list is built, so a theme
  // change needs a rebuild, not just a repaint.
  followTheme(this, [this] { rebuild(); });
}

QList<QWidget*> SpaceView::cards() const { return list_ ? list_->builtItems() : QList<QWidget*>(); }

void SpaceView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool desktop = event->size().width() >= 1200;
  // Only crossing 1200 rebuilds, for example from 1199 to 1200; other resizes keep the widgets.
  if (desktop != desktop_) {
    desktop_ = desktop;
    rebuild();
  }
}

void SpaceView::rebuild() {
  if (content_) {
    // Hidden at once so the old and new content don't share the page, and deleted later so that a
    // handler of an old child that is still running can finish first.
    content_->hide();
    content_->deleteLater();
  }
  content_ = desktop_ ? desktopLayout() : phoneLayout();
  root_->addWidget(content_);
  applyTheme();
  if (isVisible()) {
    // Shown at once in its place (its cards are built as it shows), not on the next turn of the
    // event loop: no frame of the page without its list.
    content_->setGeometry(contentsRect());
    content_->show();
  }
}

void SpaceView::applyTheme() {
  const AppTheme& t = currentTheme();
  QPalette p = palette();
  // The page fills its own background with this colour; the scroll areas above it are left
  // unpainted and let it through.
  p.setColor(QPalette::Window, t.pageBackground);
  setPalette(p);
}

QString SpaceView::cardSheet() {
  return QStringLiteral("#createSpaceCard, #spaceCard { border: 1px solid %1; border-radius: 12px; }")
      .arg(currentTheme().divider.name());
}

void SpaceView::openCreateDialog() {
  // Covers a page opened without SpaceBinding, which otherwise registers this controller.
  if (!reactive::Deps::isRegistered<CreateUpdateDialogController>()) {
    reactive::Deps::put(new CreateUpdateDialogController);
  }
  // The dialog's callback can outlive the controller, so it holds a weak pointer and does nothing
  // once the controller is gone.
  QPointer<SpaceController> controller(controller_);
  CreateUpdateDialog::open({.onSubmit =
                                [controller](const QString& t, const QString& d, const QString& i) {
                                  if (controller) reactive::spawn(controller->createSpace(t, d, i), "createSpace");
                                }},
                           this);
}

void SpaceView::openSpace(const Space& space) {
  if (auto* root = reactive::Navigator::root()) root->push(AppRoutes::spaceDetail, QVariant::fromValue(space));
}

QWidget* SpaceView::failureState() {
  if (!controller_->loadFailed()) return nullptr;
  QPointer<SpaceController> c(controller_);
  auto* failure = new LoadFailedView(
      [c] {
        if (c) reactive::spawn(c->fetchSpaces(), "SpaceController.fetchSpaces");
      },
      LoadFailedView::Look::list);
  failure->setMinimumHeight(160);
  return failure;
}

QWidget* SpaceView::desktopLayout() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("spaceDesktop"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(40, 80, 40, 40);
  column->setSpacing(24);
  auto* heading = new ElidedLabel(QStringLiteral("My Space"), body);
  heading->setObjectName(QStringLiteral("spaceHeading"));
  heading->setFont(AppTextStyles::style32700Sans().font());
  column->addWidget(heading);

  const int columns = appWindowWidth() >= 1200 ? 3 : appWindowWidth() >= 600 ? 2 : 1;
  auto* grid = new LazyGrid(columns, kTileRatio, TileGrid::kGap, body);
  grid->setObjectName(QStringLiteral("spaceGrid"));
  // One sheet for all the tiles, before any is built.
  grid->setStyleSheet(cardSheet());
  list_ = grid;
  // The builders below run later, as cards scroll into view, so they capture this copy. A new
  // response doesn't alter it but triggers a rebuild with its own.
  const QList<Space> spaces = controller_->spacesResponse().data;
  // One cell more than there are spaces, for the create card at 0; cell i shows spaces[i - 1].
  // Three spaces make 4 cells and cell 3 shows spaces[2]; with none the create card stands alone.
  grid->setCells(
      int(spaces.size()) + 1,
      [this, spaces](int i, QWidget* parent) {
        return i == 0 ? createTile([this] { openCreateDialog(); }, parent) : spaceTile(spaces[i - 1], parent);
      },
      [spaces](QWidget* w, int i) { return i > 0 && reuseSpaceCard(w, spaces[i - 1]); });
  column->addWidget(grid);
  if (QWidget* failure = failureState()) column->addWidget(failure);
  column->addStretch(1);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  // Must follow setWidget, which turns the body's background fill on. With it the body would hide
  // the page colour set in applyTheme.
  body->setAutoFillBackground(false);
  return scroll;
}

QWidget* SpaceView::phoneLayout() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("spacePhone"));
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  CustomAppBar::Options bar;
  bar.title = QStringLiteral("My Space");
  bar.onBack = [this] {
    // Climbs to the nearest enclosing navigator, not the root one, so back acts on the stack that
    // holds this page; without one above, the tap does nothing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* nav = qobject_cast<reactive::Navigator*>(w)) {
        nav->back();
        return;
      }
    }
  };
  outer->addWidget(new CustomAppBar(bar, page));

  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16 + overlap_);
  column->setSpacing(12);
  // Held weakly: it turns null when this page is deleted, and the overlap callback then skips it
  // in the desktop layout.
  phoneColumn_ = column;

  auto* rows = new LazyRows(body);
  rows->setObjectName(QStringLiteral("spaceRows"));
  rows->setStyleSheet(cardSheet());
  list_ = rows;
  const QList<Space> spaces = controller_->spacesResponse().data;
  rows->setRows(
      int(spaces.size()) + 1,
      [this, spaces](int i, QWidget* parent) {
        return i == 0 ? createRow([this] { openCreateDialog(); }, parent) : spaceRow(spaces[i - 1], parent);
      },
      [](int i) { return i == 0 ? 0 : 1; }, column->spacing(),
      [spaces](QWidget* w, int i) { return i > 0 && reuseSpaceCard(w, spaces[i - 1]); });
  column->addWidget(rows);
  if (QWidget* failure = failureState()) column->addWidget(failure);
  column->addStretch(1);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  body->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);
  return page;
}
