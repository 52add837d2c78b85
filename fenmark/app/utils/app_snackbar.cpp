/*
 * Shows a toast of kind state plus one: success 1, defaultState 3.
 */
#include "fenmark/app/utils/app_snackbar.h"

#include "app/utils/common_toast.h"

namespace fenmark {

void appSnackbar(const QString& text, SnackbarState snackbarState) {
  MyToast::myShowToast(text, int(snackbarState) + 1);
}

}  // namespace fenmark
