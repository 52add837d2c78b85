#pragma once

namespace fenmark {
// The dashboard route's registrations: its controller, created at its first look-up.
struct DashboardBinding {
  static void dependencies();
};
}  // namespace fenmark
