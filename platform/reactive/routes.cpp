/*
 * Flattens the route tree into a hash of full names, so that resolving takes at most two look-ups.
 */
#include "platform/reactive/routes.h"

#include <QHash>

namespace reactive {
namespace {
struct Table {
  QList<RouteEntry> routes;
  QHash<QString, RouteEntry> flat;
};
Table& table() {
  static Table t;
  return t;
}
void flatten(const QString& prefix, const QList<RouteEntry>& list, QHash<QString, RouteEntry>& out) {
  for (const auto& e : list) {
    QString full = prefix + e.name;
    // The first entry with a full name wins, parents before their children.
    if (!out.contains(full)) out.insert(full, e);
    flatten(full, e.children, out);
  }
}
}  // namespace

void RouteTable::set(const QList<RouteEntry>& routes) {
  table().routes = routes;
  // Pointers handed out by resolve die here.
  table().flat.clear();
  flatten({}, routes, table().flat);
}

const QList<RouteEntry>& RouteTable::routes() { return table().routes; }

const RouteEntry* RouteTable::resolve(const QString& name) {
  auto it = table().flat.constFind(name);
  if (it != table().flat.constEnd()) return &it.value();
  const qsizetype cut = name.lastIndexOf(u'/');
  // "/items/7" cuts at 6 and tries "/items"; "/items" (cut 0) and "/items/" (empty last segment)
  // fail.
  if (cut <= 0 || cut == name.size() - 1) return nullptr;
  it = table().flat.constFind(name.left(cut));
  return it != table().flat.constEnd() && it->servesSubNames ? &it.value() : nullptr;
}

}  // namespace reactive
