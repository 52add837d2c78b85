/*
 * Sets up an icon button of fixed size from its options: a click runs the optional handler, and
 * the colours are applied at construction and again when the theme changes.
 */
#include "app/ui/components/common_svg_icon_button.h"

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"

CommonSvgIconButton::CommonSvgIconButton(const QString& asset, Options options, QWidget* parent)
    : widgets::SvgIconButton(AppSvgWidget::resourcePath(asset), parent), options_(std::move(options)) {
  setFixedButtonSize(QSize(36, 24));
  setIconPixelSize(QSize(12, 12));
  setCornerRadius(-1);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (options_.onTap) options_.onTap();
  });
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void CommonSvgIconButton::applyTheme() {
  const AppTheme& theme = appTheme();
  // A colour given in the options outlasts theme changes; one left out is read from the theme
  // again each time.
  setIconColor(options_.iconColor ? *options_.iconColor : theme.textColor);
  setBackground(options_.backgroundColor ? *options_.backgroundColor : theme.iconButtonBackground);
  setBorder(theme.iconButtonBorder, 1.5);
}
