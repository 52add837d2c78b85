// Short notifications at the top right of the window: kind 1 success (green), 2 error (red),
// anything else information (blue). The facade only hands the message on: start-up installs the
// sink that shows it (the toast cards of ui/components), tests install one that records it.
#pragma once

#include <QColor>
#include <QString>
#include <functional>

class MyToast {
 public:
  // Shows one toast through the installed sink and returns at once.
  static void myShowToast(const QString& message, int kind = 3);
  // Where toasts go; without a sink they are only logged.
  using Sink = std::function<void(const QString& message, int kind)>;
  static void setSink(Sink sink);

  static QColor colorForKind(int kind);
  static QString iconForKind(int kind);  // SVG asset path
};
