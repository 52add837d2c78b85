// The design module's snackbar routine: despite its name it shows a toast, of the kind of the state.
#pragma once

#include <QString>

namespace fenmark {

enum class SnackbarState { success, danger, defaultState };

void appSnackbar(const QString& text, SnackbarState snackbarState = SnackbarState::defaultState);

}  // namespace fenmark
