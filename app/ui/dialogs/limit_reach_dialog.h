// Tells a guest that the free message allowance is used up.
#pragma once

#include <functional>

class QWidget;
namespace widgets {
class ModalOverlay;
}

// `onCreateAccount` runs when "Create Account or Login" is pressed (callers stop speech and open
// "/login"; without one the dialog closes itself and opens "/login" on the root navigator).
widgets::ModalOverlay* showLimitReachDialog(std::function<void()> onCreateAccount, QWidget* context = nullptr);
