/*
 * Draws its one-pixel line by filling the widget with the Window palette role, and reloads that
 * role when the theme changes.
 */
#include "app/ui/components/app_divider.h"

#include "app/ui/components/theme_follow.h"

AppDivider::AppDivider(QWidget* parent, Colour colour) : QWidget(parent), colour_(colour) {
  setObjectName(QStringLiteral("divider"));
  setFixedHeight(1);
  setAutoFillBackground(true);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void AppDivider::applyTheme() {
  QPalette p = palette();
  p.setColor(QPalette::Window, appTheme().*colour_);
  setPalette(p);
}
