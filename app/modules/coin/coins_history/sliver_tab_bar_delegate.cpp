#include "app/modules/coin/coins_history/sliver_tab_bar_delegate.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTabBar>

#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

SliverTabBarDelegate::SliverTabBarDelegate(QTabBar* tabBar, QWidget* parent) : QWidget(parent), tabBar_(tabBar) {
  setObjectName(QStringLiteral("tabHeader"));
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  tabBar_->setParent(this);
  tabBar_->setExpanding(false);
  tabBar_->setUsesScrollButtons(true);
  tabBar_->setDrawBase(false);
  tabBar_->setFont(AppTextStyles::style16500Sans().font());
  row->addWidget(tabBar_, 0, Qt::AlignLeft | Qt::AlignBottom);
  row->addStretch(1);
  // The wheel scrolls the page, also over the pinned header, instead of switching tabs.
  tabBar_->installEventFilter(this);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

bool SliverTabBarDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tabBar_ && event->type() == QEvent::Wheel) {
    event->ignore();  // handed on to the page
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The tab bar's height with its style (the tabs' padding and the indicator under the current one),
// also before it is first shown.
int SliverTabBarDelegate::extent() const {
  tabBar_->ensurePolished();
  return tabBar_->sizeHint().height();
}

void SliverTabBarDelegate::applyTheme() {
  const AppTheme& t = appTheme();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.pageBackground);
  setPalette(p);
  tabBar_->setStyleSheet(
      QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 10px 16px; border: none;"
                     " border-bottom: 2px solid transparent; }"
                     "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
          .arg(AppTheme::css(t.icons), AppTheme::css(t.textColor)));
}
