/*
 * Builds the form for creating or editing a space and keeps its texts in a shared controller.
 * open() finds the controller, constructs the dialog, which first copies the given space into the
 * controller and then fills its fields from there, and shows it in an overlay. Edits flow back
 * into the controller as they are made, and submit() reads them from it, not from the widgets.
 * Since the controller outlives a single dialog, open() ties its reset to the overlay's end;
 * otherwise the next dialog would start with the old texts and mode.
 */
#include "app/modules/space/create_or_update/views/create_update_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"

using namespace space_widgets;

namespace {
// A field of several lines that shows up to four of them and scrolls beyond.
QPlainTextEdit* manyLines(const QString& name, const QString& hint, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(name);
  edit->setPlaceholderText(hint);
  // Tab moves on to the next field instead of inserting a tab character, so the form can be walked
  // through by keyboard.
  edit->setTabChangesFocus(true);
  edit->setFont(AppTextStyles::style14400Sans().font());
  // Measured after setFont, because the height depends on that font: a line spacing of 20 gives 20
  // * 4 + 18 = 98 pixels.
  const int line = edit->fontMetrics().lineSpacing();
  edit->setFixedHeight(line * 4 + 18);
  return edit;
}

QLabel* labelWithOptional(const QString& text, bool optional, QWidget* parent) {
  // The window width is read once, when the label is made: 1200 and above takes the larger style,
  // 1199 the smaller. Resizing the window later does not choose again.
  const TextStyle style = appWindowWidth() >= 1200 ? AppTextStyles::style16500Sans() : AppTextStyles::style14500Sans();
  auto* label = themedLabel(text, style, parent);
  if (optional) {
    label->setTextFormat(Qt::RichText);
    // The label is rich text from here on, so the caption is escaped before the lighter
    // "(Optional)" is added to it.
    label->setText(text.toHtmlEscaped() + QStringLiteral(" <span style=\"font-weight:400\">(Optional)</span>"));
  }
  return label;
}
}  // namespace

CreateUpdateDialog::CreateUpdateDialog(Args args, CreateUpdateDialogController* controller, QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      controller_(controller ? controller : reactive::Deps::find<CreateUpdateDialogController>()) {
  setObjectName(QStringLiteral("createUpdateDialog"));
  // Must come before the fields are built, as they take their first text from the controller. A
  // missing title, description or instructions becomes an empty text. Without a space id nothing
  // is written, so the dialog shows whatever the controller holds at that moment.
  if (args_.spaceId) {
    controller_->isEdit.set(true);
    controller_->editSpaceId.set(*args_.spaceId);
    controller_->titleController.set(args_.title.value_or(QString()));
    controller_->descriptionController.set(args_.description.value_or(QString()));
    controller_->instructionsController.set(args_.instructions.value_or(QString()));
  }
  // Read once: the heading, the optional marks, the help text and the button caption keep this
  // mode for the dialog's whole life.
  const bool edit = controller_->isEdit();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 20);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  auto* heading = themedLabel(edit ? QStringLiteral("Edit Space Details") : QStringLiteral("Create a Space"),
                              AppTextStyles::style20600Sans(), this);
  heading->setObjectName(QStringLiteral("dialogHeading"));
  header->addWidget(heading, 1);
  auto* close = closeButton(this);
  connect(close, &QAbstractButton::clicked, this, [this] { AppDialogs::closeDialog(this); });
  header->addWidget(close);
  column->addLayout(header);
  column->addWidget(new AppDivider(this));
  column->addSpacing(4);

  column->addWidget(labelWithOptional(QStringLiteral("Title"), false, this));
  title_ = new QLineEdit(this);
  title_->setObjectName(QStringLiteral("teamSpace"));
  title_->setPlaceholderText(QStringLiteral("Team Space"));
  title_->setFont(AppTextStyles::style14400Sans().font());
  title_->setMinimumHeight(40);
  title_->setText(controller_->titleController());
  // textEdited reports only what the user types. A later setText from code would change the field
  // but not the controller, and so not what is submitted.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) { controller_->titleController.set(t); });
  // description_ is created further down; the lambda reads the member when Return is pressed, and
  // by then it is set.
  connect(title_, &QLineEdit::returnPressed, this, [this] { description_->setFocus(); });
  column->addWidget(title_);

  column->addSpacing(4);
  // The optional mark is shown in create mode only.
  column->addWidget(labelWithOptional(QStringLiteral("Description"), !edit, this));
  description_ = manyLines(QStringLiteral("description"),
                           QStringLiteral("A collaborative space for discussing latest insights..."), this);
  description_->setPlainText(controller_->descriptionController());
  // Unlike the title's signal, textChanged also fires for text set by code. Connecting after
  // setPlainText keeps the first fill from being written back to the controller.
  connect(description_, &QPlainTextEdit::textChanged, this,
          [this] { controller_->descriptionController.set(description_->toPlainText()); });
  column->addWidget(description_);

  column->addSpacing(4);
  column->addWidget(labelWithOptional(QStringLiteral("Custom Instructions"), !edit, this));
  if (!edit) {
    auto* help = themedLabel(QStringLiteral("Give instructions to the AI that affects every thread in this space."),
                             AppTextStyles::style12400Sans(), this);
    help->setObjectName(QStringLiteral("instructionsHelp"));
    help->setWordWrap(true);
    column->addWidget(help);
  }
  instructions_ =
      manyLines(QStringLiteral("instructions"),
                QStringLiteral("Always respond in a formal tone and prioritize data-driven insights..."), this);
  instructions_->setPlainText(controller_->instructionsController());
  connect(instructions_, &QPlainTextEdit::textChanged, this,
          [this] { controller_->instructionsController.set(instructions_->toPlainText()); });
  column->addWidget(instructions_);

  column->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  // Cancel and the close button only close the dialog; clearing the form is left to the handler
  // that open() attaches to the overlay.
  cancel_ = outlinedButton(
      QStringLiteral("Cancel"), [this] { AppDialogs::closeDialog(this); }, CommonButton::kFullWidth, this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  submit_ = filledButton(
      edit ? QStringLiteral("Edit") : QStringLiteral("Continue"), [this] { submit(); }, CommonButton::kFullWidth, this);
  submit_->setObjectName(QStringLiteral("submitButton"));
  buttons->addWidget(cancel_, 1);
  buttons->addWidget(submit_, 1);
  column->addLayout(buttons);

  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// Validation shows its own message, so a blank title simply ends here with the dialog still open.
// The texts are trimmed on the way out: "  Team  " is handed over as "Team", while the controller
// keeps the spaces. Without a callback a valid submit does nothing.
void CreateUpdateDialog::submit() {
  if (!controller_->isValid()) return;
  if (args_.onSubmit) {
    args_.onSubmit(controller_->titleController().trimmed(), controller_->descriptionController().trimmed(),
                   controller_->instructionsController().trimmed());
  }
}

void CreateUpdateDialog::applyTheme() {
  const AppTheme& t = currentTheme();
  setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit { background: transparent; color: %1; border: 1px solid %2;"
                               " border-radius: 8px; padding: 6px 10px; }"
                               "QLineEdit:focus, QPlainTextEdit:focus { border-color: %3; }")
                    .arg(t.textColor.name(), t.inputBorder.name(), t.inputFocused.name()));
  // The style sheet sets the colour of typed text, so the hints get theirs from the palette. The
  // casts give the list a single element type, which the loop needs because the fields are of
  // different classes.
  for (QWidget* field :
       {static_cast<QWidget*>(title_), static_cast<QWidget*>(description_), static_cast<QWidget*>(instructions_)}) {
    QPalette p = field->palette();
    p.setColor(QPalette::PlaceholderText, t.formLabel);
    field->setPalette(p);
  }
}

widgets::ModalOverlay* CreateUpdateDialog::open(Args args, QWidget* context) {
  auto* controller = reactive::Deps::find<CreateUpdateDialogController>();
  auto* dialog = new CreateUpdateDialog(std::move(args), controller);
  AppDialogs::Frame frame;
  // Leaves 32 pixels of the window's width free until the limit is reached: a window of 400 gives
  // 368, one of 800 gives 560.
  frame.preferredWidth = qMin(560, int(appWindowWidth()) - 32);
  frame.backgroundColor = currentTheme().popupBackground;
  auto* overlay = AppDialogs::openDialog(dialog, frame, context);
  // The constructor may already have put the space into the controller, so a dialog that did not
  // open has to clear it here; no finished signal will do it.
  if (!overlay) {
    controller->reset();
    return nullptr;
  }
  QPointer<CreateUpdateDialogController> guard(controller);
  // With the controller as context the connection ends when the controller is destroyed, and the
  // guarded pointer is null from then on, so a late finish resets nothing.
  QObject::connect(overlay, &widgets::ModalOverlay::finished, controller, [guard] {
    if (guard) guard->reset();
  });
  return overlay;
}
