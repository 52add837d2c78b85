/*
 * Assembles the sign-in prompt, opens it through AppDialogs::openDialog and then connects the
 * "Login" button, which has to wait for the overlay. The flags passed in only choose the wording
 * and the side insets. A press runs the caller's callback alone, or, when there is none, dismisses
 * the overlay and goes to the login page.
 */
#include "app/ui/dialogs/login_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/utils/app_navigation.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/overlay_host.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/modal_overlay.h"

widgets::ModalOverlay* showLogInDialog(std::function<void()> onLogin, QWidget* context, bool isVoiceMode,
                                       ViewEnum view) {
  const AppTheme& theme = appTheme();
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("loginDialog"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 30, 20, 18);
  col->setSpacing(0);

  auto* text = new QLabel(isVoiceMode ? QStringLiteral("Please Log In to Use Voice Mode")
                                      : QStringLiteral("Please Log In to Upload a File or Use Gen AI"),
                          body);
  text->setObjectName(QStringLiteral("loginDialogText"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setFont(AppTextStyles::style20700Sans().font());
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, theme.textColor);
  text->setPalette(pal);
  col->addWidget(text);
  col->addSpacing(15);

  // White on the dark grey button: black there would hardly be readable.
  auto* login =
      new CommonButton(QStringLiteral("Login"),
                       {.backgroundColor = theme.loginButton,
                        .height = 40,
                        .width = CommonButton::kFullWidth,
                        .textStyle = AppTextStyles::style17700SansForButton().copyWith(theme.loginButtonText)},
                       body);
  login->setObjectName(QStringLiteral("loginDialogButton"));
  col->addWidget(login);

  AppDialogs::Frame frame;
  frame.radius = 8;
  frame.fillWidth = true;
  // The view is captured by value because the frame keeps this function beyond the statement that
  // sets it. The caller's view decides here, not the window's size: any view but phone gives 24 %
  // a side, so a window 1000 wide has insets of 240 and leaves 520.
  frame.insets = [view](const QSize& window) {
    const int side = view == ViewEnum::phone ? 10 : int(window.width() * 0.24);
    return QMargins(side, 24, side, 24);
  };
  auto* overlay = AppDialogs::openDialog(body, frame, context);
  QPointer<widgets::ModalOverlay> guard(overlay);
  // The callback is moved into the button's handler, so onLogin must not be used below this point.
  // The guarded pointer turns null if the overlay is destroyed first.
  login->setOnTap([guard, onLogin = std::move(onLogin)] {
    if (onLogin) {
      onLogin();
      return;
    }
    if (guard) guard->dismiss();
    AppNavigation::openLogin();
  });
  return overlay;
}
