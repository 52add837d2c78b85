// One quick tool of the empty conversation: a pill that writes its title into the prompt and then
// offers its suggested continuations. Every field may be absent; an empty record stands for no
// tool selected.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

struct QuickToolModel {
  std::optional<QString> title;     // written into the prompt, put before each suggestion
  std::optional<QString> label;     // the chip's text
  std::optional<QString> svgAsset;  // the chip's icon
  std::optional<QRgb> color;        // tint of the icon and the chip's foreground
  std::optional<QStringList> suggestions;
  std::optional<bool> needsLogin;  // a guest may not ask the suggestions

  bool isEmpty() const { return !title && !label && !svgAsset && !color && !suggestions && !needsLogin; }
  bool operator==(const QuickToolModel&) const = default;
};
