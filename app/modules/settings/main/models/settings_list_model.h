// One row of the settings screen.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "app/utils/app_texts_styles.h"

struct SettingsListModel {
  // What the row shows at its end; the view builds it.
  enum class Trailing { none, darkModeSwitch, deleteAllButton, text };

  QString title;
  std::optional<TextStyle> titleStyle;  // none: style14500Sans
  std::optional<QString> icon;          // SVG asset path of the leading icon
  Trailing trailing = Trailing::none;
  QString trailingText;         // for Trailing::text
  std::function<void()> onTap;  // may be empty
};
