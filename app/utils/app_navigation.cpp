/*
 * Pushes the login route when a root navigator exists and the route table can resolve it, and
 * otherwise shows a toast.
 */
#include "app/utils/app_navigation.h"

#include "app/routes/app_routes.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/routes.h"

void AppNavigation::openLogin() {
  auto* nav = reactive::Navigator::root();
  if (nav && reactive::RouteTable::resolve(AppRoutes::login)) {
    nav->push(AppRoutes::login);
    return;
  }
  MyToast::myShowToast(QStringLiteral("Sign-in is not available in this version yet"));
}
