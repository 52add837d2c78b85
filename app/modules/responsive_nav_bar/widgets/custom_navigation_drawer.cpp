/*
 * Draws the drawer of the wide layout: a scrolling list of entries with the account button fixed
 * below it. Entries hold no selection of their own; they ask the controller which index is lit or
 * hovered and refresh when its notifiers fire. Mouse events go back to the controller with the
 * entry's index, which must therefore match the position in navBarItemsForDesktop. Three tweens
 * per entry ease the highlight, icon size and label colour separately. The coins entry builds on
 * the ordinary one and adds a badge with the balance.
 */
#include "app/modules/responsive_nav_bar/widgets/custom_navigation_drawer.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/modules/settings/main/views/settings_view.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_popup_menu_builder.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/int_ext.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {
constexpr int kIconSize = 20;
}

// ---- entry --------------------------------------------------------------------------------

DrawerItem::DrawerItem(ResponsiveNavBarController* controller, int index, const QString& icon, const QString& label,
                       QWidget* parent)
    : QWidget(parent), controller_(controller), index_(index) {
  setObjectName(QStringLiteral("drawerItem"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(label);
  // The coin asset is marked to keep its own colours, and refresh checks that mark before it tints
  // an icon.
  icon_ = new AppSvgWidget(
      icon,
      AppSvgWidget::Options{.height = kIconSize, .width = kIconSize, .keepOwnColors = icon == EnvConfig::coinAsset()},
      this);
  label_ = new QLabel(label, this);
  label_->setAlignment(Qt::AlignCenter);
  label_->setFont(AppTextStyles::style14500Sans().font());
  label_->setWordWrap(true);
  // Icon and label let the mouse through, so the whole entry acts as one target for hover and
  // clicks.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Each tween redoes just the part it drives: a repaint for the fill, the icon's geometry for the
  // scale, the label's colour for the ink.
  connect(&fill_, &widgets::Tween::changed, this, [this] { update(); });
  connect(&scale_, &widgets::Tween::changed, this, [this] { placeIcon(); });
  connect(&ink_, &widgets::Tween::changed, this, [this] { paintLabel(); });
  for (auto* n : {controller_->selectedIndex.notifier(), controller_->hoverIndex.notifier(),
                  controller_->contentStack.notifier()})
    connect(n, &reactive::RxNotifier::changed, this, [this] { refresh(); });
  followTheme(this, [this] { refresh(); });
  refresh();
}

QString DrawerItem::label() const { return label_->text(); }

// Hovering is enough for the highlight and the label colour, but the icon grows for the selected
// entry alone, which is why refresh tests the selection separately.
bool DrawerItem::highlighted() const {
  return controller_->drawerIndexShown() == index_ || controller_->hoverIndex() == index_;
}

// The label is measured at the width it will get: the list's margins take 8 px on each side of the
// drawer and the label keeps 4 px on each side of the entry, 24 in all. The 10 px on top, the
// icon's room and the 6 px gap are repeated in resizeEvent and placeIcon, so change them together.
// The floor of 18 also covers a label that reports no height.
QSize DrawerItem::sizeHint() const {
  const int labelHeight = label_->heightForWidth(CustomNavigationDrawer::kWidth - 24);
  return {CustomNavigationDrawer::kWidth - 16, 10 + int(kIconSize * kSelectedScale) + 6 + qMax(labelHeight, 18) + 10};
}

// Safe to call repeatedly, since it works everything out from the controller and the theme. The
// tweens carry the gradual changes; the icon's tint switches at once.
void DrawerItem::refresh() {
  const bool on = highlighted();
  const bool selected = controller_->drawerIndexShown() == index_;
  // Each part eases from what is drawn now; an entry that stays as it was (a theme change, another
  // entry selected) does not move, and one not on screen yet is drawn as it is.
  for (auto [tween, target] : {std::pair{&fill_, on ? 1.0 : 0.0}, std::pair{&scale_, selected ? kSelectedScale : 1.0},
                               std::pair{&ink_, on ? 1.0 : 0.0}}) {
    if (isVisible())
      tween->setTarget(target);
    else
      tween->jumpTo(target);
  }
  const AppTheme& t = currentTheme();
  const QColor ink = t.dark && !on ? t.textColor : t.onDrawerHighlight;
  // The coin keeps its own colours; the other icons are drawn in the text's colour.
  if (!icon_->options().keepOwnColors) icon_->setColor(t.dark ? ink : t.textColor);
  paintLabel();
  // Called directly to place the children again without a real resize. The event is null, so this
  // method and its overrides must not read from it.
  resizeEvent(nullptr);
  update();
}

void DrawerItem::paintLabel() {
  // Black on the highlight in the dark theme, else the theme's text colour.
  const AppTheme& t = currentTheme();
  const QColor off = t.textColor;
  const QColor on = t.dark ? t.onDrawerHighlight : t.textColor;
  // Between the two, as far as the change has come.
  const float k = float(ink_.value());
  // A plain linear mix per channel: going from 1.0 to 0.0 with k at 0.25 gives 0.75. In the light
  // theme both ends are the same colour, so the label does not change.
  const auto between = [k](float from, float to) { return from + (to - from) * k; };
  QColor text = off;
  text.setRgbF(between(off.redF(), on.redF()), between(off.greenF(), on.greenF()), between(off.blueF(), on.blueF()));
  QPalette p = label_->palette();
  p.setColor(QPalette::WindowText, text);
  label_->setPalette(p);
  // Also as a style sheet: the shell's own sheet is re-applied when the theme changes, and that
  // repolish would put back the palette the label had before.
  label_->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
}

// The icon stays centred in a square as large as its selected size, so growing moves neither the
// label nor the entry's height. At scale 1 it is 20 px, which in an entry 80 px wide puts it at x
// = 30.
void DrawerItem::placeIcon() {
  const int size = qRound(kIconSize * scale_.value());
  const int room = int(kIconSize * kSelectedScale);
  icon_->setFixedSize(size, size);
  icon_->move((width() - size) / 2, 10 + (room - size) / 2);
}

void DrawerItem::resizeEvent(QResizeEvent*) {
  placeIcon();
  const int labelTop = 10 + int(kIconSize * kSelectedScale) + 6;
  label_->setGeometry(4, labelTop, width() - 8, height() - labelTop - 8);
}

void DrawerItem::paintEvent(QPaintEvent*) {
  const qreal f = highlightLevel();
  if (f <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor c = currentTheme().drawerHighlight;
  // Scales the theme colour's own alpha instead of replacing it, so a translucent highlight keeps
  // its strength at full level and has half of it at 0.5.
  c.setAlphaF(c.alphaF() * f);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}

// Entering names the entry, while leaving passes no index. The controller decides what happens to
// the panel, which has to survive the pointer's way from the entry to it.
void DrawerItem::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  controller_->onHoverEnter(index_);
}

void DrawerItem::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  controller_->onHoverExit();
}

void DrawerItem::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the entry before release does not count as a choice, nor does
  // another mouse button.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  const auto& items = controller_->navBarItemsForDesktop();
  // The route is read at click time from the controller's list. An entry without a page, or an
  // index past the end, gives no route, and the controller is still told of the choice.
  const std::optional<QString> route = index_ < items.size() ? items[index_].route : std::nullopt;
  controller_->changePageForDesktop(index_, route);
}

// ---- coins entry --------------------------------------------------------------------------

CoinItem::CoinItem(ResponsiveNavBarController* controller, int index, const QString& icon, const QString& label,
                   QWidget* parent)
    : DrawerItem(controller, index, icon, label, parent), badge_(new QLabel(this)) {
  setObjectName(QStringLiteral("coinItem"));
  badge_->setObjectName(QStringLiteral("coinBadge"));
  badge_->setFont(AppTextStyles::style10400Sans().font());
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(controller_->coinsRepository()->coins.notifier(), &reactive::RxNotifier::changed, this,
          [this] { refresh(); });
  // The base constructor has already refreshed, but before the badge existed, so a second pass is
  // needed to fill and place it.
  refresh();
}

QString CoinItem::badgeText() const { return badge_->text(); }

void CoinItem::refresh() {
  DrawerItem::refresh();
  // The badge is created after the base part of the object, so both methods that touch it check
  // for null first.
  if (!badge_) return;
  const AppTheme& t = currentTheme();
  badge_->setText(NumExt::inIndianFormat(controller_->coinsRepository()->coins()));
  badge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 5px; padding: 0 4px;")
                            .arg(t.badgeBackground.name(), t.badgeText.name()));
  // The badge must take the size of its new text before it is placed, because its position is
  // worked out from its width.
  badge_->adjustSize();
  resizeEvent(nullptr);
}

void CoinItem::resizeEvent(QResizeEvent* event) {
  DrawerItem::resizeEvent(event);
  if (!badge_) return;
  // Centres the badge on the point 25 px from the right edge and 10 px from the top. In an entry
  // 80 px wide, a badge of 30 by 16 goes to x = 40, y = 2, and a longer balance spreads evenly to
  // both sides.
  badge_->move(width() - 25 - badge_->width() / 2, 10 - badge_->height() / 2);
  badge_->raise();
}

// ---- drawer -------------------------------------------------------------------------------

CustomNavigationDrawer::CustomNavigationDrawer(ResponsiveNavBarController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("navigationDrawer"));
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 6);
  column->setSpacing(6);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Neither scroll bar is drawn, yet a list taller than the window can still be scrolled with the
  // wheel.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  list->setObjectName(QStringLiteral("drawerList"));
  auto* entries = new QVBoxLayout(list);
  entries->setContentsMargins(8, 0, 8, 0);
  entries->setSpacing(4);
  const auto& items = controller_->navBarItemsForDesktop();
  for (int i = 0; i < items.size(); ++i) {
    // The route decides which entry gets the badge, not its position. An entry with no route never
    // compares equal and becomes an ordinary one.
    DrawerItem* item = items[i].route == AppRoutes::coins
                           ? new CoinItem(controller_, i, items[i].icon, items[i].label, list)
                           : new DrawerItem(controller_, i, items[i].icon, items[i].label, list);
    items_ << item;
    entries->addWidget(item);
  }
  entries->addStretch(1);
  scroll->setWidget(list);
  // The list takes the spare height, which keeps the account button at the bottom of the drawer.
  column->addWidget(scroll, 1);

  auto* accountChild = new QWidget;
  auto* accountColumn = new QVBoxLayout(accountChild);
  accountColumn->setContentsMargins(0, 4, 0, 4);
  accountColumn->setSpacing(4);
  initial_ = new QLabel(accountInitial(), accountChild);
  initial_->setObjectName(QStringLiteral("accountInitial"));
  initial_->setFixedSize(40, 40);
  initial_->setAlignment(Qt::AlignCenter);
  initial_->setFont(AppTextStyles::style16600Sans().font());
  accountLabel_ = new QLabel(QStringLiteral("Account"), accountChild);
  accountLabel_->setFont(AppTextStyles::style14400Sans().font());
  accountColumn->addWidget(initial_, 0, Qt::AlignHCenter);
  accountColumn->addWidget(accountLabel_, 0, Qt::AlignHCenter);
  // The first string of each option is the value that onAccountMenu compares, so the two places
  // must be changed together.
  const QList<PopupMenuOption> options = {
      {QStringLiteral("cashback"), QStringLiteral("Cashback"), QStringLiteral("assets/svg/cashbackIcon.svg")},
      {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("assets/svg/settingsIcon.svg")},
      {QStringLiteral("logout"), QStringLiteral("Logout"), QStringLiteral("assets/svg/logoutIcon.svg")},
  };
  account_ =
      CommonPopupMenuBuilder::buildPopupMenu(&CustomNavigationDrawer::onAccountMenu, options, accountChild, this);
  account_->setObjectName(QStringLiteral("accountButton"));
  account_->setAccessibleName(QStringLiteral("Account"));
  column->addWidget(account_, 0, Qt::AlignHCenter);

  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// A missing user, a missing email and an empty one all give an empty string, which leaves the
// circle blank. An email that begins with "k" gives "K".
QString CustomNavigationDrawer::accountInitial() {
  const auto& user = UserProvider::user();
  if (!user || !user->email || user->email->isEmpty()) return {};
  return user->email->left(1).toUpper();
}

// Uses no drawer state. The cashback page is pushed on the root navigator, not on the shell's
// content navigator, and is skipped when there is no root. Logout is a spawned coroutine, so the
// menu does not wait for it; an unknown value is just logged.
void CustomNavigationDrawer::onAccountMenu(const QString& value) {
  logI(QStringLiteral("Item tapped: ") + value);
  if (value == QLatin1String("cashback")) {
    if (auto* root = reactive::Navigator::root()) root->push(AppRoutes::settingsDeals);
  } else if (value == QLatin1String("settings")) {
    SettingsView::openAsDialog();
  } else if (value == QLatin1String("logout")) {
    reactive::spawn(AuthRepository::logoutApi(), "logoutApi");
  }
}

void CustomNavigationDrawer::applyTheme() {
  const AppTheme& t = currentTheme();
  // The radius of 20 px is half the label's fixed size of 40, which makes it a circle. The entries
  // are not touched here, as each follows the theme itself.
  initial_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px;")
                              .arg(t.drawerHighlight.name(), t.onDrawerHighlight.name()));
  QPalette p = accountLabel_->palette();
  p.setColor(QPalette::WindowText, t.textColor);
  accountLabel_->setPalette(p);
}
