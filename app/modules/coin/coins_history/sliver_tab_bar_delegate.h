// The dashboard's pinned tab header: it holds one tab bar, left-aligned on the page background,
// and its page keeps it at the top of the view once the part above it has scrolled away.
#pragma once

#include <QWidget>

class QTabBar;

class SliverTabBarDelegate : public QWidget {
  Q_OBJECT
 public:
  explicit SliverTabBarDelegate(QTabBar* tabBar, QWidget* parent = nullptr);
  QTabBar* tabBar() const { return tabBar_; }
  // The header's height: the tab bar's own.
  int extent() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTheme();
  QTabBar* tabBar_;
};
