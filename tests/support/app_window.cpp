#include "tests/support/app_window.h"

#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_startup.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/routes/app_pages.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_utils.h"
#include "app/utils/common_toast.h"
#include "fenmark/app/routes/app_pages.h"
#include "platform/reactive/deps.h"
#include "platform/widgets/modal_overlay.h"

namespace testing {

bool AppWindow::start() {
  initLogger();
  server_ = std::make_unique<devserver::Server>();
  if (!server_->start()) return false;
  qputenv("VARNEL_API_BASE_URL", server_->baseUrl().c_str());
  qputenv("VARNEL_IP_ECHO_URL", server_->ipEchoUrl().c_str());
  qputenv("VARNEL_SYSTEM_THEME", "light");
  _wireFacades();
  MyToast::setSink([this](const QString& message, int kind) { toasts_.append({message, kind}); });
  QList<reactive::RouteEntry> routes = AppPages::routes();
  routes += fenmark::AppPages::fenmarkModule();
  reactive::RouteTable::set(routes);
  window_ = new QWidget;
  window_->resize(1280, 800);
  root_ = new reactive::Navigator(0, window_);
  root_->resize(window_->size());
  window_->show();
  if (!QTest::qWaitForWindowExposed(window_)) return false;
  host_ = std::make_unique<engine::WidgetHost>(window_, QStringList());
  engine::setCurrentHost(host_.get());
  return true;
}

AppWindow::~AppWindow() {
  MyToast::setSink({});
  engine::setCurrentHost(nullptr);
  host_.reset();
  delete window_;
  if (server_) server_->stop();
}

void AppWindow::reset(bool logRequests) {
  store_ = std::make_unique<IsolatedStore>();
  UserProvider::loadUser();
  reactive::Deps::reset();
  reactive::Deps::put(new ThemeService, {}, true);
  runTaskValue(themeService()->init());
  toasts_.clear();
  server_->clearRequests();
  server_->clearReplyOverrides();
  ApiClient::resetForTests();
  QList<std::shared_ptr<HttpInterceptor>> interceptors{std::make_shared<AuthInterceptor>()};
  if (logRequests) interceptors.append(std::make_shared<LoggingInterceptor>());
  ApiClient::initialize({{"Accept", "application/json"}}, interceptors);
}

void AppWindow::clear() {
  while (widgets::ModalOverlay::topmost(window_) && AppDialogs::closeTopDialog()) {
  }
  Loader::dismiss();
  setAppWindowWidthOverride(std::nullopt);
  root_->offAllNamed(AppRoutes::faq);
  QTest::qWait(20);
  reactive::Deps::reset();
  store_.reset();
}

bool AppWindow::signIn(const QString& email, const QString& password) { return testing::signIn(email, password); }

}  // namespace testing
