#include "app/modules/chat_history/views/chat_history_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/svg_icon_button.h"

ChatHistoryView::ChatHistoryView(bool inHoverPanel, QWidget* parent)
    : QWidget(parent),
      inHoverPanel_(inHoverPanel),
      title_(new QLabel(QStringLiteral("Chat History"), this)),
      empty_(new QLabel(QStringLiteral("Your past chats will be listed here, grouped by date."), this)),
      search_(new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/search.svg")), this)),
      close_(new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg")), this)) {
  setObjectName(QStringLiteral("chatHistoryView"));
  title_->setFont(AppTextStyles::style16600Sans().font());
  empty_->setFont(AppTextStyles::style12400Sans().font());
  empty_->setWordWrap(true);
  empty_->setObjectName(QStringLiteral("chatHistoryEmpty"));
  search_->setToolTip(QStringLiteral("Search"));
  close_->setToolTip(QStringLiteral("Close"));
  for (auto* b : {search_, close_}) {
    b->setAccessibleName(b->toolTip());
    b->setIconPixelSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
  }

  auto* header = new QHBoxLayout;
  header->addWidget(title_, 1);
  header->addWidget(search_);
  header->addWidget(close_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->addLayout(header);
  column->addSpacing(12);
  column->addWidget(empty_);
  column->addStretch(1);

  connect(search_, &QAbstractButton::clicked, this, [] {
    auto* nav = reactive::Navigator::byId(ResponsiveNavBarController::kNavigatorId);
    if (!nav) return;
    nav->back();
    nav->push(AppRoutes::searchChatHistory);
  });
  connect(close_, &QAbstractButton::clicked, this, [] {
    if (auto* shell = reactive::Deps::tryFind<ResponsiveNavBarController>()) shell->hideOverlay(true);
  });
  // The search is the shell's; the close button belongs to a hover panel.
  close_->setVisible(inHoverPanel_);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

QAbstractButton* ChatHistoryView::searchButton() const { return search_; }
QAbstractButton* ChatHistoryView::closeButton() const { return close_; }

void ChatHistoryView::applyTheme() {
  const AppTheme& t = currentTheme();
  for (auto* b : {search_, close_}) b->setIconColor(t.textColor);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, t.textColor);
  title_->setPalette(p);
  p.setColor(QPalette::WindowText, t.mutedIcon);
  empty_->setPalette(p);
}
