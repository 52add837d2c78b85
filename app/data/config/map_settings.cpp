/*
 * Builds the map tile loader from environment variables, with a default wherever one is unset or
 * holds only white space.
 */
#include "app/data/config/map_settings.h"

#include <QCoreApplication>

#include "app/data/config/app_settings.h"
#include "build_settings.h"
#include "platform/map/tile_loader.h"

namespace {
QString env(const char* name) { return qEnvironmentVariable(name).trimmed(); }
}  // namespace

QString MapSettings::tileHost() {
  const QString host = env("VARNEL_MAP_TILE_HOST");
  return host.isEmpty() ? QStringLiteral("tile.openstreetmap.org") : host;
}

QString MapSettings::tileUrlTemplate() {
  const QString full = env("VARNEL_MAP_TILE_URL");
  // A whole template wins, so the host variable has no effect while this one is set.
  if (!full.isEmpty()) return full;
  return QStringLiteral("https://{s}.") + tileHost() + QStringLiteral("/{z}/{x}/{y}.png");
}

QByteArray MapSettings::userAgent() {
  const QString ua = env("VARNEL_MAP_USER_AGENT");
  if (!ua.isEmpty()) return ua.toUtf8();
  return QByteArrayLiteral("Varnel/") + QByteArray(build_settings::kVersion) +
         QByteArrayLiteral(" (desktop; +https://varnel.ai)");
}

map::TileLoader* MapSettings::tileLoader() {
  // Runs once, at the first call: later changes to the environment do not reach the loader, and
  // the application object must exist by then to be handed over.
  static map::TileLoader* loader = [] {
    map::TileLoader::Options o;
    o.urlTemplate = tileUrlTemplate();
    o.userAgent = userAgent();
    o.diskCacheDir = AppSettings::dataDir() + QStringLiteral("/cache/tiles");
    o.timeoutMs = AppSettings::httpTimeoutMs();
    return new map::TileLoader(o, QCoreApplication::instance());
  }();
  return loader;
}
