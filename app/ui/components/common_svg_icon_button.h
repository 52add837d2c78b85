// A round icon chip: 24 high with fully rounded ends, a 1.5 px border, the icon 12 px wide.
#pragma once

#include <QColor>
#include <functional>
#include <optional>

#include "platform/widgets/svg_icon_button.h"

struct CommonSvgIconButtonOptions {
  std::optional<QColor> iconColor{};        // none: white (dark), black (light)
  std::optional<QColor> backgroundColor{};  // none: the theme's iconButtonBackground
  std::function<void()> onTap{};
};

class CommonSvgIconButton : public widgets::SvgIconButton {
  Q_OBJECT
 public:
  using Options = CommonSvgIconButtonOptions;
  explicit CommonSvgIconButton(const QString& asset, Options options = {}, QWidget* parent = nullptr);

 private:
  void applyTheme();
  Options options_;
};
