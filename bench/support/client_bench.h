// The start of a bench of the client's own screens: the environment before the QApplication, then
// the data layer against a devserver of the bench's own with a signed-in bench user.
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "devserver/src/server.h"

namespace bench {

// Offscreen unless a platform is named, the data in `data`, secrets in memory. Before the
// QApplication is made.
inline void prepareClientEnvironment(const QTemporaryDir& data) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
}

// Starts `server` and points the client at it: settings, logger, store, theme, the API client
// with its authorization, and a signed-in bench user. False when the server did not start.
inline bool startSignedInClient(devserver::Server& server) {
  if (!server.start()) return false;
  qputenv("VARNEL_API_BASE_URL", server.baseUrl().c_str());
  AppSettings::reload();
  initLogger();
  QCoro::waitFor(_Store::init());
  UserProvider::loadUser();
  themeService();
  ApiClient::initialize({{"Accept", "application/json"}}, {std::make_shared<AuthInterceptor>()});
  UserEntity user;
  user.uid = "bench";
  user.userId = "1";
  UserProvider::onLogin(user, AuthToken("t"), RefreshToken("r"));
  return true;
}

}  // namespace bench
