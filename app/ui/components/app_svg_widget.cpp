/*
 * Resolves an asset path for the base SvgIcon and keeps its tint current. Construction, setColor()
 * and theme changes all end in applyColor(), which passes on effectiveColor().
 */
#include "app/ui/components/app_svg_widget.h"

#include "app/data/config/theme_service.h"
#include "app/data/config/env_config.h"
#include "app/ui/components/theme_follow.h"

AppSvgWidget::AppSvgWidget(const QString& asset, QWidget* parent) : AppSvgWidget(asset, Options{}, parent) {}

AppSvgWidget::AppSvgWidget(const QString& asset, const Options& options, QWidget* parent)
    : widgets::SvgIcon(resourcePath(asset), parent), options_(options) {
  setFit(options_.fit);
  setIconSize(options_.width, options_.height);
  applyColor();
  followTheme(this, [this] { applyColor(); });
}

QString AppSvgWidget::resourcePath(const QString& asset) {
  // Resource paths and absolute file paths pass through unchanged; anything else goes through
  // assetPath().
  if (asset.startsWith(QLatin1String(":/")) || asset.startsWith(QLatin1Char('/'))) return asset;
  return assetPath(asset);
}

QColor AppSvgWidget::themeColor() { return appTheme().textColor; }

QPixmap AppSvgWidget::pixmap(const QString& asset, const QSize& size, std::optional<QColor> color, qreal dpr) {
  return widgets::renderSvg(resourcePath(asset), size, color, dpr);
}

void AppSvgWidget::setColor(std::optional<QColor> color) {
  options_.color = color;
  applyColor();
}

// keepOwnColors wins over a set colour, so setColor() then stores its value without a visible
// effect. Otherwise an unset colour falls back to the theme's text colour.
std::optional<QColor> AppSvgWidget::effectiveColor() const {
  if (options_.keepOwnColors) return std::nullopt;
  return options_.color ? *options_.color : themeColor();
}

void AppSvgWidget::applyColor() { setTint(effectiveColor()); }
