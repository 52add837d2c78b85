/*
 * Builds a space's page and the dialog that asks an invited user for an answer. State comes in
 * through listeners on the controller's reactive values, which refresh the title, description,
 * lists, tabs and prompt; user actions go back as coroutines spawned on the controller. rebuild()
 * replaces the whole content when the window crosses the wide limit or the theme changes, and
 * points the member widgets at the new ones. What must survive a rebuild, such as the typed text
 * and the selected tab, is therefore kept in the controller and read back from there.
 */
#include "app/modules/space/space_detail/views/space_detail_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/local/user_provider.h"
#include "app/modules/space/create_or_update/views/create_update_dialog.h"
#include "app/modules/space/delete/views/delete_confirmation_dialog.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/modules/space/share_dialog/views/share_dialog.h"
#include "app/modules/space/space_detail/controllers/space_detail_controller.h"
#include "app/modules/space/space_detail/widgets/thread_list_widget.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/common_see_more_text.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/ui/components/tap_area.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/dialogs/login_dialog.h"
#include "app/utils/app_navigation.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"

using namespace space_widgets;

namespace {
// Goes back only while the space page is the root navigator's current route. A second call, or one
// made when another route is already on top, leaves the navigation alone instead of popping a page
// that is not this one.
void leavePage() {
  auto* root = reactive::Navigator::root();
  if (root && root->currentRoute() == AppRoutes::spaceDetail) root->back();
}
}  // namespace

// ---- the invitation ----------------------------------------------------------------------------

SpaceInvitationDialog::SpaceInvitationDialog(std::function<void()> onAccept, std::function<void()> onDecline,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("spaceInvitationDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 14, 20, 20);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->addWidget(themedLabel(QStringLiteral("Invitation"), AppTextStyles::style18600Sans(), this), 1);
  auto* close = closeButton(this);
  // Closing without an answer runs neither callback and leaves the page too. The dialog goes
  // first, so that the step back applies to the page and not to a page still covered by its
  // dialog.
  connect(close, &QAbstractButton::clicked, this, [this] {
    AppDialogs::closeDialog(this);
    leavePage();
  });
  header->addWidget(close);
  column->addLayout(header);
  column->addWidget(new AppDivider(this));
  auto* line =
      themedLabel(QStringLiteral("You have been invited to contribute"), AppTextStyles::style14400Sans(), this);
  line->setAlignment(Qt::AlignCenter);
  line->setWordWrap(true);
  column->addWidget(line);
  column->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  // Accept and Decline only run the callbacks handed in; unlike the close button, nothing here
  // closes the dialog or leaves the page. The equal stretch below gives both buttons half of the
  // row.
  auto* accept = filledButton(QStringLiteral("Accept"), std::move(onAccept), CommonButton::kFullWidth, this);
  accept->setObjectName(QStringLiteral("acceptButton"));
  auto* decline = outlinedButton(QStringLiteral("Decline"), std::move(onDecline), CommonButton::kFullWidth, this);
  decline->setObjectName(QStringLiteral("declineButton"));
  buttons->addWidget(accept, 1);
  buttons->addWidget(decline, 1);
  column->addLayout(buttons);
}

widgets::ModalOverlay* SpaceInvitationDialog::open(std::function<void()> onAccept, std::function<void()> onDecline,
                                                   QWidget* context) {
  AppDialogs::Frame frame;
  frame.preferredWidth = dialogWidthForWindow(int(appWindowWidth()));
  frame.backgroundColor = currentTheme().pageBackground;
  frame.radius = 4;
  // With the barrier and the back action both switched off, the dialog's own buttons are the
  // user's way out, so the invitation cannot be brushed aside by a stray tap.
  frame.barrierDismissible = false;
  frame.backDismissible = false;
  // The same margins for every window size: none at the sides, 24 above and below.
  frame.insets = [](const QSize&) { return QMargins(0, 24, 0, 24); };
  return AppDialogs::openDialog(new SpaceInvitationDialog(std::move(onAccept), std::move(onDecline)), frame, context);
}

// ---- the page ----------------------------------------------------------------------------------

SpaceDetailView::SpaceDetailView(SpaceDetailController* controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : reactive::Deps::find<SpaceDetailController>()),
      root_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("spaceDetailView"));
  setAutoFillBackground(true);
  root_->setContentsMargins(0, 0, 0, 0);
  // Decided once from the list entry the page was opened with.
  owner_ = controller_->space().isPublic && *controller_->space().isPublic == QLatin1String("0");
  // Set before rebuild() below, which picks the layout by it. The limit itself counts as wide:
  // 1200 gives the wide layout, 1199 the narrow one.
  wide_ = appWindowWidth() >= 1200;

  // The listeners check their widget first, because the widgets exist only once rebuild() has run.
  controller_->title.listen(this, [this](const QString& t) {
    if (title_) title_->setText(t);
  });
  controller_->description.listen(this, [this](const QString&) { rebuildDescription(); });
  controller_->viewSpaceResponse.listen(this, [this](const ViewSpaceResponse&) { rebuildLists(); });
  controller_->loadFailed.listen(this, [this](bool) { rebuildLists(); });
  controller_->selectedTabIndex.listen(this, [this](int) { updateTabs(); });
  // Typing writes promptController as well, so this listener also hears the field's own changes.
  // The comparison stops the echo: the field is set only when the text came from elsewhere, such
  // as dictation or the reset after a question.
  controller_->promptController.listen(this, [this](const QString& text) {
    if (prompt_ && prompt_->text() != text) prompt_->setText(text);
  });
  controller_->selectedImagePaths->listen(this, [this](const QStringList& images) {
    if (prompt_) prompt_->setImages(images);
  });
  controller_->pdfBytes->listen(this, [this](const QList<QByteArray>& pdfs) {
    if (prompt_) prompt_->setPdfs(pdfs);
  });
  connect(controller_, &SpaceDetailController::invitationRequired, this, [this] { showInvitation(); });
  rebuild();
  // Colours are read from the theme while the widgets are built, for example the borders of the
  // owner's buttons, so a theme change needs new widgets and not just a repaint.
  followTheme(this, [this] { rebuild(); });
}

// Index 0 is "My Thread" and 1 is "Shared Thread"; an index past the end gives null. The index
// must not be negative. The pointer is good until the next rebuild().
QWidget* SpaceDetailView::tab(int index) const { return index < tabButtons_.size() ? tabButtons_[index] : nullptr; }

bool SpaceDetailView::showsOwnerButtons() const { return owner_; }

// Looks a button up by the object name that tabRow() gives it, such as "editButton". For a user
// who is not the owner the list is empty, so the result is null.
QWidget* SpaceDetailView::ownerButton(const QString& name) const {
  for (QWidget* b : ownerButtons_) {
    if (b->objectName() == name) return b;
  }
  return nullptr;
}

// The window's width decides, not this widget's. Rebuilding only when the limit is crossed keeps a
// drag of the window edge cheap: 1100 to 1190 changes nothing, 1190 to 1210 rebuilds once.
void SpaceDetailView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = appWindowWidth() >= 1200;
  if (wide != wide_) {
    wide_ = wide;
    rebuild();
  }
}

// The controller can signal again when the space is reloaded while the invitation still waits. The
// overlay kept in invitation_ stops a second dialog from opening over the first.
void SpaceDetailView::showInvitation() {
  if (invitation_) return;  // one question at a time
  // The dialog's callbacks may run after the controller is gone. The QPointer then reads as null
  // and the answer is dropped; the other callbacks on this page are guarded the same way.
  QPointer<SpaceDetailController> c(controller_);
  invitation_ = SpaceInvitationDialog::open(
      [c] {
        if (c) reactive::spawn(c->answerInvitation(QStringLiteral("accept")), "acceptInvitation");
      },
      [c] {
        if (c) reactive::spawn(c->answerInvitation(QStringLiteral("decline")), "declineInvitation");
      },
      this);
}

void SpaceDetailView::openEditDialog() {
  QPointer<SpaceDetailController> c(controller_);
  // Taken once, when the dialog opens, so that the submitted texts go to the space they were
  // filled from even if the controller's state changes in the meantime.
  const QString id = controller_->spaceRecordId();
  CreateUpdateDialog::open({.spaceId = id,
                            .title = controller_->title(),
                            .description = controller_->description(),
                            .instructions = controller_->instructions(),
                            .onSubmit =
                                [c, id](const QString& t, const QString& d, const QString& i) {
                                  if (c) reactive::spawn(c->onEditTap(id, t, d, i), "editSpace");
                                }},
                           this);
}

// Deleting does not pass through this page's controller: the dialog gets just the record id.
void SpaceDetailView::openDeleteDialog() { DeleteConfirmationDialog::open(controller_->spaceRecordId(), this); }

void SpaceDetailView::openInviteDialog() {
  QPointer<SpaceDetailController> c(controller_);
  ShareDialog::open(
      [c](const QString& email) {
        if (c) reactive::spawn(c->onShareTap(email), "shareSpace");
      },
      this);
}

// Creates the row and refills tabButtons_ and ownerButtons_ as it goes. The earlier buttons belong
// to the content being replaced, so both lists are emptied first; otherwise updateTabs() would
// style widgets about to be deleted.
QWidget* SpaceDetailView::tabRow() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(wide_ ? 8 : 4);
  tabButtons_.clear();
  const QStringList labels{QStringLiteral("My Thread"), QStringLiteral("Shared Thread")};
  const QStringList icons{QStringLiteral("assets/svg/restart.svg"),
                          wide_ ? QStringLiteral("assets/svg/group.svg") : QStringLiteral("assets/svg/restart.svg")};
  for (int i = 0; i < 2; ++i) {
    // The loop index is also the value of selectedTabIndex and the page number in tabs_. The tap
    // only sets the value; its listener then switches the page and moves the highlight.
    auto* t = new TapArea([this, i] { controller_->selectedTabIndex.set(i); }, row);
    t->setCursor(Qt::PointingHandCursor);
    // updateTabs() builds its style selector from this name, so each tab needs one, and the two
    // must differ.
    t->setObjectName(i == 0 ? QStringLiteral("myThreadTab") : QStringLiteral("sharedThreadTab"));
    auto* tl = new QHBoxLayout(t);
    tl->setContentsMargins(wide_ ? 12 : 8, 6, wide_ ? 12 : 8, 6);
    tl->setSpacing(6);
    tl->addWidget(new AppSvgWidget(icons[i], AppSvgWidget::Options{.height = 14, .width = 14}, t));
    // On a phone the owner's buttons leave the tabs less than their names need: a name then
    // ends in "…" (the whole name in the tab's tooltip) rather than being cut mid-letter.
    auto* label = new ElidedLabel(labels[i], t);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setFont(AppTextStyles::style14500Sans().font());
    t->setToolTip(labels[i]);
    tl->addWidget(label);
    layout->addWidget(t);
    tabButtons_ << t;
  }
  // Takes up the free width, which pushes the owner's buttons to the right edge.
  layout->addStretch(1);
  ownerButtons_.clear();
  if (owner_) {
    const QList<std::tuple<QString, QString, QString, std::function<void()>>> buttons{
        {QStringLiteral("editButton"), QStringLiteral("assets/svg/edit.svg"), QStringLiteral("Edit space"),
         [this] { openEditDialog(); }},
        {QStringLiteral("deleteButton"), QStringLiteral("assets/svg/trash.svg"), QStringLiteral("Delete space"),
         [this] { openDeleteDialog(); }},
        {QStringLiteral("inviteButton"), QStringLiteral("assets/svg/share.svg"), QStringLiteral("Invite contributors"),
         [this] { openInviteDialog(); }}};
    const AppTheme& t = currentTheme();
    for (const auto& [name, icon, tip, action] : buttons) {
      auto* b = new widgets::SvgIconButton(AppSvgWidget::resourcePath(icon), row);
      b->setObjectName(name);
      b->setToolTip(tip);
      // The buttons show an icon without text, so the tooltip doubles as the name a screen reader
      // speaks.
      b->setAccessibleName(tip);
      b->setFixedButtonSize(wide_ ? QSize(36, 36) : QSize(32, 32));
      b->setIconPixelSize(QSize(16, 16));
      b->setCornerRadius(-1);
      b->setBorder(t.divider, 1);
      b->setIconColor(t.textColor);
      b->setHoverColor(t.menuHover);
      b->setCursor(Qt::PointingHandCursor);
      connect(b, &QAbstractButton::clicked, this, action);
      layout->addWidget(b);
      ownerButtons_ << b;
    }
  }
  return row;
}

// Shows the selected list and highlights its tab. The failure page wins over the selection: a tap
// on a tab then moves only the highlight, and the chosen list appears once the failure page is
// gone.
void SpaceDetailView::updateTabs() {
  const int selected = controller_->selectedTabIndex();
  if (tabs_) {
    if (failed_)
      tabs_->setCurrentWidget(failed_);
    else
      tabs_->setCurrentIndex(selected);
  }
  const AppTheme& t = currentTheme();
  for (int i = 0; i < tabButtons_.size(); ++i) {
    QWidget* b = tabButtons_[i];
    // The "#name" selector limits the style to the tab itself; a bare rule would pass the border
    // on to the icon and label inside it. For the first tab it reads "#myThreadTab { ... }". The
    // empty string takes the highlight off again.
    b->setStyleSheet(i == selected ? QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                         .arg(b->objectName(), t.formFill.name(), t.divider.name())
                                   : QString());
  }
}

void SpaceDetailView::rebuildDescription() {
  if (!descriptionHost_) return;
  auto* layout = descriptionHost_->layout();
  // takeAt() hands the layout item to the caller, and deleting the item does not delete its
  // widget, so both are deleted here.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The collapsed text gets one line in the wide layout and two in the narrow one, where a line
  // holds fewer words.
  auto* text = new SeeMoreText(controller_->description(), wide_ ? 1 : 2, AppTextStyles::style14400Sans(), std::nullopt,
                               descriptionHost_);
  text->setObjectName(QStringLiteral("spaceDescription"));
  layout->addWidget(text);
}

// Replaces all pages of the stack from the last response. It runs for a new response, for a change
// of loadFailed and at the end of rebuild(), so it must work before the first load too.
void SpaceDetailView::rebuildLists() {
  if (!tabs_) return;
  while (tabs_->count() > 0) {
    QWidget* w = tabs_->widget(0);
    tabs_->removeWidget(w);
    // removeWidget() takes the page off the stack but does not delete it. Deletion is deferred
    // because this can run from inside a page's own callback, as with the Retry action below.
    w->deleteLater();
  }
  const auto& data = controller_->viewSpaceResponse().data;
  const ViewSpaceData empty;
  // Without data the lists are built from an empty record. Both branches are const objects of the
  // same type, so the reference binds to one of them without a copy; the empty record has to live
  // as long as d.
  const ViewSpaceData& d = data ? *data : empty;
  threads_ = new ThreadListWidget(d.threadData, controller_->canShare(), d.sharedChats, true);
  shared_ = new SharedThreadListWidget(d.sharedThreadData, true);
  QPointer<SpaceDetailController> c(controller_);
  // The callbacks keep their own copies of the lists. A row number thus still means the row that
  // was shown when the widget was built, even after the controller has received another response.
  const QList<ThreadDatum> own = d.threadData;
  const QList<SharedThreadDatum> others = d.sharedThreadData;
  // value(i) returns a default record for a row out of range, and value_or turns a missing chat id
  // into "", so neither case crashes; the controller then gets an empty id.
  threads_->onTap = [c, own](int i) {
    if (c) reactive::spawn(c->onThreadTap(own.value(i).chatId.value_or(QString())), "openSpaceThread");
  };
  // The menu reports its entry as text: "1" removes the thread from the space, "2" shares it. Any
  // other value does nothing.
  threads_->onMenuSelected = [c, own](int i, const QString& value) {
    if (!c) return;
    const QString chat = own.value(i).chatId.value_or(QString());
    if (value == QLatin1String("1")) reactive::spawn(c->removeFromSpace(c->spaceRecordId(), chat), "removeFromSpace");
    if (value == QLatin1String("2")) {
      reactive::spawn(c->shareThreadWithSpace(c->spaceRecordId(), chat), "shareThreadWithSpace");
    }
  };
  shared_->onTap = [c, others](int i) {
    if (c) reactive::spawn(c->onThreadTap(others.value(i).chatId.value_or(QString())), "openSpaceThread");
  };
  // In this list "1" means something else than in the one above: it makes the shared thread
  // private.
  shared_->onMenuSelected = [c, others](int i, const QString& value) {
    if (c && value == QLatin1String("1")) {
      reactive::spawn(c->makeThreadPrivate(c->spaceRecordId(), others.value(i).chatId.value_or(QString())),
                      "makeThreadPrivate");
    }
  };
  // The order is fixed by selectedTabIndex: own threads are page 0, shared ones page 1. The
  // failure page has to come after them so as not to shift these numbers.
  tabs_->addWidget(threads_);
  tabs_->addWidget(shared_);
  // The previous failure page was taken off the stack above and awaits deletion, so the pointer is
  // cleared before updateTabs() can use it.
  failed_ = nullptr;
  if (controller_->loadFailed()) {
    // Not loaded: the lists would read "No thread available." for a space that may have threads.
    failed_ = new LoadFailedView(
        [c] {
          if (!c) return;
          // Clearing the flag notifies the loadFailed listener, which rebuilds the lists and
          // removes the very view whose callback this is. The deferred deletion in rebuildLists()
          // keeps this callback and its captured pointer alive for the next line.
          c->loadFailed.set(false);
          reactive::spawn(c->fetchSpaces(), "SpaceDetailController.fetchSpaces");
        },
        LoadFailedView::Look::list);
    failed_->setObjectName(QStringLiteral("spaceLoadFailed"));
    tabs_->addWidget(failed_);
  }
  // An emptied stack makes the first page added the current one, so the user's selection has to be
  // applied again.
  updateTabs();
}

// Creates the prompt field from the controller's state, so the text and attachments outlast a
// rebuild. The callbacks write back to the controller, whose listeners update the field in turn.
QWidget* SpaceDetailView::buildPrompt(bool wide) {
  PromptField::Options o;
  o.textFieldKey = QStringLiteral("spacePrompt");
  o.borderRadius = PromptCorners::all(20);
  o.images = controller_->selectedImagePaths->value();
  o.pdfs = controller_->pdfBytes->value();
  QPointer<SpaceDetailController> c(controller_);
  // Two forms of the text are kept: for "  hi " promptText gets "hi", while promptController gets
  // the text as typed, so that the field is not trimmed under the user's cursor.
  o.onChanged = [this, c](const QString& trimmed) {
    if (!c) return;
    c->promptText.set(trimmed);
    if (prompt_) c->promptController.set(prompt_->text());
  };
  o.onSubmit = [this, c] {
    if (!c) return;
    // The field's current text is stored before the coroutine starts, because onAskAnythingTap()
    // takes no argument and works from the controller's state.
    if (prompt_) c->promptController.set(prompt_->text());
    reactive::spawn(c->onAskAnythingTap(), "askInSpace");
  };
  o.onUploadSelected = [this](const QString& kind) { onUploadSelected(kind); };
  o.onToolSelected = [this](ToolTypesEnum tool) { onToolSelected(int(tool)); };
  o.onSpeechResult = [c](const QString& words) {
    if (c) c->onSpeechResult(words);
  };
  o.onImageTap = [c] {
    if (c) reactive::spawn(c->showImagePicker(), "showImagePicker");
  };
  o.onRemoveImage = [c] {
    if (c) c->selectedImagePaths->set({});
  };
  o.onRemovePdf = [c] {
    if (c) c->pdfBytes->set({});
  };
  prompt_ = new PromptField(o);
  prompt_->setObjectName(QStringLiteral("spacePromptField"));
  prompt_->setText(controller_->promptController());
  Q_UNUSED(wide);
  return prompt_;
}

// Stops reading aloud before the dialog opens and once more when the user agrees to log in, as
// speech may have started again in between. The dialog is closed before the login page opens, so
// it does not stay on top of it.
void SpaceDetailView::askToLogIn() {
  QPointer<SpaceDetailController> c(controller_);
  reactive::spawn(controller_->stopSpeaking(), "stopSpeaking");
  showLogInDialog(
      [c] {
        if (c) reactive::spawn(c->stopSpeaking(), "stopSpeaking");
        AppDialogs::closeTopDialog();
        AppNavigation::openLogin();
      },
      this, false, wide_ ? ViewEnum::desktop : ViewEnum::phone);
}

// The login check comes before the kind is looked at, so a guest gets the login dialog and no
// picker opens. Kinds other than "image" and "file" are ignored.
void SpaceDetailView::onUploadSelected(const QString& kind) {
  if (!UserProvider::isLoggedIn()) {
    askToLogIn();
    return;
  }
  if (kind == QLatin1String("image")) reactive::spawn(controller_->showImagePicker(), "showImagePicker");
  if (kind == QLatin1String("file")) reactive::spawn(controller_->showFilePicker(), "showFilePicker");
}

// The tool arrives as the enum's integer value and is cast back here, so it has to be a valid
// ToolTypesEnum value. A guest's choice is not stored.
void SpaceDetailView::onToolSelected(int tool) {
  if (!UserProvider::isLoggedIn()) {
    askToLogIn();
    return;
  }
  controller_->selectedTool.set(ToolTypesEnum(tool));
}

void SpaceDetailView::rebuild() {
  if (content_) {
    // The old content lives until the event loop deletes it. Hiding it at once keeps it from being
    // drawn, and from taking up room in root_, beside the new content.
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  CustomAppBar::Options bar;
  bar.onBack = [] { leavePage(); };
  column->addWidget(new CustomAppBar(bar, content_));

  auto* body = new QWidget(content_);
  auto* inner = new QVBoxLayout(body);
  title_ = new QLabel(controller_->title(), body);
  title_->setObjectName(QStringLiteral("spaceTitle"));
  title_->setWordWrap(true);
  descriptionHost_ = new QWidget(body);
  auto* dl = new QVBoxLayout(descriptionHost_);
  dl->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QStackedWidget(body);
  tabs_->setObjectName(QStringLiteral("threadTabs"));
  // Both layouts hold the same parts in a different order. The wide one runs from the title down
  // to the lists; the narrow one puts the lists on top and the prompt at the bottom. In both, the
  // stretch of 1 gives the spare height to the lists.
  if (wide_) {
    inner->setContentsMargins(48, 16, 48, 16);
    inner->setSpacing(14);
    title_->setFont(AppTextStyles::style40600Sans().font());
    inner->addWidget(title_);
    inner->addWidget(descriptionHost_);
    inner->addWidget(buildPrompt(true));
    inner->addWidget(tabRow());
    inner->addWidget(tabs_, 1);
  } else {
    inner->setContentsMargins(16, 8, 16, 12);
    inner->setSpacing(10);
    title_->setFont(AppTextStyles::style22600Sans().font());
    inner->addWidget(tabs_, 1);
    inner->addWidget(new AppDivider(body));
    inner->addWidget(tabRow());
    inner->addWidget(title_);
    inner->addWidget(descriptionHost_);
    inner->addWidget(buildPrompt(false));
  }
  column->addWidget(body, 1);
  root_->addWidget(content_);
  // These calls fill the containers created above, so they come after the layout is put together.
  // tabRow() must have run as well, since updateTabs() styles the buttons it stored.
  rebuildDescription();
  rebuildLists();
  updateTabs();
  applyTheme();
}

// Sets only the Window colour of the palette. It shows because the constructor turned on
// autoFillBackground, without which a plain child widget would not paint it.
void SpaceDetailView::applyTheme() {
  QPalette p = palette();
  p.setColor(QPalette::Window, currentTheme().pageBackground);
  setPalette(p);
}
