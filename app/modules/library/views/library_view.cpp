/*
 * Shows the user's images as a scrolling grid, or a loading, empty, error or sign-in page in its
 * place. refresh() picks the page from the login state and the controller's status. The grid is
 * virtual: layoutCells() works out which rows are near the viewport, releases the cells outside
 * them, and makes and places the rest; it runs again on scrolling and on a resize of the viewport.
 * cells_ maps an image index to its cell, and a cell's handlers keep that index, so a new list
 * goes through buildGrid(), which drops every cell first.
 */
#include "app/data/config/theme_service.h"
#include "app/modules/library/views/library_view.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/data/config/app_themes.h"
#include "app/data/local/user_provider.h"
#include "app/modules/library/controllers/library_controller.h"
#include "app/modules/library/views/library_details_view.h"
#include "app/modules/library/widgets/library_picture.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/load_failed_view.h"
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

// Reuses the registered controller if there is one, so the page joins the state already loaded;
// otherwise it registers a new one.
LibraryController* findOrCreate() {
  if (auto* c = reactive::Deps::tryFind<LibraryController>()) return c;
  return reactive::Deps::put(new LibraryController);
}

// The colour is not set here; it comes from the theme callback in the LibraryView constructor.
QLabel* greyLine(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setFont(style.font());
  return l;
}

}  // namespace

// The limits are inclusive: 1200 gives 4 and 1199 gives 3, 600 gives 3 and 599 gives 2. The result
// is never 0, which layoutCells() relies on when it divides by it.
int LibraryView::columnsForWidth(double width) { return width >= 1200 ? 4 : width >= 600 ? 3 : 2; }

LibraryView::LibraryView(QWidget* parent)
    : QWidget(parent),
      controller_(findOrCreate()),
      stack_(new QStackedWidget(this)),
      loading_(new LoaderWidget(nullptr, nullptr, stack_)),
      empty_(new QWidget(stack_)),
      error_(new LoadFailedView(
          [this] {
            if (controller_) reactive::spawn(controller_->fetchLibraryImages(), "LibraryController.fetchLibraryImages");
          },
          stack_)),
      gridPage_(new QWidget(stack_)),
      scroll_(new QScrollArea(gridPage_)),
      content_(new QWidget),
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
  // The Part's words, with the Retry every list page has: a failed load is never a dead end.
  error_->setMessage(QStringLiteral("Something went wrong!"));
  error_->setObjectName(QStringLiteral("libraryError"));
  empty_->setObjectName(QStringLiteral("libraryEmpty"));

  // The content takes the viewport's width, while its height is fixed by layoutCells().
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(content_);
  scroll_->viewport()->installEventFilter(this);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutCells(); });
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
  // Signing in starts the controller's load before the page is chosen; signing out only needs
  // refresh(), which then shows the sign-in page.
  connect(UserProvider::loggedInRx().notifier(), &reactive::RxNotifier::changed, this, [this] {
    if (controller_ && UserProvider::loggedInRx()()) controller_->onReady();
    refresh();
  });
  followTheme(this, [this] {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, currentTheme().mutedIcon);
    for (QLabel* l : findChildren<QLabel*>())
      if (!error_->isAncestorOf(l)) l->setPalette(p);  // the failure view keeps its own colours
    // This reaches only the buttons that exist now; makeCell() colours those of later cells
    // itself.
    for (auto* b : findChildren<widgets::SvgIconButton*>()) b->setIconColor(currentTheme().textColor);
  });
  // Has to come before buildGrid(): columns_ starts at 0 and layoutCells() divides by it.
  columns_ = columnsForWidth(appWindowWidth());
  buildGrid();
  refresh();
}

QWidget* LibraryView::currentContent() const { return stack_->currentWidget(); }
QWidget* LibraryView::errorState() const { return error_; }

// The login state is checked first, so a guest sees the sign-in page whatever the controller's
// status is.
void LibraryView::refresh() {
  if (!UserProvider::loggedInRx()()) {
    stack_->setCurrentWidget(signIn_);
    return;
  }
  if (!controller_) return;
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
  // A new list: every cell is built again for the images it now stands for.
  for (QWidget* cell : std::as_const(cells_)) release(cell);
  cells_.clear();
  layoutCells();
}

// Hiding a visible cell also makes its picture cancel a download still under way.
void LibraryView::release(QWidget* cell) {
  // Gone from the screen at once; deleted once the event that dropped it is done.
  cell->hide();
  cell->deleteLater();
}

// 120 + 4 + 32 = 156 px; with the row spacing of 16, rowPitch() is 172.
int LibraryView::cellHeight() const { return kPictureHeight + kPictureGap + kButtonRow; }

int LibraryView::rowPitch() const { return cellHeight() + kRowSpacing; }

// Builds the cell for image i, which must be a valid index. The cell is a plain child of content_
// with no layout around it, so layoutCells() has to place and show it. Its handlers capture i
// rather than the image, which holds only as long as the list is unchanged.
QWidget* LibraryView::makeCell(int i) {
  const library::ImageModel image = controller_->images().at(i);  // a copy: images() is one too
  auto* cell = new QWidget(content_);
  cell->setObjectName(QStringLiteral("libraryCell"));
  auto* v = new QVBoxLayout(cell);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(kPictureGap);
  auto* picture = new LibraryPicture(LibraryPicture::Fit::cover, 8, cell);
  picture->setFixedHeight(kPictureHeight);
  picture->setCursor(Qt::PointingHandCursor);
  picture->setUrl(image.s3Url.value_or(QString()));
  picture->setToolTip(image.prompt.value_or(QString()));
  v->addWidget(picture);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  auto* download =
      new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/download.svg")), cell);
  auto* remove = new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/delete.svg")), cell);
  download->setObjectName(QStringLiteral("libraryDownload"));
  remove->setObjectName(QStringLiteral("libraryDelete"));
  download->setToolTip(QStringLiteral("Download"));
  remove->setToolTip(QStringLiteral("Delete"));
  for (auto* b : {download, remove}) {
    b->setAccessibleName(b->toolTip());
    b->setIconPixelSize(QSize(18, 18));
    b->setFixedButtonSize(QSize(kButtonRow, kButtonRow));
    b->setIconColor(currentTheme().textColor);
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
  return cell;
}

void LibraryView::layoutCells() {
  if (!controller_) return;
  const int count = int(controller_->images().size());
  // Rounds up, so a part-filled row counts: 10 images in 4 columns give (10 + 3) / 4 = 3 rows, and
  // 0 images give 0.
  const int rows = (count + columns_ - 1) / columns_;
  const int pitch = rowPitch();
  // The last row has no spacing below it: 3 rows take 3 * 172 - 16 = 500 px. No rows would give
  // -16, hence the lower bound. This is set before the scroll bar is read, since shorter content
  // can pull its position back.
  content_->setFixedHeight(std::max(0, rows * pitch - kRowSpacing));
  const int width = scroll_->viewport()->width();
  // A viewport 1000 px wide with 4 columns gives (1000 - 36) / 4 = 241; the lower bound keeps the
  // width positive in a very narrow one.
  const int cellWidth = std::max(1, (width - (columns_ - 1) * kColumnSpacing) / columns_);
  // The rows in view and a screen's height above and below: scrolling by a screen finds its
  // cells ready, and a library of thousands of pictures holds a few dozen cells at a time.
  const int top = scroll_->verticalScrollBar()->value();
  const int margin = scroll_->viewport()->height();
  // With the bar at 1720 and a viewport 600 px high, the rows run from 1120 / 172 = 6 to 2920 /
  // 172 = 16, which in 4 columns is cells 24 to 67. Near the top the difference is negative and
  // row 0 is used.
  const int firstRow = std::max(0, (top - margin) / pitch);
  const int lastRow = std::min(rows - 1, (top + scroll_->viewport()->height() + margin) / pitch);
  const int first = firstRow * columns_;
  // The last row may be part-filled: 10 images in 4 columns end at 9, not 11. For an empty list
  // lastRow is -1 and last is -1, so every cell is released and none is made.
  const int last = std::min(count - 1, (lastRow + 1) * columns_ - 1);
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (it.key() < first || it.key() > last) {
      release(it.value());
      // erase() returns the next entry, so the iterator is not advanced again here.
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = first; i <= last; ++i) {
    // The lookup adds a null entry for an index without a cell, and the reference stores the new
    // cell straight into the map.
    QWidget*& cell = cells_[i];
    if (!cell) cell = makeCell(i);
    // Cells that were kept are placed again too, as the width may have changed. Index 9 in 4
    // columns of 241 px is column 1, row 2, so it lands at x 253, y 344.
    cell->setGeometry((i % columns_) * (cellWidth + kColumnSpacing), (i / columns_) * pitch, cellWidth, cellHeight());
    cell->show();
  }
}

// QMap iterates in key order, which here is the order of the images.
QList<LibraryPicture*> LibraryView::pictures() const {
  QList<LibraryPicture*> out;
  for (QWidget* cell : cells_) out.append(cell->findChild<LibraryPicture*>());
  return out;
}

// value() gives nullptr for an index without a cell and, unlike operator[], adds no entry, so
// layoutCells() never meets a stray one. The button is found by the object name makeCell() gives
// it.
widgets::SvgIconButton* LibraryView::downloadButton(int index) const {
  QWidget* cell = cells_.value(index);
  return cell ? cell->findChild<widgets::SvgIconButton*>("libraryDownload") : nullptr;
}

widgets::SvgIconButton* LibraryView::deleteButton(int index) const {
  QWidget* cell = cells_.value(index);
  return cell ? cell->findChild<widgets::SvgIconButton*>("libraryDelete") : nullptr;
}

// No insets, no corner radius and the full width let the viewer cover the window, and the barrier
// has the same colour as the viewer's background.
widgets::ModalOverlay* LibraryView::openViewer(int index) {
  AppDialogs::Frame frame;
  frame.backgroundColor = appTheme().viewerBackground;
  frame.barrierColor = appTheme().viewerBackground;
  frame.radius = 0;
  frame.fillWidth = true;
  frame.insets = [](const QSize&) { return QMargins(0, 0, 0, 0); };
  return AppDialogs::openDialog(new LibraryDetailsView(controller_, index), frame, this);
}

// The column count follows the window's width, not the page's own. Cells are rebuilt only when the
// count changes, as from 1190 to 1210 px; other changes of width reach layoutCells() through the
// viewport's resize event.
void LibraryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int wanted = columnsForWidth(appWindowWidth());
  if (wanted != columns_) {
    columns_ = wanted;
    buildGrid();
  }
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event) {
  // Watching the viewport rather than the page also catches a change of width caused by the
  // vertical scroll bar coming or going.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutCells();
  return QWidget::eventFilter(watched, event);
}
