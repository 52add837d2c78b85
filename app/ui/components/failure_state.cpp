/*
 * Centres a message above a button and keeps the message colour in step with the theme. The retry
 * callback moves into the AppButton's options, so this widget keeps no copy, and nothing here
 * hides it after a tap.
 */
#include "app/ui/components/failure_state.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/styled_label.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

FailureState::FailureState(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent),
      message_(new StyledLabel(defaultMessage(), AppTextStyles::style14400Sans(), this)),
      retry_(new AppButton(QStringLiteral("Retry"), {.onTap = std::move(onRetry)}, this)) {
  setObjectName(QStringLiteral("failureState"));
  message_->setObjectName(QStringLiteral("failureMessage"));
  // Text with markup characters, such as "<b>", appears as written instead of being read as rich
  // text.
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  retry_->setObjectName(QStringLiteral("retryButton"));
  retry_->setFixedWidth(160);
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  column->addWidget(message_);
  column->addSpacing(12);
  column->addWidget(retry_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void FailureState::setMessage(const QString& message) {
  message_->setText(message.isEmpty() ? defaultMessage() : message);
}

// Gives the text on screen, so after setMessage("") it is "Something went wrong" and not an empty
// string.
QString FailureState::message() const { return message_->text(); }

void FailureState::applyTheme() {
  QPalette p = message_->palette();
  p.setColor(QPalette::WindowText, currentTheme().textColor);
  message_->setPalette(p);
}
