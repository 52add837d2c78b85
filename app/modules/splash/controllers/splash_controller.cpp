/*
 * Loads the stored user, waits out a fixed delay and then moves on to the first route. The user is
 * loaded before the route is asked for.
 */
#include "app/modules/splash/controllers/splash_controller.h"

#include <QCoroTimer>
#include <QTimer>

#include "app/data/local/user_provider.h"
#include "app/data/repository/auth_repo.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/routes.h"
#include "platform/reactive/spawn.h"

void SplashController::onReady() { reactive::spawn(_initApp(), "SplashController._initApp"); }

QString SplashController::firstRoute() { return UserProvider::getRoute(); }

QCoro::Task<> SplashController::_initApp() {
  UserProvider::loadUser();
  QTimer delay;
  delay.setTimerType(Qt::PreciseTimer);
  delay.setSingleShot(true);
  delay.start(kDelayMs);
  // The timer lives in the coroutine's frame, so it survives the suspension.
  co_await delay;
  // Neither task is awaited, so navigation does not wait for their results.
  reactive::spawn(getAppVersion(), "getAppVersion");
  reactive::spawn(AuthRepository::updateUserInfo(), "AuthRepository.updateUserInfo");
  const QString route = firstRoute();
  emit finished(route);
  // Without a root navigator, the signal alone announces the route.
  if (auto* nav = reactive::Navigator::root()) nav->offAllNamed(route);
}
