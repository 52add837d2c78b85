// The blocking loading overlay and its content view.
#pragma once

#include <QColor>

// The overlay's global style, set at start-up.
struct LoaderStyle {
  bool custom = true;
  QColor background = Qt::transparent;
  bool boxShadow = false;
  QColor maskColor = QColor(0, 0, 0, 128);
  bool userInteractions = false;
};

class Loader {
 public:
  static void configure(const LoaderStyle& style);
  static const LoaderStyle& style();
};
