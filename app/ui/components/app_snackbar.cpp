/*
 * Shows a toast whose kind is the state's number plus one.
 */
#include "app/ui/components/app_snackbar.h"

#include "app/utils/common_toast.h"

void appSnackbar(const QString& text, SnackbarState snackbarState) {
  MyToast::myShowToast(text, int(snackbarState) + 1);
}
