// The application's table of named routes.
#pragma once

#include <QList>

#include "platform/reactive/routes.h"

struct AppPages {
  static QList<reactive::RouteEntry> routes();
};
