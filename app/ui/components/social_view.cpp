/*
 * Stacks two provider buttons over an "or" line and starts a sign-in coroutine from each tap. The
 * reply callback travels by value from the constructor through the button's lambda into the
 * coroutine, and the view keeps no copy of it as a member. Colours are given when the buttons are
 * built and replaced by applyTheme() whenever a theme is applied.
 */
#include "app/ui/components/social_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/repository/auth_repo.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/spawn.h"

namespace {
constexpr int kIconSize = 20;

AppButton* providerButton(const QString& text, const QString& icon, std::function<void()> onTap, QWidget* parent) {
  // `keepOwnColors` is for the provider's logo, which must not be tinted with the button's text
  // colour; applyTheme() therefore has only the button's two colours to renew.
  auto* leading = new AppSvgWidget(icon, {.height = kIconSize, .width = kIconSize, .keepOwnColors = true});
  auto* button = new AppButton(text,
                               {.onTap = std::move(onTap),
                                .backgroundColor = appTheme().socialButton,
                                .textColor = appTheme().socialButtonText,
                                .leadingIcon = leading,
                                .elevation = 0,
                                .alignment = Qt::AlignLeft,
                                .spacing = 14},
                               parent);
  return button;
}

// The line each side of "or".
QWidget* line(QWidget* parent) {
  // Names the entry of AppTheme instead of passing a colour, and applyTheme() below leaves the
  // lines out.
  auto* l = new AppDivider(parent, &AppTheme::socialSeparator);
  l->setObjectName(QStringLiteral("socialLine"));
  return l;
}
}  // namespace

SocialView::SocialView(OnReply onReply, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("socialView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // The lambda holds its own copy of the callback and passes it to a static coroutine, whose frame
  // keeps another. The run thus reads no member of the view. Keep `onReply` a value parameter
  // there: a reference could dangle once the coroutine has suspended.
  google_ = providerButton(
      QStringLiteral("Continue with Google"), QStringLiteral("assets/images/google.svg"),
      [onReply] { reactive::spawn(runGoogle(onReply), "continueWithGoogle"); }, this);
  google_->setObjectName(QStringLiteral("continueWithGoogle"));
  microsoft_ = providerButton(
      QStringLiteral("Continue with Microsoft"), QStringLiteral("assets/images/microsoft.svg"),
      [onReply] { reactive::spawn(runMicrosoft(onReply), "continueWithMS"); }, this);
  microsoft_->setObjectName(QStringLiteral("continueWithMicrosoft"));
  column->addWidget(google_);
  column->addWidget(microsoft_);

  auto* separator = new QHBoxLayout;
  separator->setSpacing(15);
  or_ = new QLabel(QStringLiteral("or"), this);
  or_->setObjectName(QStringLiteral("socialSeparator"));
  TextStyle style = AppTextStyles::style16500Sans();
  or_->setFont(style.font());
  separator->addWidget(line(this), 1, Qt::AlignVCenter);
  separator->addWidget(or_);
  separator->addWidget(line(this), 1, Qt::AlignVCenter);
  column->addLayout(separator);
  // With Maximum the block does not grow past its size hint, so spare height in the page goes
  // elsewhere and the buttons stay 12 pixels apart.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// Runs at the end of the constructor, since it needs both buttons and the "or" label to exist.
void SocialView::applyTheme() {
  const AppTheme& t = appTheme();
  for (AppButton* b : {google_, microsoft_}) b->setColors(t.socialButton, t.socialButtonText);
  QPalette p = or_->palette();
  p.setColor(QPalette::WindowText, t.socialButtonText);
  or_->setPalette(p);
}

// The reply goes to the page's callback, which runs on its own (it is not waited for).
QCoro::Task<> SocialView::runGoogle(OnReply onReply) {
  try {
    const std::optional<QJsonObject> reply = co_await AuthRepository::continueWithGoogle();
    // An empty reply ends the run without a call. The callback runs inside the try, so an
    // exception it throws directly is logged here too.
    if (reply && onReply) onReply(*reply);
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()), QStringLiteral("SocialView.continueWithGoogle"));
    Loader::dismiss();
  }
}

// Takes the same path as runGoogle(): await the reply, pass it on if there is one, log what is
// thrown.
QCoro::Task<> SocialView::runMicrosoft(OnReply onReply) {
  try {
    const std::optional<QJsonObject> reply = co_await AuthRepository::continueWithMS();
    if (reply && onReply) onReply(*reply);
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()), QStringLiteral("SocialView.continueWithMS"));
  }
}
