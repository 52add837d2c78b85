// A toast with the kind of a SnackbarState (despite its name it shows a toast).
#pragma once

#include <QString>

#include "app/data/config/app_enums.h"

void appSnackbar(const QString& text, SnackbarState snackbarState = SnackbarState::defaultState);
