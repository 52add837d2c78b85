/*
 * Builds the drive's dialogs and runs each one's request as a coroutine. A show function
 * constructs the dialog and hands it to open(), which puts it into a framed overlay whose side
 * margins follow the window's width. The main button, and Enter where there is a field, spawn the
 * request: it checks the shared flags busy_ and closed_, copies what it needs out of the dialog,
 * shows the loader and waits for the provider. After the wait the dialog is touched only through a
 * QPointer, since it may have gone meanwhile.
 */
#include "app/modules/zur_uzire/widgets/drive_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"

namespace zur_uzire {

namespace {

// The dialog's one field. Enter does what the dialog's main button does (`onEnter`); once a message
// shows under the field it follows what is typed, and goes as soon as that passes.
AppTextField* textField(const QString& name, const QString& hint, FieldValidator validator,
                        std::function<void()> onEnter, QWidget* parent) {
  AppTextField::Options o;
  o.name = name;
  o.hintText = hint;
  o.validator = validator;
  o.cornerRadius = 8;
  o.hintStyle = AppTextStyles::style14400Sans();
  o.maxErrorLines = 2;
  auto* field = new AppTextField(o, parent);
  field->setObjectName(name);
  QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, field, [onEnter = std::move(onEnter)] { onEnter(); });
  QObject::connect(field->lineEdit(), &QLineEdit::textChanged, field, [field, validator](const QString& text) {
    // A validator answers nullopt for a text that passes; that becomes the empty string, which
    // this same check reads as no message showing.
    if (!field->errorText().isEmpty()) field->setErrorText(validator(text).value_or(QString()));
  });
  return field;
}

QHBoxLayout* buttonRow() {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addStretch(1);
  return row;
}

widgets::ModalOverlay* open(DriveDialog* dialog) {
  AppDialogs::Frame frame;
  frame.radius = 4;
  frame.fillWidth = true;
  frame.backgroundColor = currentTheme().popupBackground;
  frame.insets = [](const QSize& size) {
    const int side = dialogInsetForWidth(size.width());
    return QMargins(side, 24, side, 24);
  };
  return AppDialogs::openDialog(dialog, frame);
}

}  // namespace

// The product is cut to a whole number: a window 1000 wide gives 350 on either side and leaves 300
// for the dialog.
int dialogInsetForWidth(int windowWidth) { return int(windowWidth * 0.35); }

DriveDialog::DriveDialog(const QString& title, QWidget* parent) : QWidget(parent) {
  // Installed as the widget's layout: the derived constructors take it back through layout() and
  // cast it to QVBoxLayout, so its type must not change here alone.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 14, 20, 18);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  title_ = space_widgets::themedLabel(title, AppTextStyles::style18600Sans(), this);
  title_->setObjectName(QStringLiteral("driveDialogTitle"));
  title_->setWordWrap(true);
  header->addWidget(title_, 1);
  auto* close = space_widgets::closeButton(this);
  // The this-> is needed, because the local variable close, the button, hides the member
  // function's name.
  connect(close, &QAbstractButton::clicked, this, [this] { this->close(); });
  close_ = close;
  // Aligned to the top, so that the cross stays beside the first line when a long title wraps.
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addWidget(new AppDivider(this));
}

void DriveDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A dialog without a field, such as DeleteDialog, leaves focusOnShow_ null and returns here.
  // shown_ keeps a later show event from pulling the focus away from where the user put it.
  if (shown_ || !focusOnShow_) return;
  shown_ = true;
  // After the overlay has put the focus where it keeps it while opening.
  QTimer::singleShot(0, focusOnShow_, [target = QPointer<QWidget>(focusOnShow_)] {
    if (target) target->setFocus(Qt::PopupFocusReason);
  });
}

// Hides QWidget::close(), which is not virtual: a call through a QWidget pointer would go past
// this guard. The flag is set before closeDialog() runs, so a call that comes back in from there
// returns at once.
void DriveDialog::close() {
  if (closed_) return;
  closed_ = true;
  AppDialogs::closeDialog(this);
}

// ---- new folder ----

std::optional<QString> AddFolderDialog::validateName(const std::optional<QString>& value) {
  if (!value || value->trimmed().isEmpty()) return QStringLiteral("Please enter a folder name");
  return std::nullopt;
}

AddFolderDialog::AddFolderDialog(OnReply onCreated, QString parentFolderId, QWidget* parent)
    : DriveDialog(QStringLiteral("New folder"), parent),
      onCreated_(std::move(onCreated)),
      parentFolderId_(std::move(parentFolderId)) {
  setObjectName(QStringLiteral("addFolderDialog"));
  auto* column = static_cast<QVBoxLayout*>(layout());
  field_ = textField(
      QStringLiteral("folderName"), QStringLiteral("Untitled folder"), &validateName,
      [this] { reactive::spawn(create(), "AddFolderDialog.create"); }, this);
  column->addWidget(field_);
  auto* row = buttonRow();
  cancel_ = space_widgets::outlinedButton(
      QStringLiteral("Cancel"), [this] { close(); }, 110, this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  create_ = space_widgets::filledButton(
      QStringLiteral("Create"), [this] { reactive::spawn(create(), "AddFolderDialog.create"); }, 110, this);
  create_->setObjectName(QStringLiteral("createButton"));
  row->addWidget(cancel_);
  row->addWidget(create_);
  column->addLayout(row);
  // Set before the dialog is handed to open(), so that the first show event already finds it.
  focusOnShow_ = field_->lineEdit();
}

QCoro::Task<> AddFolderDialog::create() {
  // validate() comes last, so a press during a request or after closing leaves the field and its
  // message alone.
  if (busy_ || closed_ || !field_->validate()) co_return;
  busy_ = true;  // one request for one press, however fast Enter and the button follow
  // The dialog may be destroyed while the reply is awaited. The name, the parent and the callback
  // are therefore copied to locals, and self turns null if the dialog is gone.
  QPointer<AddFolderDialog> self(this);
  const QString name = field_->text().trimmed();
  const QString parent = parentFolderId_;
  OnReply onCreated = onCreated_;
  Loader::show();
  try {
    const DriveReply reply = co_await ZURUzireProvider::createFolder(name, parent);
    // Only a JSON true counts. No reply, a missing key, false or the text "true" all leave the
    // dialog open with the name still in it.
    const QJsonValue success = reply ? reply->value(QLatin1String("success")) : QJsonValue();
    if (success.isBool() && success.toBool()) {
      if (self) self->close();
      // Called even when the dialog is gone: the folder has been created by now and the caller
      // still has to learn of it.
      if (onCreated) onCreated(reply);
    }
  } catch (...) {
    // Dropped: the call has told the user what went wrong.
  }
  // Tested again, since the dialog may have gone during the wait or through close().
  if (self) self->busy_ = false;
  // Reached after success, refusal and exception alike, because the catch above lets nothing
  // through.
  Loader::dismiss();
}

// ---- remove ----

DeleteDialog::DeleteDialog(bool isFolder, OnReply onDeleted, std::optional<FileElement> file,
                           std::optional<Folder> folder, QWidget* parent)
    : DriveDialog(QStringLiteral("Remove ") + (isFolder ? QStringLiteral("folder") : QStringLiteral("file")) +
                      QStringLiteral("?"),
                  parent),
      isFolder_(isFolder),
      onDeleted_(std::move(onDeleted)),
      file_(std::move(file)),
      folder_(std::move(folder)) {
  setObjectName(QStringLiteral("deleteDialog"));
  auto* column = static_cast<QVBoxLayout*>(layout());
  const QString word = isFolder ? QStringLiteral("folder") : QStringLiteral("file");
  message_ = space_widgets::themedLabel(QStringLiteral("Are you sure you want to remove this ") + word +
                                            QStringLiteral("? This action cannot be undone."),
                                        AppTextStyles::style14400Sans(), this);
  message_->setObjectName(QStringLiteral("deleteMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  column->addSpacing(6);
  column->addWidget(message_);
  column->addSpacing(6);
  auto* row = buttonRow();
  cancel_ = space_widgets::outlinedButton(
      QStringLiteral("Cancel"), [this] { close(); }, 110, this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  delete_ = space_widgets::filledButton(
      QStringLiteral("Delete"), [this] { reactive::spawn(remove(), "DeleteDialog.remove"); }, 110, this);
  delete_->setObjectName(QStringLiteral("deleteButton"));
  row->addWidget(cancel_);
  row->addWidget(delete_);
  column->addLayout(row);
}

QCoro::Task<> DeleteDialog::remove() {
  if (busy_ || closed_) co_return;
  busy_ = true;
  QPointer<DeleteDialog> self(this);
  OnReply onDeleted = onDeleted_;
  const bool isFolder = isFolder_;
  std::optional<FileElement> file = file_;
  std::optional<Folder> folder = folder_;
  Loader::show();
  try {
    DriveReply reply;
    // isFolder alone picks which optional is sent, so the caller must fill the matching one, as
    // FolderTile does with (true, callback, nullopt, folder).
    if (isFolder)
      reply = co_await ZURUzireProvider::deleteFolder(std::move(folder));
    else
      reply = co_await ZURUzireProvider::deleteFile(std::move(file));
    // Unlike create(), this does not look into the reply, so onDeleted must read for itself
    // whether the removal worked. When the call throws, both lines are skipped and the dialog
    // stays open.
    if (self) self->close();
    if (onDeleted) onDeleted(reply);
  } catch (...) {
    // Dropped: the call has told the user what went wrong.
  }
  if (self) self->busy_ = false;
  Loader::dismiss();
}

// ---- share ----

QString ShareDialog::titleFor(bool isFile, const QString& itemName) {
  // The trimming matters for an empty name: "Share Folder" plus the joining blank would otherwise
  // end in that blank.
  return ((isFile ? QStringLiteral("Share File ") : QStringLiteral("Share Folder")) + u' ' + itemName).trimmed();
}

bool ShareDialog::isEmailAddress(const QString& text) {
  // Before the @ stands either quoted text or runs joined by single dots, so a..b fails. After it
  // stand either four bracketed numbers of one to three digits, whose range is not checked, or
  // dotted labels of which the last has at least two letters, so a bare host name fails. The
  // pattern is compiled once, at the first call.
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(([^<>()[\]\\.,;:\s@"]+(\.[^<>()[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
  return pattern.match(text).hasMatch();
}

std::optional<QString> ShareDialog::validateEmail(const std::optional<QString>& value) {
  // Checked as it is sent: without outer blanks.
  const QString address = value ? value->trimmed() : QString();
  if (address.isEmpty()) return QStringLiteral("Please enter an email address");
  if (!isEmailAddress(address)) return QStringLiteral("Please enter a valid email address");
  return std::nullopt;
}

ShareDialog::ShareDialog(bool isFile, QString itemId, const QString& itemName, QWidget* parent)
    : DriveDialog(titleFor(isFile, itemName), parent), isFile_(isFile), itemId_(std::move(itemId)) {
  setObjectName(QStringLiteral("driveShareDialog"));
  auto* column = static_cast<QVBoxLayout*>(layout());
  field_ = textField(
      QStringLiteral("shareEmail"), QStringLiteral("Enter Valid Email and Click Enter"), &validateEmail,
      [this] { reactive::spawn(share(), "ShareDialog.share"); }, this);
  column->addWidget(field_);
  auto* row = buttonRow();
  done_ = space_widgets::filledButton(
      QStringLiteral("Done"), [this] { reactive::spawn(share(), "ShareDialog.share"); }, 110, this);
  done_->setObjectName(QStringLiteral("doneButton"));
  row->addWidget(done_);
  column->addLayout(row);
  focusOnShow_ = field_->lineEdit();
}

QCoro::Task<> ShareDialog::share() {
  if (busy_ || closed_ || !field_->validate()) co_return;
  busy_ = true;
  QPointer<ShareDialog> self(this);
  const QString email = field_->text().trimmed();
  const bool isFile = isFile_;
  const QString itemId = itemId_;
  Loader::show();
  // Kept rather than handled in the catch: busy_ is reset and the loader dismissed first, and then
  // the exception goes on to whoever runs the task. create() and remove() swallow theirs.
  std::exception_ptr failure;
  try {
    const DriveReply reply = co_await ZURUzireProvider::shareDoc(email, isFile, itemId);
    // This reply is judged by the text "success" under "status", not by a boolean as in create().
    // Anything else leaves the dialog and the typed address in place.
    if (reply && reply->value(QLatin1String("status")) == QLatin1String("success") && self) self->close();
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) self->busy_ = false;
  Loader::dismiss();
  if (failure) std::rethrow_exception(failure);
}

// ---- opening ----

widgets::ModalOverlay* showAddFolderDialog(OnReply onCreated, const QString& parentFolderId) {
  return open(new AddFolderDialog(std::move(onCreated), parentFolderId));
}

widgets::ModalOverlay* showDeleteDataDialog(bool isFolder, OnReply onDeleted, std::optional<FileElement> file,
                                            std::optional<Folder> folder) {
  return open(new DeleteDialog(isFolder, std::move(onDeleted), std::move(file), std::move(folder)));
}

widgets::ModalOverlay* showShareFileDialog(bool isFile, const QString& itemId, const QString& itemName) {
  return open(new ShareDialog(isFile, itemId, itemName));
}

}  // namespace zur_uzire
