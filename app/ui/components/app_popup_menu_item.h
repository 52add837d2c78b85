// Popup menus in the application's look: black (dark) or white (light), rounded corners, a soft
// shadow; and the entries built for them.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <optional>

#include "platform/widgets/popup_menu_panel.h"

class QWidget;

// One entry of a popup menu.
using AppPopupMenuEntry = widgets::PopupMenuEntry;

struct AppPopupMenuItemOptions {
  std::optional<QColor> optionColor{};  // icon tint and text colour (none: the theme's)
  QString svgAsset{};                   // empty: no icon
};

class AppPopupMenuItem {
 public:
  using Options = AppPopupMenuItemOptions;
  // An entry 40 high: the 18 x 18 icon and a 6 px gap when an asset is given, then the text in
  // style14400Sans. Choosing it hands `value` to the menu's owner.
  template <typename T>
  static AppPopupMenuEntry build(const QString& text, const T& value, const Options& options = {}) {
    return buildEntry(text, QVariant::fromValue(value), options);
  }
  static AppPopupMenuEntry buildEntry(const QString& text, const QVariant& value, const Options& options = {});
};

struct AppPopupMenuPlacement {
  int maxWidth = 280;
  int maxHeight = 0;  // 0: as tall as the entries
  int minWidth = 112;
  qreal elevation = 4;
};

class AppPopupMenu {
 public:
  using Placement = AppPopupMenuPlacement;
  // Opens a menu of `entries` below `anchor` (its left edge at the anchor's left edge, its top at
  // the anchor's bottom). `onSelected` receives the chosen entry's value; `onClosed` runs when the
  // menu closes, chosen or not.
  static widgets::PopupMenuPanel* showBelow(QWidget* anchor, const QList<AppPopupMenuEntry>& entries,
                                            std::function<void(const QVariant&)> onSelected,
                                            std::function<void()> onClosed = {}, Placement placement = {});
  // Opens the menu above `anchor` (its bottom at the anchor's top, its right edge at the anchor's
  // right edge), moved as far as needed to lie wholly inside the anchor's window.
  static widgets::PopupMenuPanel* showAbove(QWidget* anchor, const QList<AppPopupMenuEntry>& entries,
                                            std::function<void(const QVariant&)> onSelected,
                                            std::function<void()> onClosed = {}, Placement placement = {});
  // The same at a point of the screen.
  static widgets::PopupMenuPanel* showAt(const QPoint& globalPos, const QList<AppPopupMenuEntry>& entries,
                                         std::function<void(const QVariant&)> onSelected,
                                         std::function<void()> onClosed = {}, Placement placement = {},
                                         QWidget* parent = nullptr);
  // The look of the current theme.
  static widgets::PopupMenuPanel::Look look(const Placement& placement = {});
  // The menu open now (nullptr when none).
  static widgets::PopupMenuPanel* current();
};
