/*
 * Stacks a message over a retry button in one of two looks, fixed at construction. The look
 * decides which widget classes the two children are, so later code that depends on those classes,
 * such as applyTheme(), has to branch on look_ again. The retry callback is handed straight to the
 * button, and the view itself keeps no copy of it.
 */
#include "app/ui/components/load_failed_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/styled_label.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

namespace {

CommonButton* pageButton(std::function<void()> onRetry, QWidget* parent) {
  CommonButton::Options o;
  o.onTap = std::move(onRetry);
  o.width = 120;
  o.height = 40;
  o.textStyle = AppTextStyles::style14500Sans();
  auto* button = new CommonButton(QStringLiteral("Retry"), o, parent);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

AppButton* listButton(std::function<void()> onRetry, QWidget* parent) {
  auto* button = new AppButton(QStringLiteral("Retry"), {.onTap = std::move(onRetry)}, parent);
  button->setFixedWidth(160);
  return button;
}

}  // namespace

LoadFailedView::LoadFailedView(std::function<void()> onRetry, Look look, QWidget* parent)
    : QWidget(parent),
      look_(look),
      // The list's message spaces its wrapped lines as its text style says.
      message_(look == Look::page ? new QLabel(defaultMessage(), this)
                                  : new StyledLabel(defaultMessage(), AppTextStyles::style14400Sans(), this)) {
  const bool page = look == Look::page;
  setObjectName(page ? QStringLiteral("loadFailedView") : QStringLiteral("failureState"));
  message_->setObjectName(page ? QStringLiteral("loadFailedMessage") : QStringLiteral("failureMessage"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  // The list's label got its text style when it was made; the page's plain QLabel has none until
  // its font is set here.
  if (page) message_->setFont(AppTextStyles::style16500Sans().font());
  if (page)
    retry_ = pageButton(std::move(onRetry), this);
  else
    retry_ = listButton(std::move(onRetry), this);
  retry_->setObjectName(QStringLiteral("retryButton"));

  auto* column = new QVBoxLayout(this);
  if (page) {
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(message_);
    column->addWidget(retry_, 0, Qt::AlignHCenter);
  } else {
    // Equal stretches above and below keep the message and the button together in the middle,
    // however tall the panel is.
    column->addStretch(1);
    column->addWidget(message_);
    column->addSpacing(12);
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// The default is put into the label itself, so after setMessage("") message() returns "Something
// went wrong", not an empty string.
void LoadFailedView::setMessage(const QString& message) {
  message_->setText(message.isEmpty() ? defaultMessage() : message);
}

QString LoadFailedView::message() const { return message_->text(); }

void LoadFailedView::applyTheme() {
  const AppTheme& t = appTheme();
  QPalette p = message_->palette();
  p.setColor(QPalette::WindowText, t.textColor);
  message_->setPalette(p);
  // The cast holds because the constructor makes retry_ with pageButton() exactly when the look is
  // `page`. Whoever changes the button's class there must change it here too.
  if (look_ == Look::page) static_cast<CommonButton*>(retry_)->setColors(t.textColor, t.pageBackground);
}
