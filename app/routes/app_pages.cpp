#include "app/routes/app_pages.h"

#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/login/bindings/login_binding.h"
#include "app/modules/login/views/login_view.h"
#include "app/modules/reset_password/bindings/reset_password_binding.h"
#include "app/modules/reset_password/views/reset_password_view.h"
#include "app/modules/sign_up/bindings/sign_up_binding.h"
#include "app/modules/sign_up/views/sign_up_view.h"
#include "app/modules/splash/bindings/splash_binding.h"
#include "app/modules/splash/views/splash_view.h"
#include "app/routes/app_routes.h"

QList<reactive::RouteEntry> AppPages::routes() {
  using reactive::RouteEntry;
  using reactive::RouteSettings;
  return {
      {AppRoutes::splash, [](const RouteSettings&) -> QWidget* { return new SplashView; }, SplashBinding, {}},
      {AppRoutes::chat, [](const RouteSettings& s) -> QWidget* { return new ChatView(chatTagOf(s)); }, ChatBinding, {}},
      {AppRoutes::login, [](const RouteSettings&) -> QWidget* { return new LoginView; }, LoginBinding, {}},
      {AppRoutes::signUp, [](const RouteSettings&) -> QWidget* { return new SignUpView; }, SignUpBinding, {}},
      {AppRoutes::resetPassword,
       [](const RouteSettings&) -> QWidget* { return new ResetPasswordView; },
       ResetPasswordBinding,
       {}},
  };
}
