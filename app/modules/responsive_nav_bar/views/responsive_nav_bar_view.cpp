/*
 * Lays out the navigation shell and keeps it in step with the controller's reactive state. The
 * constructor builds the widgets first and connects the notifiers afterwards, so later changes
 * arrive through updateAppBar, updatePanel and updatePhoneBar. Clicks go the other way: they call
 * the controller or set its values, and the notifiers bring the result back. The content
 * navigator, hover panel and coin button sit in no layout, so placeOverlays gives them their
 * geometry after a resize, a slide frame or a change of pinning. Crossing 600 px of window width
 * switches between the drawer layout and the phone layout through updateLayout.
 */
#include "app/modules/responsive_nav_bar/views/responsive_nav_bar_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat/views/chat_thread_actions.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat_history/views/chat_history_view.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/modules/coin/widgets/referral_dialog.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/modules/responsive_nav_bar/widgets/custom_navigation_drawer.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/gradient_text.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_navigation.h"
#include "app/utils/app_utils.h"
#include "app/utils/int_ext.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
constexpr int kBarHeight = 70;
constexpr int kCoinButtonSize = 64;
constexpr int kOverlapGap = 12;  // between a page's last row and the coin button
constexpr int kTabIcon = 25;
constexpr int kCoinIcon = 45;
constexpr int kTabScaleMs = 200;

// The product is cut to whole pixels, not rounded: a 25 px tab icon at scale 1.1 is 27.5 and
// becomes 27, and the 45 px coin icon is 49.5 and becomes 49.
void sizeIcon(widgets::SvgIconButton* button, int size, qreal scale) {
  const int px = int(size * scale);
  button->setIconPixelSize(QSize(px, px));
}

QString svg(const QString& asset) { return AppSvgWidget::resourcePath(asset); }

// An exception from the login lookup counts as signed out, so the layout code can call this
// without handling errors of its own.
bool signedIn() {
  try {
    return UserProvider::isLoggedIn();
  } catch (const std::exception&) {
    return false;
  }
}

// Deletes the shell's chat after a confirmation; on success one page back in the content
// navigator (never past its first page) and a new chat.
QCoro::Task<> deleteShellChat(QPointer<QWidget> context) {
  // The context is a QPointer because the coroutine is suspended while the dialog is open, and the
  // view may be destroyed in the meantime.
  const bool confirmed = co_await AppDialogs::showConfirmationDialog(
      QStringLiteral("Are you sure you want to delete chat?"), std::nullopt, QStringLiteral("Ok"), context);
  if (!confirmed) co_return;
  ChatController* chat = reactive::Deps::tryFind<ChatController>(QStringLiteral("default"));
  if (!chat) co_return;
  // The loader spans both the deletion and the start of the new chat. It is dismissed after the if
  // block, so an answer of false from the deletion call takes it down as well.
  Loader::show();
  const bool deleted = co_await chat->callDeleteChatByChatIdApi(chat->globalChatId());
  if (deleted) {
    if (auto* nav = reactive::Navigator::byId(ResponsiveNavBarController::kNavigatorId)) nav->back();
    // The controller is looked up afresh instead of reusing `chat`: the registration may have
    // changed while the deletion was awaited or when the navigator went back.
    if (auto* again = reactive::Deps::tryFind<ChatController>(QStringLiteral("default"))) co_await again->newChat();
  }
  Loader::dismiss();
}
}  // namespace

ResponsiveNavBarView::ResponsiveNavBarView(QWidget* parent)
    : QWidget(parent), controller_(reactive::Deps::find<ResponsiveNavBarController>()) {
  setObjectName(QStringLiteral("responsiveNavBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  drawer_ = new CustomNavigationDrawer(controller_, this);
  row->addWidget(drawer_);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _buildAppBar();
  column->addWidget(appBar_);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("shellBody"));
  body_->installEventFilter(this);
  column->addWidget(body_, 1);
  // The body must exist by now, as the navigator and the panel become its children. The phone bar
  // follows because its coin button is what tells placeOverlays that everything it moves has been
  // created.
  _buildNavigator();
  _buildPhoneBar();
  column->addWidget(bottomBar_);
  row->addLayout(column, 1);

  // These connections come after the build steps, so the first page pushed in _buildNavigator does
  // not call update methods on widgets that are still null. With `this` as the context object they
  // end when the view is destroyed.
  auto connectAll = [this](std::initializer_list<reactive::RxNotifier*> notifiers, auto fn) {
    for (auto* n : notifiers) connect(n, &reactive::RxNotifier::changed, this, fn);
  };
  ChatController* chat = controller_->chatController();
  // The content stack is in this list because the lit entry is derived from the pages on the
  // stack, so going back a page can change which buttons belong in the bar without selectedIndex
  // changing.
  connectAll({controller_->selectedIndex.notifier(), controller_->hoverIndex.notifier(), chat->messages.notifier(),
              chat->isGenerating.notifier(), chat->isTemporaryChat.notifier(), controller_->contentStack.notifier()},
             [this] { updateAppBar(); });
  // Pinning alone does not change the slide target or the opacity, but it does change
  // contentInset, which updatePanel applies through placeOverlays.
  connectAll({controller_->hoverIndex.notifier(), controller_->isOverlayVisible.notifier(),
              controller_->isOverlayLocked.notifier()},
             [this] { updatePanel(); });
  connectAll({controller_->selectedIndex.notifier(), controller_->coinsRepository()->coins.notifier(),
              controller_->contentStack.notifier()},
             [this] { updatePhoneBar(); });
  connect(controller_, &ResponsiveNavBarController::referralRequested, this, [] { ReferralDialog::open(); });
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
  updatePanel();
  updateLayout();
}

void ResponsiveNavBarView::_buildAppBar() {
  appBar_ = new QWidget(this);
  appBar_->setObjectName(QStringLiteral("shellAppBar"));
  appBar_->setFixedHeight(56);
  auto* bar = new QHBoxLayout(appBar_);
  bar->setContentsMargins(16, 0, 0, 0);
  bar->setSpacing(8);
  const AppTheme& t = currentTheme();
  QLinearGradient brand(QPointF(0, 0.5), QPointF(1, 0.5));
  brand.setColorAt(0, t.brandStart);
  brand.setColorAt(0.5, t.brandMiddle);
  brand.setColorAt(1, t.brandEnd);
  title_ = new GradientText(EnvConfig::appName(), brand, AppTextStyles::style24500Sans(), appBar_);
  bar->addWidget(title_);
  bar->addStretch(1);
  tempToggle_ = new widgets::SvgIconButton(svg(QStringLiteral("assets/svg/chat_bubble_outline.svg")), appBar_);
  tempToggle_->setObjectName(QStringLiteral("temporaryChatToggle"));
  tempToggle_->setToolTip(QStringLiteral("Temporary chat"));
  // Just flips the flag. The notifier connected in the constructor then runs updateAppBar, which
  // swaps the outlined bubble for the filled one.
  connect(tempToggle_, &QAbstractButton::clicked, this, [this] {
    auto& flag = controller_->chatController()->isTemporaryChat;
    flag.set(!flag());
  });
  more_ = new widgets::SvgIconButton(svg(QStringLiteral("assets/svg/moreHorizontal.svg")), appBar_);
  more_->setObjectName(QStringLiteral("shellMoreButton"));
  more_->setToolTip(QStringLiteral("More"));
  connect(more_, &QAbstractButton::clicked, this, &ResponsiveNavBarView::_onMenu);
  for (auto* b : {tempToggle_, more_}) {
    b->setAccessibleName(b->toolTip());
    b->setIconPixelSize(QSize(22, 22));
    b->setCursor(Qt::PointingHandCursor);
    bar->addWidget(b);
  }
  AppButton::Options login;
  login.width = 90;
  login.minimumSize = QSize(90, 40);
  login.onTap = [] { AppNavigation::openLogin(); };
  login_ = new AppButton(QStringLiteral("Login"), login, appBar_);
  login_->setObjectName(QStringLiteral("shellLoginButton"));
  login_->setVisible(!signedIn());
  bar->addWidget(login_);
  bar->addSpacing(30);
}

void ResponsiveNavBarView::_buildNavigator() {
  navigator_ = new reactive::Navigator(ResponsiveNavBarController::kNavigatorId, body_, true);
  navigator_->setObjectName(QStringLiteral("contentNavigator"));
  navigator_->setRouteFactory(&ResponsiveNavBarController::onGenerateRoute);

  panel_ = new QWidget(body_);
  panel_->setObjectName(QStringLiteral("hoverPanel"));
  // Lets the #hoverPanel rule set in applyTheme paint the background and the right border of this
  // plain widget.
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setAttribute(Qt::WA_Hover);
  auto* l = new QVBoxLayout(panel_);
  l->setContentsMargins(0, 0, 0, 0);
  panelStack_ = new QStackedWidget(panel_);
  for (const auto& p : controller_->overlayPanels()) {
    if (!p) continue;
    panelStack_->addWidget(p);
    // A thread opened from a pinned panel that would cover it: the panel gives way.
    if (auto* history = qobject_cast<ChatHistoryView*>(p.data())) {
      connect(history, &ChatHistoryView::threadOpened, this, [this] {
        if (controller_->isOverlayLocked() && !panelMovesContent()) controller_->hideOverlay(true);
      });
    }
  }
  panelStack_->addWidget(new QWidget);  // nothing to show
  l->addWidget(panelStack_);
  panel_->installEventFilter(this);
  panelOpacity_ = new QGraphicsOpacityEffect(panel_);
  panelOpacity_->setOpacity(0);
  panel_->setGraphicsEffect(panelOpacity_);
  // The fade takes 200 ms and the slide 300 ms, so a closing panel has become transparent before
  // it has fully left the body.
  panelFade_ = new QPropertyAnimation(panelOpacity_, "opacity", this);
  panelFade_->setDuration(200);
  panelSlide_.setDuration(300);
  panelSlide_.setEasingCurve(QEasingCurve::InOutCubic);
  // The slide does not move the widget itself. Each frame stores the offset and lets placeOverlays
  // set the geometry, so a resize in mid-slide uses the same offset and does not make the panel
  // jump.
  connect(&panelSlide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    panelOffset_ = v.toInt();
    placeOverlays();
  });
  // Connected before the first push, so onContentChanged may already run during it; placeOverlays
  // returns early at that stage. Setting the stack once more after the push gives the controller
  // the first page whether or not the push reported a change.
  connect(navigator_, &reactive::Navigator::routeChanged, this, [this] { onContentChanged(); });
  navigator_->push(AppRoutes::chat);
  controller_->contentStack.set(navigator_->stack());
}

void ResponsiveNavBarView::onContentChanged() {
  controller_->contentStack.set(navigator_->stack());
  // A pinned panel that would cover the page just opened gives way to it.
  if (controller_->isOverlayLocked() && !panelMovesContent()) controller_->hideOverlay(true);
}

// Measures the body, not the navigator: the navigator is already narrowed by a pinned panel, and
// using its width would make the answer depend on itself. A body of 820 px leaves exactly 560
// beside the panel and passes; 819 px leaves 559 and does not.
bool ResponsiveNavBarView::panelMovesContent() const {
  return body_ && body_->width() - kPanelWidth >= kMinContentBesidePanel;
}

// The hover index must also name an existing panel. An entry without one, or the index -1, leaves
// the page at full width even while the overlay is marked visible and locked.
int ResponsiveNavBarView::contentInset() const {
  const int index = controller_->hoverIndex();
  const bool pinned = controller_->isOverlayLocked() && controller_->isOverlayVisible() && index >= 0 &&
                      index < controller_->overlayPanels().size();
  return !phone_ && pinned && panelMovesContent() ? kPanelWidth : 0;
}

QWidget* ResponsiveNavBarView::_buildNavItem(const QString& icon, int index) {
  auto* b = new widgets::SvgIconButton(svg(icon), bottomBar_);
  b->setObjectName(QStringLiteral("phoneTab"));
  // The tab's index is kept on the button because its position in tabs_ can differ: the balance at
  // index 2 is not in that list, so the button at position 2 has tabIndex 3. updatePhoneBar
  // compares this property with the selected index.
  b->setProperty("tabIndex", index);
  b->setAccessibleName(controller_->navBarItems().value(index).label);
  b->setToolTip(b->accessibleName());
  b->setCursor(Qt::PointingHandCursor);
  b->setIconPixelSize(QSize(kTabIcon, kTabIcon));
  connect(b, &QAbstractButton::clicked, this, [this, index] { controller_->changePage(index); });
  auto* scale = new widgets::Tween(kTabScaleMs, 1, b);
  scale->setEasingCurve(widgets::Tween::easeOut());
  connect(scale, &widgets::Tween::changed, b, [b](qreal k) { sizeIcon(b, kTabIcon, k); });
  tabs_ << b;
  // Appended together with the button, since updatePhoneBar reads both lists at the same position.
  tabScales_ << scale;
  return b;
}

void ResponsiveNavBarView::_buildPhoneBar() {
  bottomBar_ = new QWidget(this);
  bottomBar_->setObjectName(QStringLiteral("phoneBottomBar"));
  bottomBar_->setAttribute(Qt::WA_StyledBackground);
  bottomBar_->setFixedHeight(kBarHeight);
  auto* bar = new QHBoxLayout(bottomBar_);
  bar->setContentsMargins(8, 0, 8, 0);
  const auto& items = controller_->navBarItems();
  for (int i = 0; i < items.size(); ++i) {
    bar->addStretch(1);
    // The middle slot holds the balance label instead of an icon button. A QLabel has no clicked
    // signal, so the event filter turns a mouse release on it into changePage(2), the same call
    // the coin button makes.
    if (i == 2) {
      balance_ = new QLabel(bottomBar_);
      balance_->setObjectName(QStringLiteral("phoneBalance"));
      balance_->setFont(AppTextStyles::style16400SansBold().font());
      balance_->setAlignment(Qt::AlignCenter);
      balance_->setCursor(Qt::PointingHandCursor);
      balance_->installEventFilter(this);
      bar->addWidget(balance_);
    } else {
      bar->addWidget(_buildNavItem(items[i].icon, i));
    }
    bar->addStretch(1);
  }
  // The parent is the view, not the bar, because the upper half of the button stands above the bar
  // and a child would be clipped at the bar's edge. Creating it also opens placeOverlays for work,
  // so the bar, navigator and panel must exist before this line.
  coinButton_ = new widgets::SvgIconButton(svg(EnvConfig::coinAsset()), this);
  coinButton_->setObjectName(QStringLiteral("coinButton"));
  coinButton_->setAccessibleName(QStringLiteral("Coins"));
  coinButton_->setCursor(Qt::PointingHandCursor);
  coinButton_->setCornerRadius(kCoinButtonSize / 2.0);
  connect(coinButton_, &QAbstractButton::clicked, this, [this] { controller_->changePage(2); });
  coinScale_.setEasingCurve(widgets::Tween::easeOut());
  connect(&coinScale_, &widgets::Tween::changed, this, [this](qreal k) { sizeIcon(coinButton_, kCoinIcon, k); });
}

// The range check keeps the panel out of sight for entries that have none. With three panels,
// hover index 1 gives 0 while visible, and index 4 gives -260 whatever the visible flag says.
int ResponsiveNavBarView::panelTargetOffset() const {
  const int index = controller_->hoverIndex();
  const bool shown = controller_->isOverlayVisible() && index >= 0 && index < controller_->overlayPanels().size();
  return shown ? 0 : -kPanelWidth;
}

// Brings the panel's page, slide and fade in line with the controller. It may run several times
// for one user action, as three notifiers lead here; an animation already heading for the right
// value is left running.
void ResponsiveNavBarView::updatePanel() {
  const int index = controller_->hoverIndex();
  const int count = controller_->overlayPanels().size();
  // An index outside the list leaves the current page in place, so a panel that is sliding away
  // keeps its content when the hover index has gone back to -1.
  if (index >= 0 && index < count) panelStack_->setCurrentIndex(index);
  if (!controller_->isOverlayVisible()) {
    // A row menu of the history goes with its panel.
    for (const auto& p : controller_->overlayPanels())
      if (auto* history = qobject_cast<ChatHistoryView*>(p.data())) history->closeMenu();
  }
  const int target = panelTargetOffset();
  // An end value that was never set converts to 0, which is also the target of a shown panel, so
  // the comparison alone would miss a first opening; hence the isValid test. Starting from
  // panelOffset_ lets a reversed slide continue from where the panel stands, for example from -100
  // back to -260.
  if (panelSlide_.endValue().toInt() != target || !panelSlide_.endValue().isValid()) {
    panelSlide_.stop();
    panelSlide_.setStartValue(panelOffset_);
    panelSlide_.setEndValue(target);
    panelSlide_.start();
  }
  // A pinned panel stands beside the page (set once, not per frame of the slide: the page's
  // layout is not redone 18 times).
  placeOverlays();
  const qreal opacity = controller_->isOverlayVisible() ? 1.0 : 0.0;
  // Same pattern as the slide: an unset end value reads as 0, the opacity of a hidden panel, and a
  // fade turned round midway starts from the opacity now on screen.
  if (panelFade_->endValue().toReal() != opacity || !panelFade_->endValue().isValid()) {
    panelFade_->stop();
    panelFade_->setStartValue(panelOpacity_->opacity());
    panelFade_->setEndValue(opacity);
    panelFade_->start();
  }
}

// The phone layout hides the whole bar, so nothing is computed there; updateLayout calls this
// again once phone_ has changed. The two chat buttons exclude each other: the temporary toggle
// needs an empty chat, the more button one with messages.
void ResponsiveNavBarView::updateAppBar() {
  if (phone_) return;
  const bool user = signedIn();
  ChatController* chat = controller_->chatController();
  const bool empty = chat->messages().isEmpty();
  const int selected = controller_->drawerIndexShown();
  tempToggle_->setVisible(user && selected == 0 && empty);
  tempToggle_->setIconPath(svg(chat->isTemporaryChat() ? QStringLiteral("assets/svg/chat_bubble_filled.svg")
                                                       : QStringLiteral("assets/svg/chat_bubble_outline.svg")));
  // Entry 1 counts as well, unless the pointer's hover index is on it too. With entry 0 lit, three
  // messages and no answer being generated, a signed-in user sees the button; it disappears while
  // an answer is being generated.
  more_->setVisible(user && (selected == 0 || (selected == 1 && controller_->hoverIndex() != 1)) && !empty &&
                    !chat->isGenerating());
}

// Colours and sizes follow phoneIndexShown. When that is -1 no tab matches, so the icons all take
// the muted colour and shrink back to scale 1.
void ResponsiveNavBarView::updatePhoneBar() {
  const AppTheme& t = currentTheme();
  const int selected = controller_->phoneIndexShown();
  // The selected tab's icon (and the coin) grows; a bar not on screen is drawn as it is.
  const auto grow = [this](widgets::Tween* scale, bool on) {
    const qreal target = on ? kSelectedTabScale : 1;
    if (bottomBar_->isVisible())
      scale->setTarget(target);
    else
      scale->jumpTo(target);
  };
  for (int i = 0; i < tabs_.size(); ++i) {
    const bool on = tabs_[i]->property("tabIndex").toInt() == selected;
    tabs_[i]->setIconColor(on ? t.textColor : t.mutedIcon);
    grow(tabScales_[i], on);
    // Sized directly as well as through the tween's signal, so the icon is right even when the
    // tween is already at its target and has nothing to report.
    sizeIcon(tabs_[i], kTabIcon, tabScales_[i]->value());
  }
  balance_->setText(NumExt::inIndianFormat(controller_->coinsRepository()->coins()));
  QPalette p = balance_->palette();
  p.setColor(QPalette::WindowText, selected == 2 ? t.textColor : t.mutedIcon);
  balance_->setPalette(p);
  // The coin keeps its own colours (a tint turns it into a plain disc); its size tells the selection.
  coinButton_->setIconColor(std::nullopt);
  grow(&coinScale_, selected == 2);
  // _buildPhoneBar sets no icon size for the coin, so this call gives it its first one: 45 px at
  // scale 1.
  sizeIcon(coinButton_, kCoinIcon, coinScale_.value());
}

// The order matters. phone_ is set first because updateAppBar and contentInset read it, and
// visibility comes before updatePhoneBar and placeOverlays, which check whether the bar and the
// coin button are shown. With the bar on screen the pages keep 32 + 12 = 44 px free at the bottom;
// without it, 0.
void ResponsiveNavBarView::updateLayout() {
  phone_ = appWindowWidth() < 600;
  const bool bar = phone_ && controller_->showCoins() && signedIn();
  drawer_->setVisible(!phone_);
  appBar_->setVisible(!phone_);
  bottomBar_->setVisible(bar);
  coinButton_->setVisible(bar);
  // The coin button stands half over the pages; their last rows keep clear of it.
  setBottomOverlap(navigator_, bar ? kCoinButtonSize / 2 + kOverlapGap : 0);
  panel_->setVisible(!phone_);
  updateAppBar();
  updatePhoneBar();
  placeOverlays();
}

void ResponsiveNavBarView::placeOverlays() {
  if (!coinButton_) return;  // still being built
  const int inset = contentInset();
  // Only the left edge moves. In a body 900 px wide, a pinned panel leaves the navigator at x =
  // 260 with a width of 640.
  navigator_->setGeometry(body_->rect().adjusted(inset, 0, 0, 0));
  panel_->setGeometry(panelOffset_, 0, kPanelWidth, body_->height());
  // Raised above the navigator, a sibling in the same body; otherwise an unpinned panel could
  // slide in behind the page.
  panel_->raise();
  if (!coinButton_->isHidden()) {  // placed before the page is first shown, too
    // The bar and the button share the view as parent, so the bar's position can be used without
    // mapping. For a bar at x = 0, y = 730 and 390 px wide the button lands at x = 163, y = 698,
    // its centre on the bar's top edge.
    const int x = bottomBar_->x() + (bottomBar_->width() - kCoinButtonSize) / 2;
    const int y = bottomBar_->y() - kCoinButtonSize / 2;
    coinButton_->setGeometry(x, y, kCoinButtonSize, kCoinButtonSize);
    coinButton_->raise();
  }
}

void ResponsiveNavBarView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The full layout pass runs just when the window crosses 600 px. Other resizes need nothing
  // beyond new overlay geometry.
  if ((appWindowWidth() < 600) != phone_) updateLayout();
  placeOverlays();
}

// Watches without consuming: each event goes on to the base class, so the watched widgets still
// handle it themselves.
bool ResponsiveNavBarView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_) {
    if (event->type() == QEvent::Enter) controller_->onOverlayEnter();
    if (event->type() == QEvent::Leave) controller_->onOverlayExit();
  } else if (watched == balance_ && event->type() == QEvent::MouseButtonRelease) {
    controller_->changePage(2);
  }
  // The body can change size without the view doing so, for instance when the app bar or the
  // bottom bar is shown or hidden, and resizeEvent would not notice that.
  if (watched == body_ && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}

// The sheet is set on the view and reaches its descendants by object name, which is how the drawer
// gets its background too. The shadow is written as HexArgb because the plain name() form drops
// the alpha value.
void ResponsiveNavBarView::applyTheme() {
  const AppTheme& t = currentTheme();
  setStyleSheet(QStringLiteral("#shellAppBar { background: %1; }"
                               "#hoverPanel { background: %2; border-right: 1px solid %3; }"
                               "#phoneBottomBar { background: %1; border-top: 1px solid %4; }"
                               "#navigationDrawer, #drawerList { background: %1; }")
                    .arg(t.appBarBackground.name(), t.panelBackground.name(), t.drawerHighlight.name(),
                         t.shadow.name(QColor::HexArgb)));
  for (auto* b : {tempToggle_, more_}) b->setIconColor(t.appBarIcons);
  coinButton_->setBackground(t.fabBackground);
  coinButton_->setBorder(t.drawerHighlight, 1);
  // Runs after the sheet is set: tab icons and the balance take their colours from the theme in
  // code, and a new sheet may repolish the label.
  updatePhoneBar();
}

void ResponsiveNavBarView::_onMenu() {
  QList<AppPopupMenuEntry> items{
      AppPopupMenuItem::build(QStringLiteral("Share"), QStringLiteral("share"), {.svgAsset = "assets/svg/share.svg"}),
      AppPopupMenuItem::build(QStringLiteral("Delete"), QStringLiteral("delete"),
                              {.optionColor = currentTheme().destructive, .svgAsset = "assets/svg/delete.svg"})};
  // The menu's callback can fire after the view is gone, so it holds a guarded pointer and does
  // nothing once that is null. Both actions are coroutines and are spawned, which lets the
  // callback return without waiting for them.
  QPointer<ResponsiveNavBarView> self(this);
  AppPopupMenu::showBelow(more_, items, [self](const QVariant& v) {
    if (!self) return;
    if (v.toString() == QLatin1String("share"))
      reactive::spawn(ChatThreadActions::shareThread(QStringLiteral("default"), self.data()), "shareThread");
    else if (v.toString() == QLatin1String("delete"))
      reactive::spawn(deleteShellChat(self.data()), "deleteShellChat");
  });
}
