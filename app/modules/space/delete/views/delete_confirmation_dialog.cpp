/*
 * Builds the delete question as a widget and opens it in a modal frame. The constructor hands the
 * space's id to the controller, and the buttons then part ways: closing and cancelling end the
 * dialog here, while deleting starts the controller's coroutine, which closes the dialog itself
 * once the backend accepts.
 */
#include "app/modules/space/delete/views/delete_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/space/delete/controllers/delete_confirmation_dialog_controller.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

using namespace space_widgets;

DeleteConfirmationDialog::DeleteConfirmationDialog(const QString& spaceId,
                                                   DeleteConfirmationDialogController* controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : reactive::Deps::find<DeleteConfirmationDialogController>()) {
  setObjectName(QStringLiteral("deleteConfirmationDialog"));
  // A registered controller serves one dialog after another, so the id must be set before Delete
  // can be tapped; otherwise onSubmit would send the id of an earlier dialog.
  controller_->spaceId.set(spaceId);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 10, 10, 20);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  auto* close = closeButton(this);
  connect(close, &QAbstractButton::clicked, this, [this] { AppDialogs::closeDialog(this); });
  top->addWidget(close);
  column->addLayout(top);
  auto* question = themedLabel(QStringLiteral("Are you sure you want to\ndelete this space?"),
                               AppTextStyles::style16500Sans(), this);
  question->setObjectName(QStringLiteral("deleteQuestion"));
  question->setAlignment(Qt::AlignCenter);
  column->addWidget(question);
  column->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 0, 6, 0);
  buttons->setSpacing(12);
  cancel_ = outlinedButton(
      QStringLiteral("Cancel"), [this] { AppDialogs::closeDialog(this); }, CommonButton::kFullWidth, this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  // The tap only starts the coroutine and returns. Nothing closes the dialog here, because a
  // refused delete has to leave it open for another try.
  delete_ = new CommonButton(QStringLiteral("Delete"),
                             {.onTap = [this] { reactive::spawn(controller_->onSubmit(), "deleteSpace"); },
                              .backgroundColor = currentTheme().destructiveButton,
                              .height = 44,
                              .width = CommonButton::kFullWidth,
                              .textStyle = AppTextStyles::style14600Sans().copyWith(currentTheme().onError)},
                             this);
  delete_->setObjectName(QStringLiteral("deleteButton"));
  // Equal stretch gives both buttons the same share of the row.
  buttons->addWidget(cancel_, 1);
  buttons->addWidget(delete_, 1);
  column->addLayout(buttons);
}

widgets::ModalOverlay* DeleteConfirmationDialog::open(const QString& spaceId, QWidget* context) {
  AppDialogs::Frame frame;
  // Caps the width at 380 and keeps 32 pixels of the window free: a 360 pixel window gives 328, a
  // 1000 pixel one 380.
  frame.preferredWidth = qMin(380, int(appWindowWidth()) - 32);
  frame.backgroundColor = currentTheme().popupBackground;
  return AppDialogs::openDialog(new DeleteConfirmationDialog(spaceId), frame, context);
}
