/*
 * Builds the guest-limit prompt as a plain widget, hands it to AppDialogs::openDialog with a frame
 * that says how it is drawn and sized, and wires the button last, since its action needs the
 * overlay that call returns. A press goes either to the caller's callback or to the built-in
 * route: dismiss, then open the login page.
 */
#include "app/ui/dialogs/limit_reach_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/utils/app_navigation.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/modal_overlay.h"

widgets::ModalOverlay* showLimitReachDialog(std::function<void()> onCreateAccount, QWidget* context) {
  const AppTheme& theme = appTheme();

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("limitReachDialog"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(24, 28, 24, 28);
  col->setSpacing(0);

  auto* text = new QLabel(
      QStringLiteral("You've reached the guest message limit.\nCreate a FREE account to continue searching!"), body);
  text->setObjectName(QStringLiteral("limitReachText"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setFont(AppTextStyles::style16700Sans().font());
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, theme.limitText);
  text->setPalette(pal);
  col->addWidget(text);
  col->addSpacing(21);

  auto* button = new AppButton(QStringLiteral("Create Account or Login"),
                               {.backgroundColor = theme.limitButton,
                                .width = 0,
                                .radius = 10,
                                .textStyle = AppTextStyles::style20700Sans().copyWith(theme.limitButtonText)},
                               body);
  button->setObjectName(QStringLiteral("limitReachButton"));
  col->addWidget(button, 0, Qt::AlignHCenter);

  AppDialogs::Frame frame;
  frame.backgroundColor = theme.limitFrame;
  frame.radius = 20;
  // As wide as the insets leave: 24 % of the window on each side, 10 px on a small screen.
  frame.fillWidth = true;
  frame.insets = [](const QSize& window) {
    // The shorter side decides, so a low window counts as small however wide it is. At 1280 x 800
    // the side inset is int(307.2) = 307, leaving 666 for the dialog; at 1000 x 590 it is 10.
    const bool phoneSized = qMin(window.width(), window.height()) < 600;
    const int side = phoneSized ? 10 : int(window.width() * 0.24);
    return QMargins(side, 24, side, 24);
  };
  auto* overlay = AppDialogs::openDialog(body, frame, context);
  // The tap may come when the overlay is already gone; QPointer then reads as null and the
  // dismissal is skipped.
  QPointer<widgets::ModalOverlay> guard(overlay);
  button->setOnTap([guard, onCreateAccount = std::move(onCreateAccount)] {
    // With a callback nothing is dismissed here: closing the dialog is left to the callback.
    if (onCreateAccount) {
      onCreateAccount();
      return;
    }
    if (guard) guard->dismiss();
    AppNavigation::openLogin();
  });
  return overlay;
}
