// The whole client in a test window against the test's backend: the route table and the facades
// that start-up wires, a 1280 x 800 window with the root navigator and the engine host.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "devserver/src/server.h"
#include "tests/support/backend.h"
#include "platform/engine/widget_host.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/routes.h"
#include "tests/support/test_support.h"

namespace testing {

// A plain window, shown and exposed, as the current host of dialogs, toasts and the loader: the
// set-up of the kit's widget tests. The window is made on first use of window(), so a test can
// fill it before it is shown, and is deleted by close() or with this.
class HostWindow {
 public:
  ~HostWindow() { close(); }
  QWidget* window();
  // Shows the window at `size`, waits until it is exposed and makes it the current host.
  bool show(QSize size = QSize(1000, 600));
  // No current host; the window deleted.
  void close();

 private:
  QWidget* window_ = nullptr;
  std::unique_ptr<engine::WidgetHost> host_;
};

class AppWindow {
 public:
  // The window and its root navigator are made here, shown by start().
  AppWindow();
  // Starts the backend and shows the window; false when either did not start.
  bool start();
  ~AppWindow();

  Backend& backend() { return backend_; }
  devserver::Server& server() { return backend_.server(); }
  QWidget* window() const { return window_; }
  reactive::Navigator* root() const { return root_; }
  // The store of the running test (between reset() and clear()).
  IsolatedStore& store() const { return backend_.store(); }
  // The toasts shown since reset(), message and kind, oldest first.
  QList<QPair<QString, int>>& toasts() { return backend_.toasts(); }

  // Before each test: the backend's reset (with the authorization interceptor and, with
  // `logRequests`, the logging one after it, as start-up installs them) and the light theme.
  void reset(bool logRequests = false);
  // After each test: closes the dialogs, the loader and every page, drops the registrations and
  // the window width a test set.
  void clear();
  // Signs in through the backend, as the login page does; false when the backend refused.
  bool signIn(const QString& email, const QString& password) { return backend_.signIn(email, password); }
  bool signInDemo() { return backend_.signInDemo(); }
  Account signInFresh(const QString& prefix) { return backend_.signInFresh(prefix); }
  std::size_t sent(const std::string& path) const { return backend_.sent(path); }

 private:
  Backend backend_;
  std::unique_ptr<engine::WidgetHost> host_;
  QWidget* window_ = nullptr;
  reactive::Navigator* root_ = nullptr;
};

// A page that is a label showing `text`: a stand-in for a page the test does not look into.
reactive::RouteEntry labelPage(const QString& route, const QString& text);
// Sets the client's pages as the route table, with labels for the chat ("chat") and the navigation
// shell ("shell"), for the tests of the pages that lead into them; the shell's stand-in hands the
// arguments it was opened with to `*shellArguments`, which starts empty.
void usePagesWithStandIns(QVariant* shellArguments);

// The base of a test class of the whole client, with the names its tests use for its parts.
class AppTest : public QObject {
 protected:
  AppWindow app;
  devserver::Server* server = &app.server();
  QWidget* window = app.window();
  reactive::Navigator* root = app.root();
  QList<QPair<QString, int>>& toasts = app.toasts();
  std::size_t sent(const std::string& path) const { return app.sent(path); }
};

}  // namespace testing
