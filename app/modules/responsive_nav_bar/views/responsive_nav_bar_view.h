// The navigation shell's page. From 600 px: the drawer, an app bar and the content navigator with
// the hover panel sliding over it; below 600 px: the content navigator over a bar of five tabs
// with the coin button docked in its middle. Both layouts host the one content navigator.
#pragma once

#include <QGraphicsOpacityEffect>
#include <QList>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

#include "platform/widgets/tween.h"

class AppButton;
class CustomNavigationDrawer;
class GradientText;
class QLabel;
class QStackedWidget;
class ResponsiveNavBarController;
namespace reactive {
class Navigator;
}
namespace widgets {
class SvgIconButton;
}

class ResponsiveNavBarView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanelWidth = 260;
  // A pinned panel moves the page aside while the page keeps at least this width; in a
  // narrower window the pinned panel closes when a page opens under it.
  static constexpr int kMinContentBesidePanel = 560;

  explicit ResponsiveNavBarView(QWidget* parent = nullptr);

  bool isPhoneLayout() const { return phone_; }
  ResponsiveNavBarController* controller() const { return controller_; }
  reactive::Navigator* navigator() const { return navigator_; }
  CustomNavigationDrawer* drawer() const { return drawer_; }
  QWidget* appBar() const { return appBar_; }
  QWidget* hoverPanel() const { return panel_; }
  QWidget* bottomBar() const { return bottomBar_; }
  widgets::SvgIconButton* coinButton() const { return coinButton_; }
  // The phone tabs with an icon (all but the balance) and their icons' growth while selected.
  QList<widgets::SvgIconButton*> phoneTabs() const { return tabs_; }
  const widgets::Tween* tabScale(int tab) const { return tabScales_.value(tab); }
  const widgets::Tween& coinScale() const { return coinScale_; }
  static constexpr qreal kSelectedTabScale = 1.1;
  QLabel* bottomBarBalance() const { return balance_; }
  widgets::SvgIconButton* moreButton() const { return more_; }
  widgets::SvgIconButton* temporaryChatToggle() const { return tempToggle_; }
  AppButton* loginButton() const { return login_; }
  // The panel's slide target: 0 when shown, -kPanelWidth when hidden.
  int panelTargetOffset() const;
  // How far the page stands right of the panel's edge: kPanelWidth while a panel is pinned
  // and there is room beside it, else 0 (a hovered panel floats over the page).
  int contentInset() const;

  // The app bar's chat menu under the more button.
  void _onMenu();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _buildAppBar();
  void _buildPhoneBar();
  void _buildNavigator();
  QWidget* _buildNavItem(const QString& icon, int index);
  void updateLayout();
  void updateAppBar();
  void updatePanel();
  void updatePhoneBar();
  void placeOverlays();
  void onContentChanged();
  bool panelMovesContent() const;
  void applyTheme();

  ResponsiveNavBarController* controller_;
  bool phone_ = false;
  CustomNavigationDrawer* drawer_;
  QWidget* appBar_ = nullptr;
  GradientText* title_ = nullptr;
  widgets::SvgIconButton* tempToggle_ = nullptr;
  widgets::SvgIconButton* more_ = nullptr;
  AppButton* login_ = nullptr;
  QWidget* body_ = nullptr;
  reactive::Navigator* navigator_ = nullptr;
  QWidget* panel_ = nullptr;
  QStackedWidget* panelStack_ = nullptr;
  QGraphicsOpacityEffect* panelOpacity_ = nullptr;
  QVariantAnimation panelSlide_;
  QPropertyAnimation* panelFade_ = nullptr;
  int panelOffset_ = -kPanelWidth;
  QWidget* bottomBar_ = nullptr;
  QList<widgets::SvgIconButton*> tabs_;
  QList<widgets::Tween*> tabScales_;  // one per entry of tabs_
  widgets::Tween coinScale_{200, 1};
  QLabel* balance_ = nullptr;
  widgets::SvgIconButton* coinButton_ = nullptr;
};
