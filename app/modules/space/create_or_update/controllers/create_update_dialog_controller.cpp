/*
 * Holds what the space dialog edits, apart from its widgets, and checks the title before a submit.
 */
#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"

#include <QDebug>

#include "app/data/config/app_logger.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/navigator.h"

void CreateUpdateDialogController::onInit() {
  QString arguments;
  // QDebug writes into the string here, which turns arguments of any printable type into text for
  // the log.
  QDebug(&arguments).noquote() << reactive::Navigator::routeArguments();
  logI(QStringLiteral("CreateUpdateDialogController: ") + arguments);
}

bool CreateUpdateDialogController::isValid() {
  // A title of spaces alone fails; the stored text is not trimmed.
  if (!titleController().trimmed().isEmpty()) return true;
  MyToast::myShowToast(QStringLiteral("Space Name should not be blank"), 2);
  return false;
}

void CreateUpdateDialogController::reset() {
  isEdit.set(false);
  editSpaceId.set(QString());
  titleController.set(QString());
  descriptionController.set(QString());
  instructionsController.set(QString());
}
