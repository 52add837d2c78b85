/*
 * Lays out the account-deletion form and ties it to its controller. Edits and radio clicks are
 * written to the controller as they happen, and the delete button only asks it to check them. The
 * controller answers with signals: move the focus, open the confirmation or close the page. A
 * "Yes" in the dialog goes back to it as confirmed(). The chosen reason lives in the controller,
 * and the radio buttons and the free-text field are drawn from it.
 */
#include "app/modules/settings/account_deletion/views/delete_account_view.h"

#include <QButtonGroup>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/settings/account_deletion/controllers/delete_account_controller.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/form/wrapped_choice.h"
#include "app/ui/components/scroll_page.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/modal_overlay.h"

namespace {

// Makes a label without a parent; the layout it is added to sees to that. Word wrap lets the long
// paragraphs follow the width of the card.
QLabel* text(const QString& s, bool bold = false) {
  auto* label = new QLabel(s);
  label->setWordWrap(true);
  label->setFont((bold ? AppTextStyles::style14600Sans() : AppTextStyles::style14400Sans()).font());
  return label;
}

// Does nothing when there is no root navigator.
void closePage() {
  if (auto* nav = reactive::Navigator::root()) nav->back();
}

}  // namespace

DeleteAccountView::DeleteAccountView(DeleteAccountController* controller, QWidget* parent)
    : ScrollPage(QStringLiteral("Delete Account"), QStringLiteral("deleteBody"), parent), controller_(controller) {
  // The "this->" is needed: the new variable hides the method of the same name within its own
  // initialiser.
  QVBoxLayout* column = this->column();
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(16);

  auto* heading = new QLabel(QStringLiteral("Want to Delete Account?"));
  // A local copy, so the heavier weight stays with this heading.
  TextStyle headingStyle = AppTextStyles::style18600Sans();
  headingStyle.weight = 900;
  heading->setFont(headingStyle.font());
  column->addWidget(heading);

  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("deleteCard"));
  auto* shadow = new QGraphicsDropShadowEffect(card);
  shadow->setBlurRadius(20);
  shadow->setOffset(0, 4);
  card->setGraphicsEffect(shadow);
  auto* inCard = new QVBoxLayout(card);
  inCard->setContentsMargins(16, 16, 16, 16);
  inCard->setSpacing(10);
  inCard->addWidget(
      text(QStringLiteral("We understand that sometimes it's necessary to part ways. If you wish to delete your "
                          "account, please proceed with caution as this action is irreversible and will result in "
                          "the permanent loss of all your account data.")));
  inCard->addWidget(text(QStringLiteral("Before you proceed, please consider the following:"), true));
  inCard->addWidget(
      text(QStringLiteral("• Deleting your account will remove all your information, including your profile, "
                          "settings, and any content associated with your account. This data cannot be recovered.")));
  inCard->addWidget(text(
      QStringLiteral("• You will lose access to all services, features, and benefits associated with your account.")));
  inCard->addWidget(text(QStringLiteral("To ensure the security of your account, please verify your identity by "
                                        "entering your credentials below."),
                         true));
  email_ = new QLineEdit;
  // The reason field carries the same name, so one style sheet rule draws both outlines.
  email_->setObjectName(QStringLiteral("outlined"));
  email_->setPlaceholderText(QStringLiteral("Email Address"));
  email_->setAccessibleName(QStringLiteral("Email Address"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  email_->setMinimumHeight(44);
  inCard->addWidget(email_);
  inCard->addWidget(text(QStringLiteral("Please tell us the reason of deleting/deactivating your account:"), true));
  // Radio buttons exclude one another by themselves only under a common parent. The group does it
  // wherever wrappedChoice() puts them.
  auto* group = new QButtonGroup(this);
  for (const QString& reason : DeleteAccountController::reasons()) {
    auto* radio = new QRadioButton;
    group->addButton(radio);
    radios_.append(radio);
    inCard->addWidget(wrappedChoice(radio, reason, AppTextStyles::style16400Sans()));
    // Listens to clicked, which setChecked() does not emit, so showReason can set the buttons
    // without sending the choice back to the controller.
    connect(radio, &QRadioButton::clicked, this, [this, reason] { controller_->selectReason(reason); });
  }
  reason_ = new QPlainTextEdit;
  reason_->setObjectName(QStringLiteral("outlined"));
  reason_->setPlaceholderText(QStringLiteral("Please tell your reason"));
  reason_->setAccessibleName(QStringLiteral("Please tell your reason"));
  // Room for four lines and 16 pixels more: with a line spacing of 18 that is 4 * 18 + 16 = 88.
  reason_->setFixedHeight(QFontMetrics(reason_->font()).lineSpacing() * 4 + 16);
  inCard->addWidget(reason_);
  column->addWidget(card);
  column->addWidget(text(QStringLiteral("Are you sure you want to delete your account?"), true));
  delete_ = new AppButton(QStringLiteral("Delete My Account"),
                          AppButton::Options{[this] { controller_->validateAndSubmit(); }});
  column->addWidget(delete_);
  column->addStretch(1);

  // Each change is passed on at once, so the controller's checks see the current text without
  // reading the widgets.
  connect(email_, &QLineEdit::textChanged, this, [this](const QString& t) { controller_->setEmail(t); });
  connect(reason_, &QPlainTextEdit::textChanged, this, [this] { controller_->setReasonText(reason_->toPlainText()); });
  auto showReason = [this](const std::optional<QString>& r) {
    // A button is matched by its accessible name, which therefore has to equal the reason's text.
    // In the exclusive group the old button is released when the new one is checked; unchecking it
    // directly has no effect.
    for (QRadioButton* radio : radios_) radio->setChecked(r && radio->accessibleName() == *r);
    // The text stays in the field while another reason hides it.
    reason_->setVisible(controller_->otherSelected());
  };
  controller_->selectedReason.listen(this, showReason);
  // Called once by hand so the form matches the controller from the start. With no reason chosen,
  // no button is checked and the free-text field is hidden.
  showReason(controller_->selectedReason());
  connect(controller_, &DeleteAccountController::focusRequested, this, [this](DeleteAccountController::Field f) {
    if (f == DeleteAccountController::Field::email)
      email_->setFocus(Qt::OtherFocusReason);
    else
      reason_->setFocus(Qt::OtherFocusReason);
  });
  connect(controller_, &DeleteAccountController::confirmationRequested, this, &DeleteAccountView::openConfirmation);
  connect(controller_, &DeleteAccountController::closeRequested, this, [] { closePage(); });
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void DeleteAccountView::openConfirmation() {
  // A second request while the dialog is open is dropped; the pointer is cleared again when the
  // dialog finishes.
  if (confirmation_) return;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Are you sure?"));
  title->setFont(AppTextStyles::style20600Sans().font());
  column->addWidget(title);
  auto* message = new QLabel(QStringLiteral("Please check back later as we are currently refining your options."));
  message->setWordWrap(true);
  message->setFont(AppTextStyles::style14400Sans().font());
  column->addWidget(message);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Both buttons only close the dialog with false or true; what follows is decided in the finished
  // handler below.
  auto* no = new AppButton(
      QStringLiteral("No"),
      AppButton::Options{[content] { AppDialogs::closeDialog(content, false); }, {}, {}, nullptr, QSize(88, 40), 0});
  auto* yes = new AppButton(
      QStringLiteral("Yes"),
      AppButton::Options{[content] { AppDialogs::closeDialog(content, true); }, {}, {}, nullptr, QSize(88, 40), 0});
  buttons->addWidget(no);
  buttons->addWidget(yes);
  column->addLayout(buttons);
  AppDialogs::Frame frame;
  frame.preferredWidth = 360;
  confirmation_ = AppDialogs::openDialog(content, frame, this);
  connect(confirmation_, &widgets::ModalOverlay::finished, this, [this](const QVariant& result) {
    // Cleared before confirmed() runs, because that call asks for the page to close. A result that
    // carries no value converts to false and counts as "No".
    confirmation_ = nullptr;
    if (result.toBool()) controller_->confirmed();
  });
}

// Sets the whole sheet anew on each theme change, replacing the previous one. The text colour, %2,
// is filled in at both of its places, for the labels and for the outlined fields.
void DeleteAccountView::applyTheme() {
  const AppTheme& t = appTheme();
  setStyleSheet(
      QStringLiteral("#deleteBody { background: %1; } #deleteBody QLabel, #deleteBody QRadioButton { color: "
                     "%2; } #deleteCard { background: %3; border-radius: 8px; } #outlined { border: 1px solid "
                     "%4; border-radius: 4px; background: transparent; color: %2; padding: 4px 8px; }")
          .arg(t.pageBackground.name(), t.textColor.name(), t.surface.name(), t.fieldOutline.name()));
}
