#pragma once

#include <QList>

#include "platform/reactive/routes.h"

namespace fenmark {
struct AppPages {
  // "/fenmark": the design dashboard.
  static QList<reactive::RouteEntry> fenmarkModule();
};
}  // namespace fenmark
