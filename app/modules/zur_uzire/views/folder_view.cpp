/*
 * Builds a folder's page as an app bar over a stack of loader and listing, with an upload card
 * below, and keeps it in step with a controller found by tag. Menu choices and the list's
 * callbacks go to the controller, and changes to its observable values come back through
 * listeners. Those listeners redraw from the controller's current state instead of passing values
 * along, so the order in which changes arrive does not matter.
 */
#include "app/modules/zur_uzire/views/folder_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/zur_uzire/controllers/folder_controller.h"
#include "app/modules/zur_uzire/widgets/drive_dialogs.h"
#include "app/modules/zur_uzire/widgets/drive_list_view.h"
#include "app/modules/zur_uzire/widgets/upload_progress_card.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

using namespace zur_uzire;

namespace {
FolderController* controllerFor(const QString& tag) {
  if (auto* c = reactive::Deps::tryFind<FolderController>(tag)) return c;
  return reactive::Deps::put(new FolderController, tag);
}
}  // namespace

FolderView::FolderView(const QString& tag, QWidget* parent) : QWidget(parent), controller_(controllerFor(tag)) {
  setObjectName(QStringLiteral("folderView"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  CustomAppBar::Options bar;
  bar.title = title();
  bar.onBack = [] {
    if (auto* root = reactive::Navigator::root()) root->back();
  };
  // The drive type is read once, here. For any other type newButton_ stays null, so users of
  // newButton() have to check it.
  if (controller_->driveType == DriveType::myDrive) {
    newButton_ = new DrivePopupMenuButton([this](const QString& v) { onNewMenu(v); });
    auto* gap = new QWidget;
    gap->setFixedWidth(20);
    bar.actions = {newButton_, gap};
  }
  bar_ = new CustomAppBar(bar, this);
  // bar_ has to be assigned before the filter goes in, because eventFilter dereferences it for
  // each event it sees.
  bar_->titleLabel()->installEventFilter(this);
  bar_->titleLabel()->setFont(AppTextStyles::style20600Sans().font());
  column->addWidget(bar_);

  // The callbacks below hold the controller and not the page, so work that ends after the page has
  // closed does not reach back into it.
  FolderController* c = controller_;
  DriveListView::Callbacks cb;
  cb.onRefresh = [c] { return c->fetchFolderData(true, true); };
  // A removal only passes the item's id on, with a missing id turned into an empty string, while a
  // restore fetches the folder again.
  cb.onFileRemoved = [c](const DriveReply&, const FileElement& f) { c->deleteFileLocally(f.id.value_or(QString())); };
  cb.onFolderRemoved = [c](const DriveReply&, const Folder& f) { c->deleteFolderLocally(f.id.value_or(QString())); };
  auto restored = [c] { reactive::spawn(c->fetchFolderData(true, false), "FolderController.fetchFolderData"); };
  cb.onFileRestored = [restored](const DriveReply&, const FileElement&) { restored(); };
  cb.onFolderRestored = [restored](const DriveReply&, const Folder&) { restored(); };

  stack_ = new QStackedWidget(this);
  loader_ = new LoaderWidget(nullptr, nullptr, stack_);
  loader_->setObjectName(QStringLiteral("folderLoader"));
  list_ = new DriveListView(controller_->driveType, cb, stack_);
  // The order of these two calls fixes the indexes showListing relies on: 0 is the loader, 1 the
  // listing.
  stack_->addWidget(loader_);
  stack_->addWidget(list_);
  column->addSpacing(8);
  column->addWidget(stack_, 1);
  auto* cardRow = new QHBoxLayout;
  cardRow->setContentsMargins(20, 8, 20, 12);
  cardRow->addWidget(new UploadProgressCard(this));
  column->addLayout(cardRow);

  controller_->folderData.listen(this, [this](const ZurUzireModel&) { showListing(); });
  controller_->isLoading.listen(this, [this](bool) { showListing(); });
  controller_->hasFailed.listen(this, [this](bool) { showListing(); });
  controller_->folder.listen(this, [this](const Folder&) { bar_->setTitle(title()); });
  // A controller found under the tag may already hold a listing, so its state is drawn once
  // without waiting for a change.
  showListing();
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// Only a missing name is replaced; a name that is present but empty gives an empty title.
QString FolderView::title() const { return controller_->folder().name.value_or(QStringLiteral("Unknown Folder")); }

QWidget* FolderView::currentContent() const { return stack_->currentWidget(); }

// The parent id is read when the menu is used, so a new folder goes into the folder held at that
// moment. Any other value does nothing.
void FolderView::onNewMenu(const QString& value) {
  FolderController* c = controller_;
  if (value == DriveAction::newFolder) {
    showAddFolderDialog(
        [c](const DriveReply&) { reactive::spawn(c->fetchFolderData(true, true), "FolderController.fetchFolderData"); },
        c->folder().id.value_or(QString()));
  } else if (value == DriveAction::uploadFile) {
    reactive::spawn(c->uploadFile(), "FolderController.uploadFile");
  }
}

// The list is updated even while the loader covers it, and before the switch, so it is current
// when it appears.
void FolderView::showListing() {
  list_->setFailed(controller_->hasFailed());
  list_->setListing(controller_->folderData());
  stack_->setCurrentIndex(controller_->isLoading() ? 0 : 1);
}

bool FolderView::eventFilter(QObject* watched, QEvent* event) {
  // The bar sets its own title font whenever it shows or the theme changes; the folder's name is
  // larger.
  if (watched == bar_->titleLabel() && event->type() == QEvent::FontChange) {
    const QFont wanted = AppTextStyles::style20600Sans().font();
    // Setting the font raises another FontChange that comes back through this filter; the
    // comparison keeps that from going on without end.
    if (bar_->titleLabel()->font() != wanted) {
      bar_->titleLabel()->setFont(wanted);
      bar_->setTitle(title());
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FolderView::applyTheme() {
  QPalette p = palette();
  // The constructor turned on background filling, which paints with the Window colour.
  p.setColor(QPalette::Window, currentTheme().pageBackground);
  setPalette(p);
}
