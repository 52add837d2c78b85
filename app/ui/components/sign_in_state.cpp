/*
 * Centres a message and a login button in the page with equal stretches above and below them. The
 * message's colour is set once at construction and again through followTheme(), so a theme change
 * needs no rebuild.
 */
#include "app/ui/components/sign_in_state.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_navigation.h"
#include "app/utils/app_texts_styles.h"

SignInState::SignInState(const QString& message, QWidget* parent)
    : QWidget(parent), message_(new QLabel(message, this)), login_(new AppButton(QStringLiteral("Login"), {}, this)) {
  setObjectName(QStringLiteral("signInState"));
  message_->setObjectName(QStringLiteral("signInMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setFont(AppTextStyles::style14400Sans().font());
  login_->setObjectName(QStringLiteral("signInButton"));
  // The fixed width goes with the AlignHCenter below: the button stays 160 wide in the middle,
  // however wide the page is.
  login_->setFixedWidth(160);
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  column->addWidget(message_);
  column->addSpacing(12);
  column->addWidget(login_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  connect(login_, &QAbstractButton::clicked, this, [] { AppNavigation::openLogin(); });
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// Starts from the label's present palette, so only the text colour is replaced.
void SignInState::applyTheme() {
  QPalette p = message_->palette();
  p.setColor(QPalette::WindowText, currentTheme().mutedIcon);
  message_->setPalette(p);
}
