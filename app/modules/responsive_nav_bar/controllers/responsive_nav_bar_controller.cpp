/*
 * Keeps the navigation state of the shell for two menus, the phone bar and the desktop drawer, and
 * opens the chosen page in the nested navigator. A choice enters through changePage or
 * changePageForDesktop, which update the selection and then call replaceContent. Which item to
 * highlight is worked out from the content stack, since pages can change without a menu choice.
 * The hover methods run the drawer's overlay panels through shared flags: a hover opens a panel
 * loosely, a click locks it open.
 */
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"

#include <QTimer>

#include "app/data/config/app_logger.h"
#include "app/data/config/env_config.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat_history/views/chat_history_view.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/modules/responsive_nav_bar/widgets/hover_space.h"
#include "app/routes/app_routes.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

using reactive::Deps;

namespace {
// Drawer items 0 to 2 (New Chat, History, Space) have a panel at the same index in overlayPanels_.
constexpr int kPanelCount = 3;
}

// Looks up the "default" chat and the coins repository immediately, so both must be registered
// before this controller is created.
ResponsiveNavBarController::ResponsiveNavBarController()
    : chat_(Deps::find<ChatController>(QStringLiteral("default"))), coins_(Deps::find<CoinsRepository>()) {
  // Keep the same order as navBarItems_ below: changePage takes a position in this list and treats
  // 0 as the chat and 2 as the coins.
  phoneRoutes_ = {AppRoutes::chat, AppRoutes::space, AppRoutes::coins, AppRoutes::deals, AppRoutes::exploreGpt};
  navBarItems_ = {
      {QStringLiteral("assets/svg/home_icon.svg"), QStringLiteral("Home"), AppRoutes::chat},
      {QStringLiteral("assets/svg/space.svg"), QStringLiteral("Space"), AppRoutes::space},
      {EnvConfig::coinAsset(), QStringLiteral("Coins"), AppRoutes::coins},
      {QStringLiteral("assets/svg/deals_icon.svg"), QStringLiteral("Deals"), AppRoutes::deals},
      {QStringLiteral("assets/svg/explore.svg"), QStringLiteral("Explore GPTs"), AppRoutes::exploreGpt},
  };
  // New Chat and History each get a history view of their own. The panels are created without a
  // parent, so the destructor deletes them.
  overlayPanels_ = {new ChatHistoryView(true), new ChatHistoryView(true), new HoverSpace};
}

ResponsiveNavBarController::~ResponsiveNavBarController() {
  for (auto& panel : overlayPanels_) delete panel.data();
}

// Built on the first call and then reused, so showCoins() is read only once. Its answer shifts the
// later items: Explore GPTs is at 5 with the coin entries and at 3 without them.
const QList<ResponsiveNavBarController::NavItem>& ResponsiveNavBarController::navBarItemsForDesktop() {
  if (!desktopItems_) {
    QList<NavItem> items = {
        {QStringLiteral("assets/svg/new_chat.svg"), QStringLiteral("New Chat"), AppRoutes::chat},
        {QStringLiteral("assets/svg/home_icon.svg"), QStringLiteral("History"), std::nullopt},
        {QStringLiteral("assets/svg/space.svg"), QStringLiteral("Space"), AppRoutes::space},
    };
    if (showCoins()) {
      items.append({EnvConfig::coinAsset(), QStringLiteral("Coins"), AppRoutes::coins});
      items.append({QStringLiteral("assets/svg/referralIcon.svg"), QStringLiteral("Referral"), AppRoutes::referral});
    }
    items.append({QStringLiteral("assets/svg/explore.svg"), QStringLiteral("Explore GPTs"), AppRoutes::exploreGpt});
    items.append({QStringLiteral("assets/svg/library_icon.svg"), QStringLiteral("Library"), AppRoutes::library});
    desktopItems_ = items;
  }
  return *desktopItems_;
}

// History has no route and therefore never matches; -1 means that no drawer item opens the route.
int ResponsiveNavBarController::desktopIndexOfRoute(const QString& route) {
  const auto& items = navBarItemsForDesktop();
  for (int i = 0; i < items.size(); ++i)
    if (items[i].route == route) return i;
  return -1;
}

namespace {
// The topmost page of `stack` that one of `routes` opens, or "".
QString topmostOf(const QStringList& stack, const QStringList& routes) {
  // The last entry of the stack is the topmost page, hence the backward walk.
  for (auto it = stack.crbegin(); it != stack.crend(); ++it)
    if (routes.contains(*it)) return *it;
  return {};
}
}  // namespace

int ResponsiveNavBarController::phoneIndexShown() const {
  const QString shown = topmostOf(contentStack(), phoneRoutes_);
  return shown.isEmpty() ? -1 : int(phoneRoutes_.indexOf(shown));
}

// Prefers the remembered choice while it still fits: it was made in the drawer, and its item
// either has no route or opens the page now shown. Choosing History over an open Space page thus
// gives 1, although the stack alone would give 2. Otherwise the stack decides.
int ResponsiveNavBarController::drawerIndexShown() {
  const auto& items = navBarItemsForDesktop();
  QStringList routes;
  for (const auto& item : items)
    if (item.route) routes << *item.route;
  const QString shown = topmostOf(contentStack(), routes);
  const int selected = selectedIndex();
  // selectedIndex is shared by both menus, which number their items differently: 2 is Coins in the
  // phone bar but Space in the drawer. The flag tells whose number it is.
  if (lastChoiceInDrawer_ && selected >= 0 && selected < items.size()) {
    const auto& route = items[selected].route;
    if (!route || *route == shown) return selected;
  }
  return shown.isEmpty() ? -1 : desktopIndexOfRoute(shown);
}

void ResponsiveNavBarController::onInit() {
  reactive::spawn(coins_->getCoins(), "CoinsRepository.getCoins");
  reactive::spawn(Deps::find<CoinsHistoryController>()->fetchReferralLink(), "fetchReferralLink");
}

void ResponsiveNavBarController::refreshCoins() {
  reactive::spawn(coins_->getCoins(), "CoinsRepository.getCoins");
  reactive::spawn(Deps::find<CoinsHistoryController>()->fetchCoinData(), "fetchCoinData");
}

void ResponsiveNavBarController::replaceContent(const QString& route) {
  // Does nothing when the nested navigator does not exist.
  if (auto* nav = reactive::Navigator::byId(kNavigatorId)) nav->offNamed(route);
}

// An index outside the phone list is ignored before any state changes. Choosing 0 also starts a
// new chat, and choosing 2 reloads the coin data once the page has been requested.
void ResponsiveNavBarController::changePage(int index) {
  if (index < 0 || index >= phoneRoutes_.size()) return;
  if (index == 0) reactive::spawn(chat_->newChat(), "newChat");
  lastChoiceInDrawer_ = false;
  selectedIndex.set(index);
  replaceContent(phoneRoutes_[index]);
  if (index == 2) refreshCoins();
}

void ResponsiveNavBarController::changePageForDesktop(int index, std::optional<QString> route, bool isNewChat) {
  try {
    if (route == AppRoutes::chat && isNewChat) reactive::spawn(chat_->newChat(), "newChat");
    logI(QStringLiteral("Inside changePageForDesktop, Route is: ") + route.value_or(QStringLiteral("null")) +
         QStringLiteral(", and Index is: ") + QString::number(index));
    // Returns before the selection is touched, so the highlight, the panel and the content stay as
    // they were.
    if (route == AppRoutes::referral) {
      emit referralRequested();
      return;
    }
    if (route == AppRoutes::coins) refreshCoins();
    lastChoiceInDrawer_ = true;
    selectedIndex.set(index);
    // History (1) locks its panel and leaves the content alone, as it has no route. Space (2)
    // locks its panel and opens its page, while Library closes the overlay even if it was locked.
    if (index < kPanelCount) {
      lockOverlay(index);
    } else {
      isOverlayLocked.set(false);
      isOverlayVisible.set(false);
      hoverIndex.set(-1);
    }
    if (route) {
      currentRoute = *route;
      // Done before the page is opened, so it does not start with arguments left from an earlier
      // route.
      reactive::Navigator::clearRouteArguments();
      replaceContent(*route);
    }
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
  }
}

void ResponsiveNavBarController::onHoverEnter(int index) {
  isHoveringItem.set(true);
  showOverlay(index);
}

void ResponsiveNavBarController::onHoverExit() {
  isHoveringItem.set(false);
  // Each exit has its own delay; when it ends, the flags are read as they are then.
  QTimer::singleShot(kHoverExitDelayMs, Qt::PreciseTimer, this, [this] {
    if (!isHoveringItem() && !isHoveringOverlay()) hideOverlay();
  });
}

void ResponsiveNavBarController::onOverlayEnter() { isHoveringOverlay.set(true); }

// Hides without a delay, but a panel locked by a click stays open.
void ResponsiveNavBarController::onOverlayExit() {
  isHoveringOverlay.set(false);
  hideOverlay();
}

// Also releases a lock, so hovering over another item after a click leaves a panel that closes
// when the pointer goes.
void ResponsiveNavBarController::showOverlay(int index) {
  isOverlayLocked.set(false);
  hoverIndex.set(index);
  isOverlayVisible.set(true);
}

void ResponsiveNavBarController::lockOverlay(int index) {
  isOverlayLocked.set(true);
  hoverIndex.set(index);
  isOverlayVisible.set(true);
}

// `force` gets past the lock but does not clear it.
void ResponsiveNavBarController::hideOverlay(bool force) {
  if (isOverlayLocked() && !force) return;
  isOverlayVisible.set(false);
  hoverIndex.set(-1);
}

// The first entry with the name wins; null means the table has no such route.
const reactive::RouteEntry* ResponsiveNavBarController::onGenerateRoute(const reactive::RouteSettings& settings) {
  for (const auto& entry : reactive::RouteTable::routes())
    if (entry.name == settings.name) return &entry;
  return nullptr;
}
