// The application's table of named routes: name, page and binding (the names alone are in
// app_routes.h).
#pragma once

#include <QList>

#include "platform/reactive/routes.h"

struct AppPages {
  static QList<reactive::RouteEntry> routes();
};
