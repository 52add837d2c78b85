#include "app/ui/components/load_failed_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

LoadFailedView::LoadFailedView(std::function<void()> onRetry, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadFailedView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(12);
  column->setAlignment(Qt::AlignCenter);
  message_ = new QLabel(defaultMessage(), this);
  message_->setObjectName(QStringLiteral("loadFailedMessage"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  message_->setFont(AppTextStyles::style16500Sans().font());
  column->addWidget(message_);
  CommonButton::Options o;
  o.onTap = std::move(onRetry);
  o.width = 120;
  o.height = 40;
  o.textStyle = AppTextStyles::style14500Sans();
  retry_ = new CommonButton(QStringLiteral("Retry"), o, this);
  retry_->setObjectName(QStringLiteral("retryButton"));
  retry_->setCursor(Qt::PointingHandCursor);
  column->addWidget(retry_, 0, Qt::AlignHCenter);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void LoadFailedView::setMessage(const QString& message) {
  message_->setText(message.isEmpty() ? defaultMessage() : message);
}

QString LoadFailedView::message() const { return message_->text(); }

void LoadFailedView::applyTheme() {
  const AppTheme& t = appTheme();
  QPalette p = message_->palette();
  p.setColor(QPalette::WindowText, t.textColor);
  message_->setPalette(p);
  retry_->setColors(t.textColor, t.pageBackground);
}
