// The navigation shell's state: the selected tab or drawer entry, the hover panel's state machine
// (shown, pinned, hovered) and the page changes of the content navigator (id 1).
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/reactive/controller.h"
#include "platform/reactive/routes.h"
#include "platform/reactive/rx.h"

class ChatController;
class CoinsRepository;

class ResponsiveNavBarController : public reactive::Controller {
  Q_OBJECT
 public:
  // The id of the content navigator.
  static constexpr int kNavigatorId = 1;
  // How long the hover panel stays after the pointer left a drawer entry.
  static constexpr int kHoverExitDelayMs = 300;

  struct NavItem {
    QString icon;
    QString label;
    std::optional<QString> route;  // none: the entry has no page (History)
  };

  ResponsiveNavBarController();
  ~ResponsiveNavBarController() override;

  reactive::Rx<bool> showCoins{true};
  reactive::Rx<int> selectedIndex{0};
  reactive::Rx<int> hoverIndex{-1};
  reactive::Rx<bool> isOverlayVisible{false};
  reactive::Rx<bool> isOverlayLocked{false};
  reactive::Rx<bool> isHoveringItem{false};
  reactive::Rx<bool> isHoveringOverlay{false};
  // The last route opened in the content navigator through changePageForDesktop.
  QString currentRoute;
  // The content navigator's pages, bottom first (the view keeps it current).
  reactive::Rx<QStringList> contentStack;

  ChatController* chatController() const { return chat_; }
  CoinsRepository* coinsRepository() const { return coins_; }

  // The phone tabs: route, label and icon of each.
  const QStringList& phoneRoutes() const { return phoneRoutes_; }
  const QList<NavItem>& navBarItems() const { return navBarItems_; }
  // The hover panels by drawer index: 0 and 1 the chat history, 2 the spaces.
  const QList<QPointer<QWidget>>& overlayPanels() const { return overlayPanels_; }
  // The drawer entries, computed on first use from showCoins.
  const QList<NavItem>& navBarItemsForDesktop();
  // The index of the drawer entry whose route is `route`, or -1.
  int desktopIndexOfRoute(const QString& route);

  // The entry each layout lights: the one whose page is shown (the topmost page of the content
  // navigator that an entry of that layout opens), or -1. The drawer's History, which has no
  // page, stays lit while it was the last drawer choice. The phone tabs and the drawer list
  // different entries, so neither reads `selectedIndex` against the other's list.
  int phoneIndexShown() const;
  int drawerIndexShown();

  void onInit() override;

  // A phone tab was chosen.
  void changePage(int index);
  // A drawer entry was chosen (also the history and spaces panels).
  void changePageForDesktop(int index, std::optional<QString> route, bool isNewChat = true);

  // The hover panel's state machine.
  void onHoverEnter(int index);
  void onHoverExit();
  void onOverlayEnter();
  void onOverlayExit();
  void showOverlay(int index);
  void lockOverlay(int index);
  void hideOverlay(bool force = false);

  // The content navigator's route factory: the first top-level entry of the route table with
  // exactly this name, or nullptr.
  static const reactive::RouteEntry* onGenerateRoute(const reactive::RouteSettings& settings);

 signals:
  // The referral entry was chosen: the view opens the referral dialog.
  void referralRequested();

 private:
  void replaceContent(const QString& route);
  void refreshCoins();

  ChatController* chat_;
  CoinsRepository* coins_;
  QStringList phoneRoutes_;
  QList<NavItem> navBarItems_;
  QList<QPointer<QWidget>> overlayPanels_;
  std::optional<QList<NavItem>> desktopItems_;
  bool lastChoiceInDrawer_ = false;
};
