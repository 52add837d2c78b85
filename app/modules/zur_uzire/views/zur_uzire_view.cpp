/*
 * Shows the drive as four tabs, each a stack that switches between a loader and a listing. A click
 * on a pill sets the controller's selected tab and starts that tab's fetch, and changes in the
 * controller's data, loading and failure values come back through listeners that redraw the lists.
 * Tabs 0 and 1 are two views of the same data and flags. Pills, titles, callbacks, pages and the
 * arrays in showListings are matched by index alone, so adding or moving a tab means changing all
 * of them together.
 */
#include "app/modules/zur_uzire/views/zur_uzire_view.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "app/modules/zur_uzire/widgets/drive_dialogs.h"
#include "app/modules/zur_uzire/widgets/drive_list_view.h"
#include "app/modules/zur_uzire/widgets/upload_progress_card.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon.h"

using namespace zur_uzire;

namespace {

// One tab: a pill with fully curved ends, a 20 x 20 icon and the label; filled in the colour
// opposite to the page's when selected, light grey with a thin border otherwise.
class TabPill : public QAbstractButton {
 public:
  TabPill(QString label, QString asset, QWidget* parent) : QAbstractButton(parent), asset_(std::move(asset)) {
    setText(label);
    setObjectName(QStringLiteral("driveTab"));
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTextStyles::style14500Sans().font());
    // The fixed policy holds each pill at its size hint, so a narrow page makes the row scroll
    // instead of squeezing the labels.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // Left margin 16, icon 20, gap 8, label, right margin 18: a label 50 wide gives 112 x 40.
  // paintEvent repeats the first three numbers, so they have to change together.
  QSize sizeHint() const override { return {16 + 20 + 8 + fontMetrics().horizontalAdvance(text()) + 18, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& t = currentTheme();
    // Half a pixel is taken off each side because the border's pen is centred on the path; without
    // it the outer half of the line would be cut off. At a height of 40 the box is 39 high and the
    // ends have a radius of 19.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // Icon and label share this colour, so both turn over together when the pill is selected.
    const QColor ink = isChecked() ? t.inverseText : t.textColor;
    p.fillPath(path, isChecked() ? t.textColor : t.tabChip);
    if (!isChecked()) {
      p.setPen(QPen(t.tabBorder, 1));
      p.drawPath(path);
    }
    // Rendering for the device pixel ratio keeps the icon sharp on dense screens while it still
    // covers 20 x 20 logical pixels.
    const QPixmap icon =
        widgets::renderSvg(AppSvgWidget::resourcePath(asset_), QSize(20, 20), ink, devicePixelRatioF());
    p.drawPixmap(16, (height() - 20) / 2, icon);
    p.setPen(ink);
    p.setFont(font());
    // The text starts at 16 + 20 + 8 = 44, and taking the same 44 from the width ends its box at
    // the pill's right edge.
    p.drawText(QRect(16 + 20 + 8, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  QString asset_;
};

// Turns the wheel into sideways scrolling of the row of tabs (which shows no scroll bar).
class SidewaysWheel : public QObject {
 public:
  // The scroll area is also the filter's parent, so the filter is deleted with it and area_ does
  // not outlive its target.
  SidewaysWheel(QScrollArea* area) : QObject(area), area_(area) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    QScrollBar* bar = area_->horizontalScrollBar();
    // A sideways delta wins over a vertical one, and half of it is subtracted: one notch down,
    // -120, moves the row 60 pixels to the right. The scroll bar itself clamps the value to its
    // range.
    bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
    // The event is consumed even when the row is already at its end, so the wheel over the tabs
    // does not scroll anything around them.
    return true;
  }

 private:
  QScrollArea* area_;
};

}  // namespace

QString ZurUzireView::titleForTab(int tab) {
  switch (tab) {
    case 1:
      return QStringLiteral("My Drive");
    case 2:
      return QStringLiteral("Shared with me");
    case 3:
      return QStringLiteral("Trash");
    // Tab 0 lands here, and so does an index outside the four tabs.
    default:
      return QStringLiteral("Welcome To ZUR Uzire");
  }
}

namespace {
// The registered drive controller; one is registered when the page opens where no binding ran.
ZurUzireController* driveController() {
  if (auto* c = reactive::Deps::tryFind<ZurUzireController>()) return c;
  return reactive::Deps::put(new ZurUzireController);
}
}  // namespace

// A null controller falls back to the registered one. controller_ is settled before the body runs
// because the callbacks and listeners built there use it. The constructor itself starts no fetch;
// it shows what the controller already holds.
ZurUzireView::ZurUzireView(ZurUzireController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : driveController()) {
  setObjectName(QStringLiteral("zurUzireView"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The app bar: the title by tab, and on My Drive the "New" menu, then a gap of 20.
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("driveAppBar"));
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(20, 0, 20, 0);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("driveTitle"));
  title_->setFont(AppTextStyles::style18500TextFieldSans().font());
  barRow->addWidget(title_);
  barRow->addStretch(1);
  newButton_ = new DrivePopupMenuButton([this](const QString& v) { onNewMenu(v); }, bar);
  barRow->addWidget(newButton_);
  column->addWidget(bar);

  // The tabs, in a row that scrolls when the page is narrower than they are.
  auto* tabScroll = new QScrollArea(this);
  tabScroll->setObjectName(QStringLiteral("driveTabs"));
  tabScroll->setFrameShape(QFrame::NoFrame);
  // On a wide page the row's widget grows to the viewport and its trailing stretch takes the spare
  // room; on a narrow one it keeps its minimum width and scrolls.
  tabScroll->setWidgetResizable(true);
  tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Wheel events over the tabs arrive at the viewport, so the filter has to sit there and not on
  // the scroll area.
  tabScroll->viewport()->installEventFilter(new SidewaysWheel(tabScroll));
  // Room for a pill between the row's margins: 4 + 40 + 4.
  tabScroll->setFixedHeight(48);
  auto* tabRow = new QWidget;
  tabRow->setAutoFillBackground(false);
  auto* tabLayout = new QHBoxLayout(tabRow);
  tabLayout->setContentsMargins(20, 4, 20, 4);
  tabLayout->setSpacing(10);
  const QList<QPair<QString, QString>> tabs{{QStringLiteral("Home"), QStringLiteral("assets/svg/home.svg")},
                                            {QStringLiteral("My Drive"), QStringLiteral("assets/svg/drive.svg")},
                                            {QStringLiteral("Shared with me"), QStringLiteral("assets/svg/users.svg")},
                                            {QStringLiteral("Trash"), QStringLiteral("assets/svg/delete.svg")}};
  for (int i = 0; i < tabs.size(); ++i) {
    auto* pill = new TabPill(tabs[i].first, tabs[i].second, tabRow);
    // The index is captured by value, so each pill keeps its own tab number after the loop has
    // moved on.
    connect(pill, &QAbstractButton::clicked, this, [this, i] { onTabChange(i); });
    tabLayout->addWidget(pill);
    tabs_ << pill;
  }
  tabLayout->addStretch(1);
  tabScroll->setWidget(tabRow);
  tabScroll->viewport()->setAutoFillBackground(false);
  column->addWidget(tabScroll);
  column->addSpacing(20);

  // The tab views: the loader while a listing is fetched with it, else the listing.
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("driveTabViews"));
  // As the tab callbacks capture this pointer and not the view, a task they start can end after
  // the page is gone without touching it.
  ZurUzireController* c = controller_;
  // A QCoro task cannot be copied, so it is taken by value and moved on.
  auto spawnTask = [](QCoro::Task<> task, const char* where) { reactive::spawn(std::move(task), where); };
  for (int tab = 0; tab < 4; ++tab) {
    DriveListView::Callbacks cb;
    DriveType type = DriveType::myDrive;
    switch (tab) {
      // Home and My Drive share these callbacks and differ in one point: only a removal on tab 1
      // also starts a fetch, after the item's id has gone to deleteFileLocally or
      // deleteFolderLocally.
      case 0:
      case 1:
        cb.onRefresh = [c] { return c->fetchDriveData(true, true); };
        cb.onFileRemoved = [c, tab, spawnTask](const DriveReply& reply, const FileElement& f) {
          c->deleteFileLocally(f.id.value_or(QString()));
          if (tab == 1) spawnTask(c->fetchDataWithoutLoader(reply, 3), "ZurUzireController.fetchDataWithoutLoader");
        };
        cb.onFolderRemoved = [c, tab, spawnTask](const DriveReply& reply, const Folder& f) {
          c->deleteFolderLocally(f.id.value_or(QString()));
          if (tab == 1) spawnTask(c->fetchDataWithoutLoader(reply, 3), "ZurUzireController.fetchDataWithoutLoader");
        };
        break;
      // Shared items get a refresh only; the removal and restore callbacks stay unset.
      case 2:
        type = DriveType::sharedWithMe;
        cb.onRefresh = [c] { return c->fetchShareDriveData(true, true); };
        break;
      // The loop runs from 0 to 3, so this branch is tab 3, the trash.
      default: {
        type = DriveType::trash;
        cb.onRefresh = [c] { return c->fetchTrashDriveData(true, true); };
        // The second fetch is started without awaiting the first, so nothing may depend on which
        // of them ends first.
        auto restored = [c, spawnTask](const DriveReply& reply) {
          spawnTask(c->fetchDataWithoutLoader(reply), "ZurUzireController.fetchDataWithoutLoader");
          spawnTask(c->fetchDataWithoutLoader(reply, 0), "ZurUzireController.fetchDataWithoutLoader");
        };
        cb.onFileRestored = [restored](const DriveReply& reply, const FileElement&) { restored(reply); };
        cb.onFolderRestored = [restored](const DriveReply& reply, const Folder&) { restored(reply); };
        break;
      }
    }
    auto* stack = new QStackedWidget(pages_);
    auto* loader = new LoaderWidget(nullptr, nullptr, stack);
    loader->setObjectName(QStringLiteral("driveTabLoader"));
    auto* list = new DriveListView(type, cb, stack);
    // The loader has to go in first: showListings picks index 0 while loading and 1 otherwise.
    stack->addWidget(loader);
    stack->addWidget(list);
    pages_->addWidget(stack);
    // These three lists grow by one per pass, which makes the tab number the index into each of
    // them.
    tabStacks_ << stack;
    loaders_ << loader;
    lists_ << list;
  }
  column->addWidget(pages_, 1);
  // An upload on its way: its progress and Cancel, under the listing.
  uploadCard_ = new UploadProgressCard(this);
  auto* cardRow = new QHBoxLayout;
  cardRow->setContentsMargins(20, 8, 20, 12);
  cardRow->addWidget(uploadCard_);
  column->addLayout(cardRow);

  // Every data, loading and failure change runs the same full redraw. It costs an update of all
  // four lists, but hidden tabs are current when they are opened.
  auto relist = [this] { showListings(); };
  controller_->myDriveData.listen(this, [relist](const ZurUzireModel&) { relist(); });
  controller_->sharedData.listen(this, [relist](const ZurUzireModel&) { relist(); });
  controller_->trashData.listen(this, [relist](const ZurUzireModel&) { relist(); });
  controller_->isMyDriveLoading.listen(this, [relist](bool) { relist(); });
  controller_->isSharedLoading.listen(this, [relist](bool) { relist(); });
  controller_->isTrashLoading.listen(this, [relist](bool) { relist(); });
  controller_->myDriveFailed.listen(this, [relist](bool) { relist(); });
  controller_->sharedFailed.listen(this, [relist](bool) { relist(); });
  controller_->trashFailed.listen(this, [relist](bool) { relist(); });
  controller_->selectedTab.listen(this, [this](int) { showSelectedTab(); });
  showListings();
  showSelectedTab();
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// The selection is set before the fetch starts, so the page can switch at once and show the
// loading on the tab just opened.
void ZurUzireView::onTabChange(int tab) {
  controller_->selectedTab.set(tab);
  // The tab controller may be absent; when there is one, it is kept on the same index.
  if (controller_->tabController) controller_->tabController->index.set(tab);
  switch (tab) {
    case 0:
    case 1:
      reactive::spawn(controller_->fetchDriveData(), "ZurUzireController.fetchDriveData");
      break;
    case 2:
      reactive::spawn(controller_->fetchShareDriveData(), "ZurUzireController.fetchShareDriveData");
      break;
    case 3:
      reactive::spawn(controller_->fetchTrashDriveData(), "ZurUzireController.fetchTrashDriveData");
      break;
    default:
      break;
  }
}

void ZurUzireView::onNewMenu(const QString& value) {
  ZurUzireController* c = controller_;
  if (value == DriveAction::newFolder) {
    // No parent folder is named here, so the dialog's own default applies; the page of a single
    // folder passes its id instead.
    showAddFolderDialog([c](const DriveReply& reply) {
      reactive::spawn(c->fetchDataWithoutLoader(reply), "ZurUzireController.fetchDataWithoutLoader");
    });
  } else if (value == DriveAction::uploadFile) {
    reactive::spawn(c->uploadFile(), "ZurUzireController.uploadFile");
  }
}

// Gives the loader or the list, whichever the selected tab shows now, and null when the selection
// is outside the tabs.
QWidget* ZurUzireView::currentTabContent() const {
  const int tab = controller_->selectedTab();
  return tab >= 0 && tab < tabStacks_.size() ? tabStacks_[tab]->currentWidget() : nullptr;
}

void ZurUzireView::showSelectedTab() {
  const int tab = controller_->selectedTab();
  // The title's width follows its text over 300 ms.
  const QString title = titleForTab(tab);
  // The label is empty only before the first title, and -1 marks that case so the page does not
  // open with an animation.
  const int from = title_->text().isEmpty() ? -1 : title_->width();
  const int to = title_->fontMetrics().horizontalAdvance(title) + 4;
  title_->setText(title);
  // The width is set at once for the first title, for an unchanged width, and while the page is
  // hidden, when nobody would see it move.
  if (from < 0 || from == to || !isVisible()) {
    title_->setMaximumWidth(to);
  } else {
    // The maximum width is animated because the layout keeps the label within it: going from 60 to
    // 100 uncovers the longer title step by step. The animation belongs to the label and deletes
    // itself when done.
    auto* grow = new QPropertyAnimation(title_, "maximumWidth", title_);
    grow->setDuration(300);
    grow->setStartValue(from);
    grow->setEndValue(to);
    grow->start(QAbstractAnimation::DeleteWhenStopped);
  }
  newButton_->setVisible(tab == 1);
  // The pills are not in an exclusive group, so each is set from the selection here; an index
  // outside the tabs leaves them all unchecked, and the guard below keeps the page that was
  // showing.
  for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(i == tab);
  if (tab >= 0 && tab < pages_->count()) pages_->setCurrentIndex(tab);
}

void ZurUzireView::showListings() {
  // One entry per tab, with the first repeated for Home and My Drive. They are pointers, so
  // building the lists copies no listing.
  const QList<const reactive::Rx<ZurUzireModel>*> data{&controller_->myDriveData, &controller_->myDriveData,
                                                       &controller_->sharedData, &controller_->trashData};
  const QList<const reactive::Rx<bool>*> loading{&controller_->isMyDriveLoading, &controller_->isMyDriveLoading,
                                                 &controller_->isSharedLoading, &controller_->isTrashLoading};
  const QList<const reactive::Rx<bool>*> failed{&controller_->myDriveFailed, &controller_->myDriveFailed,
                                                &controller_->sharedFailed, &controller_->trashFailed};
  // The bound comes from lists_, so each of the three arrays above needs at least as many entries.
  for (int tab = 0; tab < lists_.size(); ++tab) {
    lists_[tab]->setFailed((*failed[tab])());
    lists_[tab]->setListing((*data[tab])());
    tabStacks_[tab]->setCurrentIndex((*loading[tab])() ? 0 : 1);
  }
}

void ZurUzireView::applyTheme() {
  const AppTheme& t = currentTheme();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.pageBackground);
  setPalette(p);
  QPalette tp = title_->palette();
  tp.setColor(QPalette::WindowText, t.textColor);
  title_->setPalette(tp);
  // The pills look up the theme's colours each time they paint, so a repaint is all they need,
  // whereas the title's colour sits in its palette and had to be replaced.
  for (QAbstractButton* tab : tabs_) tab->update();
  newButton_->update();
}
