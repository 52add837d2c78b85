#include "app/routes/app_pages.h"

#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/splash/bindings/splash_binding.h"
#include "app/modules/splash/views/splash_view.h"
#include "app/routes/app_routes.h"

QList<reactive::RouteEntry> AppPages::routes() {
  using reactive::RouteEntry;
  using reactive::RouteSettings;
  return {
      {AppRoutes::splash, [](const RouteSettings&) -> QWidget* { return new SplashView; }, SplashBinding, {}},
      {AppRoutes::chat, [](const RouteSettings& s) -> QWidget* { return new ChatView(chatTagOf(s)); }, ChatBinding, {}},
  };
}
