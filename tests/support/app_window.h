// The whole client in a test window against an in-process devserver: the route table and the
// facades that start-up wires, a 1280 x 800 window with the root navigator and the engine host.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <memory>

#include "devserver/src/server.h"
#include "platform/engine/widget_host.h"
#include "platform/reactive/navigator.h"
#include "tests/support/test_support.h"

namespace testing {

class AppWindow {
 public:
  // Starts devserver and points the settings at it; false when it did not start.
  bool start();
  ~AppWindow();

  devserver::Server& server() { return *server_; }
  QWidget* window() const { return window_; }
  reactive::Navigator* root() const { return root_; }
  // The store of the running test (between reset() and clear()).
  IsolatedStore& store() const { return *store_; }
  // The toasts shown since reset(), message and kind, oldest first: start() installs the sink
  // that records them.
  QList<QPair<QString, int>>& toasts() { return toasts_; }

  // Before each test: a fresh store and session, the light theme, the HTTP client with the
  // authorization interceptor (and, with `logRequests`, the logging one after it, as start-up
  // installs them), no recorded requests or reply overrides.
  void reset(bool logRequests = false);
  // After each test: closes the dialogs, the loader and every page, drops the registrations and
  // the window width a test set.
  void clear();
  // Signs in through the backend, as the login page does; false when the backend refused.
  bool signIn(const QString& email, const QString& password);

 private:
  std::unique_ptr<devserver::Server> server_;
  std::unique_ptr<IsolatedStore> store_;
  std::unique_ptr<engine::WidgetHost> host_;
  QWidget* window_ = nullptr;
  reactive::Navigator* root_ = nullptr;
  QList<QPair<QString, int>> toasts_;
};

}  // namespace testing
