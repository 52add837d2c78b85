// Named routes: the table the navigators resolve names against.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

namespace reactive {

struct RouteSettings {
  QString name;
  QVariant arguments;
};

struct RouteEntry {
  QString name;
  std::function<QWidget*(const RouteSettings&)> page;
  std::function<void(const RouteSettings&)> binding;  // may be empty
  QList<RouteEntry> children;                         // addressed as parent name + child name
  // Also serves the names below it: name + "/" + any last segment (a page opened per item).
  bool servesSubNames = false;
};

class RouteTable {
 public:
  static void set(const QList<RouteEntry>& routes);
  static const QList<RouteEntry>& routes();
  // The entry for a full name ("/settings-main/withdraw"), or nullptr. A name without an entry of
  // its own is served by the entry of the name before its last "/" when that one serves sub-names.
  static const RouteEntry* resolve(const QString& name);
};

}  // namespace reactive
