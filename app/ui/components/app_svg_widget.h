// An SVG asset drawn as a single-colour icon: white in the dark theme and black in the light one
// unless a colour is given, or in its own colours when asked to keep them.
#pragma once

#include <QColor>
#include <QPixmap>
#include <optional>

#include "platform/widgets/svg_icon.h"

using BoxFit = widgets::Fit;

class AppSvgWidget : public widgets::SvgIcon {
  Q_OBJECT
 public:
  struct Options {
    std::optional<int> height{};
    std::optional<int> width{};
    std::optional<QColor> color{};  // nullopt: white (dark) or black (light), following the theme
    BoxFit fit = BoxFit::contain;
    bool keepOwnColors = false;  // true: the picture's own colours, `color` ignored
  };

  // `asset` is an asset path such as "assets/svg/backIcon.svg" (a resource path ":/..." works too).
  explicit AppSvgWidget(const QString& asset, QWidget* parent = nullptr);
  AppSvgWidget(const QString& asset, const Options& options, QWidget* parent = nullptr);

  void setColor(std::optional<QColor> color);
  const Options& options() const { return options_; }
  // The colour the icon is drawn in now (nullopt when it keeps its own colours).
  std::optional<QColor> effectiveColor() const;

  // The resource path of an asset path.
  static QString resourcePath(const QString& asset);
  // The default icon colour of the current theme: white (dark) or black (light).
  static QColor themeColor();
  // The asset rendered into a pixmap (for menus and buttons that draw icons themselves).
  static QPixmap pixmap(const QString& asset, const QSize& size, std::optional<QColor> color,
                        qreal devicePixelRatio = 1.0);

 private:
  void applyColor();
  Options options_;
};
