#include "app/data/config/theme_service.h"
#include "app/modules/library/views/library_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/local/user_provider.h"
#include "app/modules/library/controllers/library_controller.h"
#include "app/modules/library/views/library_details_view.h"
#include "app/modules/library/widgets/library_picture.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/sign_in_state.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"

namespace {

LibraryController* findOrCreate() {
  if (auto* c = reactive::Deps::tryFind<LibraryController>()) return c;
  return reactive::Deps::put(new LibraryController);
}

QLabel* greyLine(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setFont(style.font());
  return l;
}

}  // namespace

int LibraryView::columnsForWidth(double width) { return width >= 1200 ? 4 : width >= 600 ? 3 : 2; }

LibraryView::LibraryView(QWidget* parent)
    : QWidget(parent),
      controller_(findOrCreate()),
      stack_(new QStackedWidget(this)),
      loading_(new LoaderWidget(nullptr, nullptr, stack_)),
      empty_(new QWidget(stack_)),
      error_(greyLine(QStringLiteral("Something went wrong!"), AppTextStyles::style14400Sans(), stack_)),
      gridPage_(new QWidget(stack_)),
      scroll_(new QScrollArea(gridPage_)),
      gridLayout_(nullptr),
      signIn_(new SignInState(QStringLiteral("Sign in to see the images you create."), stack_)) {
  setObjectName(QStringLiteral("libraryView"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(
      greyLine(QStringLiteral("Create Images & Get It Here"), AppTextStyles::style16600Sans(), empty_));
  emptyColumn->addWidget(
      greyLine(QStringLiteral("Instantly transform any idea into image, diagram, or visual—only on Varnel."),
               AppTextStyles::style14400Sans(), empty_));
  emptyColumn->addStretch(1);
  error_->setObjectName(QStringLiteral("libraryError"));
  empty_->setObjectName(QStringLiteral("libraryEmpty"));

  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* gridColumn = new QVBoxLayout(gridPage_);
  gridColumn->setContentsMargins(0, 0, 0, 0);
  gridColumn->addWidget(scroll_);
  for (QWidget* page : {loading_, empty_, static_cast<QWidget*>(error_), gridPage_, static_cast<QWidget*>(signIn_)})
    stack_->addWidget(page);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->addWidget(stack_);

  connect(controller_->status.notifier(), &reactive::RxNotifier::changed, this, [this] { refresh(); });
  connect(controller_->images.notifier(), &reactive::RxNotifier::changed, this, [this] { buildGrid(); });
  connect(UserProvider::loggedInRx().notifier(), &reactive::RxNotifier::changed, this, [this] {
    if (UserProvider::loggedInRx()()) controller_->onReady();
    refresh();
  });
  followTheme(this, [this] {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, currentTheme().mutedIcon);
    for (QLabel* l : findChildren<QLabel*>()) l->setPalette(p);
    for (auto* b : findChildren<widgets::SvgIconButton*>()) b->setIconColor(currentTheme().textColor);
  });
  columns_ = columnsForWidth(appWindowWidth());
  buildGrid();
  refresh();
}

QWidget* LibraryView::currentContent() const { return stack_->currentWidget(); }
QWidget* LibraryView::errorState() const { return error_; }

void LibraryView::refresh() {
  if (!UserProvider::loggedInRx()()) {
    stack_->setCurrentWidget(signIn_);
    return;
  }
  switch (controller_->status()) {
    case LibraryStatus::loading:
      stack_->setCurrentWidget(loading_);
      break;
    case LibraryStatus::empty:
      stack_->setCurrentWidget(empty_);
      break;
    case LibraryStatus::error:
      stack_->setCurrentWidget(error_);
      break;
    case LibraryStatus::success:
      stack_->setCurrentWidget(gridPage_);
      break;
  }
}

void LibraryView::buildGrid() {
  auto* content = new QWidget;
  gridLayout_ = new QGridLayout(content);
  gridLayout_->setContentsMargins(0, 0, 0, 0);
  gridLayout_->setHorizontalSpacing(12);
  gridLayout_->setVerticalSpacing(16);
  cells_.clear();
  const AppTheme& t = currentTheme();
  const QList<library::ImageModel> images = controller_->images();
  for (int i = 0; i < images.size(); ++i) {
    auto* cell = new QWidget(content);
    cell->setObjectName(QStringLiteral("libraryCell"));
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* picture = new LibraryPicture(LibraryPicture::Fit::cover, 8, cell);
    picture->setFixedHeight(120);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setUrl(images[i].s3Url.value_or(QString()));
    picture->setToolTip(images[i].prompt.value_or(QString()));
    v->addWidget(picture);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto* download =
        new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/download.svg")), cell);
    auto* remove =
        new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/delete.svg")), cell);
    download->setObjectName(QStringLiteral("libraryDownload"));
    remove->setObjectName(QStringLiteral("libraryDelete"));
    download->setToolTip(QStringLiteral("Download"));
    remove->setToolTip(QStringLiteral("Delete"));
    for (auto* b : {download, remove}) {
      b->setAccessibleName(b->toolTip());
      b->setIconPixelSize(QSize(18, 18));
      b->setIconColor(t.textColor);
      b->setCursor(Qt::PointingHandCursor);
      buttons->addWidget(b);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(picture, &LibraryPicture::clicked, this, [this, i] { openViewer(i); });
    connect(download, &QAbstractButton::clicked, this,
            [this, i] { reactive::spawn(controller_->downloadImage(i), "LibraryController.downloadImage"); });
    connect(remove, &QAbstractButton::clicked, this, [this, i] {
      reactive::spawn(controller_->showDeleteConfirmation(i, this), "LibraryController.showDeleteConfirmation");
    });
    gridLayout_->addWidget(cell, i / columns_, i % columns_);
    cells_.append(cell);
  }
  for (int c = 0; c < columns_; ++c) gridLayout_->setColumnStretch(c, 1);
  gridLayout_->setRowStretch(int(images.size() + columns_ - 1) / columns_, 1);
  scroll_->setWidget(content);
}

QList<LibraryPicture*> LibraryView::pictures() const {
  QList<LibraryPicture*> out;
  for (QWidget* cell : cells_) out.append(cell->findChild<LibraryPicture*>());
  return out;
}

widgets::SvgIconButton* LibraryView::downloadButton(int index) const {
  return index >= 0 && index < cells_.size() ? cells_[index]->findChild<widgets::SvgIconButton*>("libraryDownload")
                                             : nullptr;
}

widgets::SvgIconButton* LibraryView::deleteButton(int index) const {
  return index >= 0 && index < cells_.size() ? cells_[index]->findChild<widgets::SvgIconButton*>("libraryDelete")
                                             : nullptr;
}

widgets::ModalOverlay* LibraryView::openViewer(int index) {
  AppDialogs::Frame frame;
  frame.backgroundColor = appTheme().viewerBackground;
  frame.barrierColor = appTheme().viewerBackground;
  frame.radius = 0;
  frame.fillWidth = true;
  frame.insets = [](const QSize&) { return QMargins(0, 0, 0, 0); };
  return AppDialogs::openDialog(new LibraryDetailsView(controller_, index), frame, this);
}

void LibraryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int wanted = columnsForWidth(appWindowWidth());
  if (wanted != columns_) {
    columns_ = wanted;
    buildGrid();
  }
}
