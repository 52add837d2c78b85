#include "app/ui/components/app_popup_menu_item.h"

#include <QWidget>

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

namespace {
QPointer<widgets::PopupMenuPanel>& currentMenu() {
  static QPointer<widgets::PopupMenuPanel> m;
  return m;
}
}  // namespace

AppPopupMenuEntry AppPopupMenuItem::buildEntry(const QString& text, const QVariant& value, const Options& options) {
  AppPopupMenuEntry e;
  e.text = text;
  e.value = value;
  e.height = 40;
  e.iconSize = QSize(18, 18);
  e.iconGap = 6;
  if (!options.svgAsset.isEmpty()) e.iconPath = AppSvgWidget::resourcePath(options.svgAsset);
  e.iconColor = options.optionColor;
  e.textColor = options.optionColor;
  e.font = AppTextStyles::style14400Sans().font();
  return e;
}

widgets::PopupMenuPanel::Look AppPopupMenu::look(const Placement& placement) {
  const AppTheme& theme = appTheme();
  widgets::PopupMenuPanel::Look l;
  l.background = theme.popupBackground;
  l.text = theme.textColor;
  l.icon = l.text;
  // Hover as the theme's menu overlay; on black a faint light tint keeps white text readable.
  l.hover = theme.popupItemHover;
  l.border = theme.popupItemBorder;
  l.radius = 12;
  l.elevation = placement.elevation;
  l.font = AppTextStyles::style14400Sans().font();
  l.minWidth = placement.minWidth;
  l.maxWidth = placement.maxWidth;
  l.maxHeight = placement.maxHeight;
  return l;
}

namespace {
// A menu in the application's look, not yet shown; it becomes the current menu.
widgets::PopupMenuPanel* makeMenu(const QList<AppPopupMenuEntry>& entries,
                                  std::function<void(const QVariant&)> onSelected, std::function<void()> onClosed,
                                  const AppPopupMenuPlacement& placement, QWidget* parent) {
  auto* menu = new widgets::PopupMenuPanel(parent);
  menu->setLook(AppPopupMenu::look(placement));
  menu->setEntries(entries);
  if (onSelected) QObject::connect(menu, &widgets::PopupMenuPanel::triggered, menu, std::move(onSelected));
  if (onClosed) QObject::connect(menu, &widgets::PopupMenuPanel::closed, menu, std::move(onClosed));
  currentMenu() = menu;
  return menu;
}
}  // namespace

widgets::PopupMenuPanel* AppPopupMenu::showAt(const QPoint& globalPos, const QList<AppPopupMenuEntry>& entries,
                                              std::function<void(const QVariant&)> onSelected,
                                              std::function<void()> onClosed, Placement placement, QWidget* parent) {
  auto* menu = makeMenu(entries, std::move(onSelected), std::move(onClosed), placement, parent);
  menu->popupAt(globalPos);
  return menu;
}

widgets::PopupMenuPanel* AppPopupMenu::showBelow(QWidget* anchor, const QList<AppPopupMenuEntry>& entries,
                                                 std::function<void(const QVariant&)> onSelected,
                                                 std::function<void()> onClosed, Placement placement) {
  if (!anchor) return nullptr;
  auto* menu = makeMenu(entries, std::move(onSelected), std::move(onClosed), placement, anchor);
  // Under the anchor's left edge, moved left where the card would pass the window's right edge
  // (an anchor at the end of a row); above the anchor where it would pass the window's bottom (the
  // drawer's Account button), and moved up as far as it must where it fits neither way.
  const int m = menu->margin();
  const QSize card = menu->sizeHint() - QSize(2 * m, 2 * m);
  const QWidget* window = anchor->window();
  const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
  QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
  at.setX(qBound(inside.left(), at.x(), qMax(inside.left(), inside.right() + 1 - card.width())));
  if (at.y() + card.height() > inside.bottom() + 1) {
    const int above = anchor->mapToGlobal(QPoint(0, 0)).y() - card.height();
    at.setY(above >= inside.top() ? above : qMax(inside.top(), inside.bottom() + 1 - card.height()));
  }
  menu->popupAt(at);
  return menu;
}

widgets::PopupMenuPanel* AppPopupMenu::showAbove(QWidget* anchor, const QList<AppPopupMenuEntry>& entries,
                                                 std::function<void(const QVariant&)> onSelected,
                                                 std::function<void()> onClosed, Placement placement) {
  if (!anchor) return nullptr;
  auto* menu = makeMenu(entries, std::move(onSelected), std::move(onClosed), placement, anchor);
  // The card is the panel without its shadow margin; popupAt places the card's corner.
  const int m = menu->margin();
  const QSize card = menu->sizeHint() - QSize(2 * m, 2 * m);
  const QWidget* window = anchor->window();
  const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
  const QPoint anchorTopRight = anchor->mapToGlobal(QPoint(anchor->width(), 0));
  QPoint at(anchorTopRight.x() - card.width(), anchorTopRight.y() - 4 - card.height());
  at.setX(qBound(inside.left(), at.x(), qMax(inside.left(), inside.right() + 1 - card.width())));
  at.setY(qBound(inside.top(), at.y(), qMax(inside.top(), inside.bottom() + 1 - card.height())));
  menu->popupAt(at);
  return menu;
}

widgets::PopupMenuPanel* AppPopupMenu::current() { return currentMenu(); }
