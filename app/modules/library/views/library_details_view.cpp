/*
 * Shows one image of the controller's list large, with its prompt above and a strip of thumbnails
 * below. The controller holds the list and the current index: a tap on a thumbnail or a Left or
 * Right key only calls onIndexChanged(), and the change notification leads back to follow(), which
 * updates the prompt, picture and strip. A changed list rebuilds the strip first. The event filter
 * on the thumbnails turns mouse drags into scrolling and shares dragging_ with their click
 * handlers.
 */
#include "app/data/config/theme_service.h"
#include "app/modules/library/views/library_details_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QShortcut>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/modules/library/controllers/library_controller.h"
#include "app/modules/library/widgets/library_picture.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
constexpr int kStripHeight = 80;
constexpr int kThumbWidth = 96;
}  // namespace

LibraryDetailsView::LibraryDetailsView(LibraryController* controller, int index, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      close_(new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg")), this)),
      prompt_(new QLabel(this)),
      download_(
          new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/download.svg")), this)),
      image_(new LibraryPicture(LibraryPicture::Fit::contain, 8, this)),
      strip_(new QScrollArea(this)),
      stripRow_(nullptr) {
  setObjectName(QStringLiteral("libraryDetailsView"));
  close_->setToolTip(QStringLiteral("Close"));
  download_->setToolTip(QStringLiteral("Download"));
  for (auto* b : {close_, download_}) {
    b->setAccessibleName(b->toolTip());
    b->setIconPixelSize(QSize(22, 22));
    b->setCursor(Qt::PointingHandCursor);
  }
  prompt_->setObjectName(QStringLiteral("libraryPrompt"));
  prompt_->setFont(AppTextStyles::style14400Sans().font());
  prompt_->setWordWrap(true);
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
  image_->setFixedHeight(320);

  strip_->setFixedHeight(kStripHeight);
  strip_->setFrameShape(QFrame::NoFrame);
  strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The row keeps the size adjustSize() gives it, so it can be wider than the viewport and scroll.
  strip_->setWidgetResizable(false);
  strip_->viewport()->setAutoFillBackground(false);
  strip_->setStyleSheet(QStringLiteral("background: transparent;"));

  auto* top = new QHBoxLayout;
  top->addWidget(close_);
  top->addSpacing(12);
  top->addWidget(prompt_, 1);
  top->addWidget(download_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->addLayout(top);
  // This stretch and the one after the picture share the spare height, which keeps the picture
  // midway between the top row and the strip.
  column->addStretch(1);
  column->addWidget(image_);
  column->addStretch(1);
  column->addWidget(strip_);

  connect(close_, &QAbstractButton::clicked, this, [this] { AppDialogs::closeDialog(this); });
  connect(download_, &QAbstractButton::clicked, this, [this] {
    reactive::spawn(controller_->downloadImage(controller_->currentIndex()), "LibraryController.downloadImage");
  });
  connect(controller_->currentIndex.notifier(), &reactive::RxNotifier::changed, this, [this] { follow(); });
  // The strip is rebuilt before follow(), which dims and scrolls to entries of thumbs_ and would
  // otherwise work on those of the old list.
  connect(controller_->images.notifier(), &reactive::RxNotifier::changed, this, [this] {
    rebuildStrip();
    follow();
  });
  // Left and Right step through the pictures, as tapping the thumbnail beside the shown one does.
  setFocusPolicy(Qt::StrongFocus);
  // A step past either end is ignored, with no wrapping: on index 4 of 5 images, Right asks for 5
  // and nothing happens.
  auto step = [this](int by) {
    const int to = controller_->currentIndex() + by;
    if (to >= 0 && to < controller_->images().size()) controller_->onIndexChanged(to);
  };
  auto* previous = new QShortcut(QKeySequence(Qt::Key_Left), this);
  // The key also works while a child such as the close button has the focus.
  previous->setContext(Qt::WidgetWithChildrenShortcut);
  connect(previous, &QShortcut::activated, this, [step] { step(-1); });
  auto* next = new QShortcut(QKeySequence(Qt::Key_Right), this);
  next->setContext(Qt::WidgetWithChildrenShortcut);
  connect(next, &QShortcut::activated, this, [step] { step(1); });
  // Opens on the image that was tapped.
  controller_->onIndexChanged(index);
  // Both are called directly, so the first display does not depend on onIndexChanged() sending a
  // notification.
  rebuildStrip();
  follow();
}

void LibraryDetailsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keys reach the viewer as soon as it opens.
  QWidget* focus = QApplication::focusWidget();
  // Focus that is already on a child of the viewer is left there.
  if (!focus || !isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
}

// Asks for the full size of the window the parent belongs to, or 800 by 600 when there is no
// parent.
QSize LibraryDetailsView::sizeHint() const {
  const QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
  return top ? top->size() : QSize(800, 600);
}

// Builds a fresh row for the current list. thumbs_ does not own its entries: they belong to the
// row, and setWidget() deletes the previous row with its thumbnails, so the list has to be emptied
// and refilled in the same pass.
void LibraryDetailsView::rebuildStrip() {
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_TranslucentBackground);
  stripRow_ = new QHBoxLayout(row);
  stripRow_->setContentsMargins(0, 0, 0, 0);
  stripRow_->setSpacing(8);
  thumbs_.clear();
  const auto images = controller_->images();
  for (int i = 0; i < images.size(); ++i) {
    auto* thumb = new LibraryPicture(LibraryPicture::Fit::cover, 6, row);
    thumb->setFixedSize(kThumbWidth, kStripHeight - 8);
    thumb->setCursor(Qt::PointingHandCursor);
    thumb->setUrl(images[i].s3Url.value_or(QString()));
    thumb->installEventFilter(this);
    // The strip moves with the pointer, so a drag often ends over the thumbnail it began on and
    // that one emits clicked. dragging_ is still set then, because only the next press clears it,
    // and the click is dropped.
    connect(thumb, &LibraryPicture::clicked, this, [this, i] {
      if (!dragging_) controller_->onIndexChanged(i);
    });
    stripRow_->addWidget(thumb);
    thumbs_.append(thumb);
  }
  // The row has to be sized by hand, as the scroll area does not resize it.
  row->adjustSize();
  strip_->setWidget(row);
}

void LibraryDetailsView::applyTheme() {
  const AppTheme& t = appTheme();
  for (auto* b : {close_, download_}) b->setIconColor(t.viewerForeground);
  QPalette p = prompt_->palette();
  p.setColor(QPalette::WindowText, t.viewerForeground);
  prompt_->setPalette(p);
}

// Brings the whole view in line with the controller's index. An index outside the list, such as
// -1, clears the prompt and picture and leaves every thumbnail dimmed.
void LibraryDetailsView::follow() {
  const auto images = controller_->images();
  const int i = controller_->currentIndex();
  const bool valid = i >= 0 && i < images.size();
  prompt_->setText(valid ? images[i].prompt.value_or(QString()) : QString());
  image_->setUrl(valid ? images[i].s3Url.value_or(QString()) : QString());
  for (int t = 0; t < thumbs_.size(); ++t) thumbs_[t]->setDimmed(t != i);
  // thumbs_ can be shorter than the list, as when a notification arrives before the strip is first
  // built.
  if (valid && i < thumbs_.size()) strip_->ensureWidgetVisible(thumbs_[i], 8, 0);
}

// Dragging the strip with the mouse or a finger scrolls it; a short press is a tap.
bool LibraryDetailsView::eventFilter(QObject* watched, QEvent* event) {
  auto* bar = strip_->horizontalScrollBar();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Global coordinates, because the thumbnail itself moves under the pointer while the strip
      // scrolls.
      dragFrom_ = e->globalPosition().toPoint();
      dragStartValue_ = bar->value();
      dragging_ = false;
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!(e->buttons() & Qt::LeftButton)) break;
      const int dx = e->globalPosition().toPoint().x() - dragFrom_.x();
      // Up to 6 px of movement still counts as a tap. With a press at x 300 and the bar at 200, a
      // move to 290 gives dx -10 and sets the bar to 210. Once set, dragging_ stays set even if
      // the pointer comes back.
      if (std::abs(dx) > 6) dragging_ = true;
      if (dragging_) bar->setValue(dragStartValue_ - dx);
      break;
    }
    case QEvent::Wheel:
      break;
    default:
      break;
  }
  // The event is not consumed: the thumbnail needs the release to emit clicked.
  return QWidget::eventFilter(watched, event);
}
