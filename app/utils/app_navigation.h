// Navigation that code below the route table asks for by route name (dialogs, views).
#pragma once

struct AppNavigation {
  // Opens the sign-in page on the root navigator; while this build has no such page the user is
  // told so instead of a tap that does nothing.
  static void openLogin();
};
