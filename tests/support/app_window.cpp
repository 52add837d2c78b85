/*
 * Puts widgets into a real, exposed window and makes an engine host on it the current one, which
 * dialogs, toasts and the loader then use. HostWindow does only that, while AppWindow adds the
 * backend, the wired facades, the route table and a root navigator. An AppWindow is started once,
 * then reset() and clear() go around each test. The current host is a plain pointer shared by the
 * process, so both classes unset it before they destroy the host.
 */
#include "tests/support/app_window.h"

#include <QLabel>
#include <QTest>

#include "app/data/config/app_startup.h"
#include "app/data/config/theme_service.h"
#include "app/routes/app_pages.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_utils.h"
#include "fenmark/app/routes/app_pages.h"
#include "platform/reactive/deps.h"
#include "platform/widgets/modal_overlay.h"

namespace testing {

QWidget* HostWindow::window() {
  if (!window_) window_ = new QWidget;
  return window_;
}

bool HostWindow::show(QSize size) {
  window()->resize(size);
  window_->show();
  // On a false return no host has been made, but the window stays until close().
  if (!QTest::qWaitForWindowExposed(window_)) return false;
  host_ = std::make_unique<engine::WidgetHost>(window_, QStringList());
  engine::setCurrentHost(host_.get());
  return true;
}

// The order matters: the current host is unset before it is destroyed, and the host goes before
// the window it was built on. Nulling window_ makes a second call harmless, as when the destructor
// follows an explicit close().
void HostWindow::close() {
  if (host_) engine::setCurrentHost(nullptr);
  host_.reset();
  delete window_;
  window_ = nullptr;
}

AppWindow::AppWindow() {
  window_ = new QWidget;
  window_->resize(1280, 800);
  root_ = new reactive::Navigator(0, window_);
  root_->resize(window_->size());
}

bool AppWindow::start() {
  if (!backend_.start()) return false;
  qputenv("VARNEL_SYSTEM_THEME", "light");
  _wireFacades();
  // Set again after _wireFacades(), so that the recording sink is the last one installed.
  backend_.recordToasts();
  QList<reactive::RouteEntry> routes = AppPages::routes();
  routes += fenmark::AppPages::fenmarkModule();
  reactive::RouteTable::set(routes);
  window_->show();
  if (!QTest::qWaitForWindowExposed(window_)) return false;
  host_ = std::make_unique<engine::WidgetHost>(window_, QStringList());
  engine::setCurrentHost(host_.get());
  return true;
}

AppWindow::~AppWindow() {
  engine::setCurrentHost(nullptr);
  host_.reset();
  // Members are destroyed after this body, so the backend still exists while the window is
  // deleted.
  delete window_;
}

void AppWindow::reset(bool logRequests) {
  backend_.reset(logRequests ? Backend::Client::startUp : Backend::Client::auth);
  reactive::Deps::reset();
  // Put in after the reset, which would otherwise drop it again.
  reactive::Deps::put(new ThemeService, {}, true);
  runTaskValue(themeService()->init());
}

void AppWindow::clear() {
  // The loop also ends when closeTopDialog() returns false, so an overlay it cannot close does not
  // keep the loop running.
  while (widgets::ModalOverlay::topmost(window_) && AppDialogs::closeTopDialog()) {
  }
  Loader::dismiss();
  setAppWindowWidthOverride(std::nullopt);
  root_->offAllNamed(AppRoutes::faq);
  // Lets the event loop run after the route change, before the backend drops its store.
  QTest::qWait(20);
  backend_.clear();
}

reactive::RouteEntry labelPage(const QString& route, const QString& text) {
  // The text is captured by value because the builder runs after labelPage has returned.
  return {route, [text](const reactive::RouteSettings&) -> QWidget* { return new QLabel(text); }, {}, {}};
}

void usePagesWithStandIns(QVariant* shellArguments) {
  *shellArguments = QVariant();
  QList<reactive::RouteEntry> routes = AppPages::routes();
  routes.removeIf(
      [](const reactive::RouteEntry& r) { return r.name == AppRoutes::responsiveNavBar || r.name == AppRoutes::chat; });
  routes.append(labelPage(AppRoutes::chat, QStringLiteral("chat")));
  routes.append({AppRoutes::responsiveNavBar,
                 [shellArguments](const reactive::RouteSettings& s) -> QWidget* {
                   *shellArguments = s.arguments;
                   return new QLabel(QStringLiteral("shell"));
                 },
                 {},
                 {}});
  reactive::RouteTable::set(routes);
}

}  // namespace testing
