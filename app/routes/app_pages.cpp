#include "app/routes/app_pages.h"

#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/splash/bindings/splash_binding.h"
#include "app/modules/splash/views/splash_view.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/navigator.h"

QList<reactive::RouteEntry> AppPages::routes() {
  using reactive::RouteEntry;
  using reactive::RouteSettings;
  return {
      {QStringLiteral("/splash"), [](const RouteSettings&) -> QWidget* { return new SplashView; }, SplashBinding, {}},
      {QStringLiteral("/chat"),
       [](const RouteSettings& s) -> QWidget* { return new ChatView(chatTagOf(s)); },
       ChatBinding,
       {}},
  };
}

void AppPages::openLogin() {
  auto* nav = reactive::Navigator::root();
  if (nav && reactive::RouteTable::resolve(QStringLiteral("/login"))) {
    nav->push(QStringLiteral("/login"));
    return;
  }
  MyToast::myShowToast(QStringLiteral("Sign-in is not available in this version yet"));
}
