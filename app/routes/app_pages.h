// The application's table of named routes.
#pragma once

#include <QList>

#include "platform/reactive/routes.h"

struct AppPages {
  static QList<reactive::RouteEntry> routes();
  // Opens the sign-in page on the root navigator; while this build has no such page the user is
  // told so instead of a tap that does nothing.
  static void openLogin();
};
