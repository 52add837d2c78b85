// The desktop shell's drawer: a narrow column of icon-over-label entries (the Coins entry with the
// balance) and the Account menu at its foot.
#pragma once

#include <QWidget>

#include "platform/widgets/tween.h"

class AppPopupMenuButton;
class AppSvgWidget;
class QLabel;
class QVBoxLayout;
class ResponsiveNavBarController;

// One drawer entry. Entering and leaving drive the shell's hover panel; a click changes the page.
class DrawerItem : public QWidget {
  Q_OBJECT
 public:
  DrawerItem(ResponsiveNavBarController* controller, int index, const QString& icon, const QString& label,
             QWidget* parent = nullptr);
  int index() const { return index_; }
  QString label() const;
  // Selected or hovered: the entry is drawn on the highlight.
  bool highlighted() const;
  // How much of the highlight is drawn now (0 to 1; between while it fades).
  qreal highlightLevel() const { return fill_.value(); }
  // The icon's size now as a multiple of its resting size (kSelectedScale while selected).
  qreal iconScale() const { return scale_.value(); }
  const widgets::Tween& fill() const { return fill_; }
  const widgets::Tween& scale() const { return scale_; }
  const widgets::Tween& ink() const { return ink_; }
  static constexpr qreal kSelectedScale = 1.12;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  virtual void refresh();
  void placeIcon();
  void paintLabel();

  ResponsiveNavBarController* controller_;
  int index_;
  AppSvgWidget* icon_;
  QLabel* label_;
  widgets::Tween fill_{200, 0};   // the highlight box: 0 none, 1 drawn
  widgets::Tween scale_{250, 1};  // the icon's growth while selected
  widgets::Tween ink_{180, 0};    // the label's colour: 0 as off the highlight, 1 as on it
};

// The Coins entry: a drawer entry with the balance on a pill over its top right corner.
class CoinItem : public DrawerItem {
  Q_OBJECT
 public:
  CoinItem(ResponsiveNavBarController* controller, int index, const QString& icon, const QString& label,
           QWidget* parent = nullptr);
  QString badgeText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void refresh() override;

 private:
  QLabel* badge_;
};

class CustomNavigationDrawer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 120;
  explicit CustomNavigationDrawer(ResponsiveNavBarController* controller, QWidget* parent = nullptr);

  QList<DrawerItem*> items() const { return items_; }
  AppPopupMenuButton* accountButton() const { return account_; }
  // The letter in the Account circle ("" for no user or no e-mail).
  static QString accountInitial();
  // The Account menu's action for `value`.
  static void onAccountMenu(const QString& value);

 private:
  void applyTheme();
  ResponsiveNavBarController* controller_;
  QList<DrawerItem*> items_;
  AppPopupMenuButton* account_;
  QLabel* initial_;
  QLabel* accountLabel_;
};
