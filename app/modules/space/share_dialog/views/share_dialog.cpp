/*
 * Builds the dialog that invites someone to a space and passes on the address once it is checked.
 * The constructor lays out the header, the field and the send button, and hands the form to the
 * controller, which needs it before the first check. The button and the field's submit both lead
 * to send(), which validates and then calls the callback. open() puts the widget into a dialog
 * frame; no request to the backend is made here.
 */
#include "app/modules/space/share_dialog/views/share_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/modules/space/share_dialog/controllers/share_dialog_controller.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/widgets/svg_icon_button.h"

using namespace space_widgets;

// A controller passed in wins; otherwise the registered one is looked up, so it must be registered
// before open() is called.
ShareDialog::ShareDialog(OnShare onShare, ShareDialogController* controller, QWidget* parent)
    : QWidget(parent),
      onShare_(std::move(onShare)),
      controller_(controller ? controller : reactive::Deps::find<ShareDialogController>()) {
  setObjectName(QStringLiteral("shareDialog"));
  // The controller can outlive a dialog, so the text of an earlier one is cleared.
  controller_->emailController.set(QString());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 12);
  column->setSpacing(6);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(themedLabel(QStringLiteral("Share this Space"), AppTextStyles::style18600Sans(), this));
  auto* sub = themedLabel(QStringLiteral("Manage who can contribute"), AppTextStyles::style12400Sans(), this);
  titles->addWidget(sub);
  header->addLayout(titles, 1);
  auto* close = closeButton(this);
  connect(close, &QAbstractButton::clicked, this, [this] { AppDialogs::closeDialog(this); });
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addWidget(new AppDivider(this));
  column->addSpacing(4);
  column->addWidget(themedLabel(QStringLiteral("Invite contributors"), AppTextStyles::style14500Sans(), this));

  auto* form = new AppForm(this);
  // Held there by a QPointer, so the link clears itself when the form is destroyed with this
  // dialog.
  controller_->formKey = form;
  AppTextField::Options o;
  o.name = QStringLiteral("email");
  o.keyboardType = TextInputType::emailAddress;
  o.cornerRadius = 8;
  o.validator = &ShareDialogController::validateEmail;
  // Keeps the controller's copy in step with the field; send() reads the field itself.
  o.onChanged = [this](const QString& text) { controller_->emailController.set(text); };
  o.onSubmitted = [this](const QString&) { send(); };
  o.maxErrorLines = 1;
  field_ = new AppTextField(o, this);
  form->add(field_);
  // This local hides the method send() for the rest of the constructor, hence `this->send()` in
  // the click handler.
  auto* send = new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/send.svg")), this);
  send->setObjectName(QStringLiteral("sendButton"));
  send->setAccessibleName(QStringLiteral("Send invitation"));
  send->setFixedButtonSize(QSize(44, 44));
  send->setIconPixelSize(QSize(20, 20));
  send->setCursor(Qt::PointingHandCursor);
  // Captures the pointer by value, because it runs again on a theme change, long after the
  // constructor's locals are gone.
  auto apply = [send] {
    send->setIconColor(currentTheme().textColor);
    send->setHoverColor(currentTheme().menuHover);
  };
  apply();
  followTheme(send, apply);
  connect(send, &QAbstractButton::clicked, this, [this] { this->send(); });
  send_ = send;
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(field_, 1);
  // Top alignment keeps the button beside the input when an error line makes the field taller.
  row->addWidget(send, 0, Qt::AlignTop);
  column->addLayout(row);
}

void ShareDialog::send() {
  if (!controller_->isValid()) return;
  // The check ignores blanks around the address but doesn't remove them, so the receiver has to
  // trim, as SpaceDetailController::onShareTap does.
  if (onShare_) onShare_(field_->text());
}

widgets::ModalOverlay* ShareDialog::open(OnShare onShare, QWidget* context) {
  AppDialogs::Frame frame;
  // Taken from the window's width at opening. By the rule stated in space_widgets.h, a window of
  // 1000 gives 400 and one of 1500 gives 500.
  frame.preferredWidth = dialogWidthForWindow(int(appWindowWidth()));
  frame.backgroundColor = currentTheme().popupBackground;
  frame.insets = [](const QSize&) { return QMargins(0, 24, 0, 24); };
  return AppDialogs::openDialog(new ShareDialog(std::move(onShare)), frame, context);
}
