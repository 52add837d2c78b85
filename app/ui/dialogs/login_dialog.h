// The sign-in prompt shown to guests who try a feature that needs an account.
#pragma once

#include <functional>

#include "app/data/config/app_enums.h"

class QWidget;
namespace widgets {
class ModalOverlay;
}

// `onLogin` runs when "Login" is pressed (callers stop speech, close the dialog and open "/login";
// without one the dialog closes itself and opens "/login" on the root navigator). `context` is a
// widget of the window the dialog opens on (none: the application window).
widgets::ModalOverlay* showLogInDialog(std::function<void()> onLogin, QWidget* context, bool isVoiceMode,
                                       ViewEnum view);
