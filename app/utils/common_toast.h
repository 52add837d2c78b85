// Short notifications at the top right of the window: 1 success, 2 error, anything else information.
#pragma once

#include <QString>
#include <functional>

class MyToast {
 public:
  // Shows one toast and returns at once; it closes by itself after 2 seconds.
  static void myShowToast(const QString& message, int kind = 3);
  // Tests watch what would be shown (nullptr: the real toast).
  using Sink = std::function<void(const QString& message, int kind)>;
  static void setSink(Sink sink);
};
