/*
 * Starts the module inside the host application and resolves its asset paths. initializeModule
 * sets the hosted flag, and from then on packageName and the two path functions point into the
 * module's own package.
 */
#include "fenmark/app/fenmark_module.h"

#include "app/data/local/store/local_store.h"
#include "app/ui/components/app_loader.h"
#include "fenmark/app/data/local/local_store.h"
#include "fenmark/app/data/remote/api_service.h"
#include "fenmark/app/utils/logger.h"
#include "platform/reactive/spawn.h"

namespace fenmark {

reactive::Rx<bool>& isFromVarnel() {
  static reactive::Rx<bool> flag(false);
  return flag;
}

std::optional<QString> packageName() {
  if (isFromVarnel().value()) return QStringLiteral("fenmark");
  return std::nullopt;
}

// While hosted, "assets/a.png" becomes "packages/fenmark/assets/a.png"; otherwise the path is
// returned unchanged.
QString packageAsset(const QString& asset) {
  auto pkg = packageName();
  return pkg ? QStringLiteral("packages/") + *pkg + "/" + asset : asset;
}

QString packageResource(const QString& asset) { return QStringLiteral(":/") + packageAsset(asset); }

QCoro::Task<> initializeModule() {
  initLogger();
  isFromVarnel().set(true);
  // The store must be ready before the user, the locale and the theme mode are read from it below.
  co_await ::_Store::init();
  // The host's loading-overlay style: one look for the whole application, whichever start-up ran
  // last (this one runs again after every sign-in).
  Loader::configure(LoaderStyle{});
  UserProvider::loadUser();
  LocalStore::currentLocale().reload();
  co_await ThemeProvider::getThemeModeFromStore();
  APIService::initializeAPIService();
  // Started without being awaited, so start-up does not wait for the network. It comes after
  // initializeAPIService so that the request passes through the interceptors.
  reactive::spawn(
      [](QCoro::Task<std::optional<QString>> t) -> QCoro::Task<> { co_await t; }(AuthRepository::getPublicIpAddress()),
      "fenmark::getPublicIpAddress");
}

}  // namespace fenmark
