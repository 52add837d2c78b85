/*
 * Shows one picture of a list large and keeps the thumbnails, the source link and the site icon in
 * step with it. A pick or an arrow key goes through select(), which writes the index to the chat
 * controller; the controller's notifier then redraws the picture area and the selection frames.
 * Without a controller a local index is used and select() redraws directly. Drawing code takes the
 * index from shownIndex(), so a list of another length needs no change to the stored index. The
 * widgets must be built before the first imageView() call, and late network results are dropped by
 * comparing a generation count.
 */
#include "app/modules/chat/widgets/images/full_screen_image_view.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/ui/components/theme_follow.h"
#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/env_config.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/widgets/answer/answer_image_widget.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/ui/components/common_network_image/network_image_cache.h"
#include "app/ui/components/full_window_page.h"
#include "app/modules/chat/widgets/images/image_view.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/link_policy.h"
#include "platform/reactive/deps.h"
#include "platform/widgets/svg_icon_button.h"
#include "platform/widgets/zoomable_image.h"

namespace {
constexpr int kGridWidth = 300;
// A 4096 x 1024 picture, for example, is decoded to 2048 x 512; a smaller one keeps its size.
constexpr int kLargestSide = 2048;  // the large picture is decoded to at most this many pixels a side

// Decodes the bytes of an inline picture. The size is read from the header first, so that a very
// large picture is scaled while it is decoded and not held in memory at full size. Bytes that
// can't be decoded give a null image.
QImage decodeLimited(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the picture's metadata, so that photos taken sideways appear
  // upright.
  reader.setAutoTransform(true);
  const QSize natural = reader.size();
  if (natural.isValid() && std::max(natural.width(), natural.height()) > kLargestSide)
    reader.setScaledSize(natural.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio));
  return reader.read();
}
}  // namespace

FullScreenImageView::FullScreenImageView(QList<ImageModel> imageList, QString tag, int startIndex, ViewEnum view,
                                         QWidget* parent)
    : QWidget(parent), imageList_(std::move(imageList)), tag_(std::move(tag)), view_(view) {
  setObjectName(QStringLiteral("fullScreenImageView"));
  setAttribute(Qt::WA_StyledBackground);
  if (ChatController* c = controller()) {
    // The index is set before the connection is made: the slot below uses widgets that exist only
    // after _build(). It must also be set before _build(), which already marks the selected
    // thumbnail.
    c->selectedImageIndex.set(startIndex);
    connect(c->selectedImageIndex.notifier(), &reactive::RxNotifier::changed, this, [this] {
      imageView();
      _buildThumbnails();
    });
  } else {
    fallbackIndex_ = startIndex;
  }
  _build();
  // _build() creates the picture area empty; this first call fills it for the start index.
  imageView();
  // Left and Right step through the pictures, as picking the thumbnail beside the shown one does.
  setFocusPolicy(Qt::StrongFocus);
  auto* previous = new QShortcut(QKeySequence(Qt::Key_Left), this);
  previous->setContext(Qt::WidgetWithChildrenShortcut);
  // Stepping stops at both ends, because select() ignores -1 and the list's size. With an empty
  // list shownIndex() is -1, and the resulting -2 or 0 is ignored as well.
  connect(previous, &QShortcut::activated, this, [this] { select(shownIndex() - 1); });
  auto* next = new QShortcut(QKeySequence(Qt::Key_Right), this);
  next->setContext(Qt::WidgetWithChildrenShortcut);
  connect(next, &QShortcut::activated, this, [this] { select(shownIndex() + 1); });
}

void FullScreenImageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keys reach the viewer as soon as it opens.
  QWidget* focus = QApplication::focusWidget();
  // Focus that is already on a child, such as the close button, stays there; the shortcuts work
  // from children too.
  if (!focus || !isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
}

// Looked up at each use and not stored, so callers must handle a null result when no controller is
// registered under the tag.
ChatController* FullScreenImageView::controller() const { return reactive::Deps::tryFind<ChatController>(tag_); }

// Keeps the stored index inside the list without changing it: with three pictures a stored 7 is
// read as 2 and a stored -2 as 0. The empty list is handled first, since clamping needs a lower
// bound that is not above the upper one.
int FullScreenImageView::shownIndex() const {
  if (imageList_.isEmpty()) return -1;
  const ChatController* c = controller();
  const int index = c ? c->selectedImageIndex() : fallbackIndex_;
  return std::clamp(index, 0, int(imageList_.size()) - 1);
}

void FullScreenImageView::select(int index) {
  if (index < 0 || index >= imageList_.size()) return;
  // With a controller nothing is redrawn here: the notifier connected in the constructor does it,
  // also for other viewers that share the controller. Without one there is no notifier, so both
  // parts are redrawn by hand.
  if (ChatController* c = controller()) {
    c->selectedImageIndex.set(index);
    c->selectedImageIndex.refresh();
  } else {
    fallbackIndex_ = index;
    imageView();
    _buildThumbnails();
  }
}

void FullScreenImageView::followTurn(const MessageModelPtr& turn) {
  ChatController* c = controller();
  if (!c || !turn) return;
  // The connection holds the turn weakly, so an open viewer doesn't keep a removed turn alive.
  // Once the turn is gone, lock() gives null and later signals are ignored.
  std::weak_ptr<MessageModel> weak = turn;
  connect(c, &ChatController::turnChanged, this,
          [this, weak](const MessageModelPtr& changed, ChatController::TurnChanges changes) {
            // The controller reports changes of all its turns; this lets through the followed one,
            // compared by pointer, and just when its images changed.
            const MessageModelPtr mine = weak.lock();
            if (mine && changed == mine && (changes & ChatController::imagesChanged))
              setImageList(mine->imageList.value_or(QList<ImageModel>()));
          });
}

void FullScreenImageView::setImageList(QList<ImageModel> imageList) {
  imageList_ = std::move(imageList);
  _buildThumbnails();
  imageView();
}

void FullScreenImageView::_build() {
  const bool phone = view_ == ViewEnum::phone;
  // On phone the thumbnails go below the picture and share the height equally with it; otherwise
  // they form a column of fixed width at its right. The cast gives both branches of the
  // conditional one pointer type.
  layout_ = phone ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  pictureArea_ = new QWidget(this);
  pictureArea_->setObjectName(QStringLiteral("viewerPictureArea"));
  auto* stack = new QGridLayout(pictureArea_);
  stack->setContentsMargins(0, 0, 0, 0);
  // One of fixed_ and zoom_ is created and the other stays null; imageView() tells the two modes
  // apart by testing fixed_.
  if (phone) {
    fixed_ = new ChatImageWidget(QString(), pictureArea_);
    stack->addWidget(fixed_, 0, 0);
    stack->setContentsMargins(20, 60, 20, 0);
  } else {
    zoom_ = new widgets::ZoomableImage(pictureArea_);
    zoom_->setScaleBounds(0.8, 2.0);
    auto* holder = new QWidget(pictureArea_);
    auto* inner = new QVBoxLayout(holder);
    // The top margin belongs to the holder and not to the stack, so the picture starts below the
    // bar while the bar itself stays at the top edge.
    inner->setContentsMargins(0, 60, 0, 0);
    inner->addWidget(zoom_);
    stack->addWidget(holder, 0, 0);
  }

  // Over the picture, 20 px from the edges: close at the left, the source at the right.
  auto* bar = new QWidget(pictureArea_);
  bar->setObjectName(QStringLiteral("viewerTopBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 20, 20, 20);
  close_ = new widgets::SvgIconButton(assetPath(QStringLiteral("assets/svg/close.svg")), bar);
  close_->setIconPixelSize(QSize(25, 25));
  close_->setFixedButtonSize(QSize(40, 40));
  close_->setToolTip(QStringLiteral("Close"));
  close_->setAccessibleName(QStringLiteral("Close"));
  close_->setCursor(Qt::PointingHandCursor);
  connect(close_, &QAbstractButton::clicked, this, &FullScreenImageView::_close);
  row->addWidget(close_);
  row->addStretch(1);
  sourceTap_ = new SourceTapTarget(bar);
  sourceTap_->setObjectName(QStringLiteral("viewerSource"));
  sourceTap_->setCursor(Qt::PointingHandCursor);
  auto* src = new QHBoxLayout(sourceTap_);
  src->setContentsMargins(0, 0, 0, 0);
  src->setSpacing(5);
  source_ = new QLabel(sourceTap_);
  QFont bold = AppTextStyles::style16400Sans().font();
  bold.setBold(true);
  source_->setFont(bold);
  source_->setMaximumWidth(420);
  src->addWidget(source_);
  row->addWidget(sourceTap_);
  connect(sourceTap_, &SourceTapTarget::tapped, this, [this] {
    // The index is read at the time of the tap, so the link is that of the picture shown then and
    // not of the one the viewer opened with.
    const int i = shownIndex();
    if (i >= 0) openLink(imageList_[i].link);
  });
  // Same grid cell as the picture, so the two overlap; the bar was created later and therefore
  // lies on top.
  stack->addWidget(bar, 0, 0, Qt::AlignTop);
  layout_->addWidget(pictureArea_, 1);

  thumbScroll_ = new QScrollArea(this);
  thumbScroll_->setObjectName(QStringLiteral("viewerThumbnails"));
  thumbScroll_->setFrameShape(QFrame::NoFrame);
  thumbScroll_->setWidgetResizable(true);
  thumbScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (!phone) thumbScroll_->setFixedWidth(kGridWidth);
  layout_->addWidget(thumbScroll_, phone ? 1 : 0);
  _buildThumbnails();
  // Registering covers later theme changes; the direct call below applies the current colours. It
  // comes last because applyTheme() uses the close button and the thumbnails.
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

void FullScreenImageView::applyTheme() {
  const AnswerWidgetColors& c = answerColors();
  close_->setIconColor(c.viewerText);
  if (thumbs_) _buildThumbnails();  // the selection frame's colour
  // The source link has a transparent border even without focus, so the focus ring changes its
  // colour and not the layout.
  setStyleSheet(QStringLiteral("#fullScreenImageView, #viewerThumbnails, #viewerThumbnails > QWidget > QWidget"
                               " { background: %1; }"
                               " #viewerSource QLabel { color: %2; background: transparent; }"
                               " #viewerSource { border: 1px solid transparent; border-radius: 4px; }"
                               " #viewerSource:focus { border-color: %3; }")
                    .arg(c.viewerBackground.name(), c.viewerText.name(), c.focusRing.name()));
}

void FullScreenImageView::_buildThumbnails() {
  const AnswerWidgetColors& c = answerColors();
  const int shown = shownIndex();
  // With an unchanged count the existing frames are restyled and the thumbnails are not loaded
  // again. This also matters for taps: select() runs inside a signal of one of these frames, and a
  // rebuild would delete the sender during its own signal.
  if (thumbs_ && thumbFrames_.size() == imageList_.size()) {  // only the frames change
    for (int i = 0; i < thumbFrames_.size(); ++i)
      thumbFrames_[i]->setStyleSheet(QStringLiteral("#viewerThumb { border: 2px solid %1; }")
                                         .arg(i == shown ? c.viewerSelection.name() : QStringLiteral("transparent")));
    return;
  }
  // In the 300 px column without a vertical scroll bar, a cell is (300 - 16 - 8) / 2 = 138 px a
  // side.
  auto* grid = new SquareGrid(2, 8, QMargins(8, 8, 8, 8));
  grid->setObjectName(QStringLiteral("viewerThumbGrid"));
  thumbFrames_.clear();
  for (int i = 0; i < imageList_.size(); ++i) {
    auto* frame = new SourceTapTarget;
    frame->setObjectName(QStringLiteral("viewerThumb"));
    frame->setCursor(Qt::PointingHandCursor);
    frame->setAccessibleName(imageList_[i].title);
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(new ChatImageWidget(imageList_[i].thumbnail, frame));
    frame->setStyleSheet(QStringLiteral("#viewerThumb { border: 2px solid %1; }")
                             .arg(i == shown ? c.viewerSelection.name() : QStringLiteral("transparent")));
    connect(frame, &SourceTapTarget::tapped, this, [this, i] { select(i); });
    grid->addCell(frame);
    thumbFrames_.append(frame);
  }
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(grid);
  col->addStretch(1);
  // takeWidget() hands the old content back to the caller, so it is deleted here together with its
  // grid and frames. On the first build it returns null, and deleting that does nothing.
  delete thumbScroll_->takeWidget();
  thumbScroll_->setWidget(content);
  thumbs_ = grid;
}

// Fills the source bar and the large picture for shownIndex(). With an empty list it uses a blank
// model, which clears the text, hides the source link and leaves the picture empty.
void FullScreenImageView::imageView() {
  const int i = shownIndex();
  const ImageModel m = i >= 0 ? imageList_[i] : ImageModel{};
  source_->setText(source_->fontMetrics().elidedText(m.source, Qt::ElideRight, source_->maximumWidth()));
  sourceTap_->setVisible(i >= 0);
  // The site icon only when there is a favicon; no fallback icon here.
  delete siteIcon_;
  siteIcon_ = nullptr;
  if (!m.favicon.trimmed().isEmpty()) {
    siteIcon_ = new SourceFavicon(m.favicon, 18, 16, SourceFavicon::Fit::cover, sourceTap_);
    siteIcon_->setFallbackColor(answerColors().viewerText);
    // Position 0 puts the icon to the left of the source text. The icon is made anew for each
    // picture, so it can be absent for one and present for the next.
    static_cast<QHBoxLayout*>(sourceTap_->layout())->insertWidget(0, siteIcon_);
  }
  if (fixed_) {
    fixed_->setAddress(m.thumbnail);
    return;
  }
  // Raised before any of the returns below, so that an older request is outdated even when the new
  // picture is inline or missing. If picture A loads as generation 5 and the user moves to B, the
  // count is 6 and A's late result is dropped.
  const int generation = ++loadGeneration_;
  // Clears the previous picture at once, so that it isn't seen under the new source while the next
  // one loads.
  zoom_->setImage({});
  if (i < 0) return;
  // Inline pictures need no request and are decoded right here, on the UI thread.
  if (m.thumbnail.startsWith(QLatin1String("data:image"))) {
    zoom_->setImage(decodeLimited(ChatImageWidget::dataUriBytes(m.thumbnail)));
    return;
  }
  const QUrl url(m.thumbnail.trimmed());
  if (!isOpenableLink(url)) return;
  // Through the client's picture cache: fetched and decoded off the UI thread.
  NetworkImageCache::instance().cancel(this);
  NetworkImageCache::instance().load(
      url, QSize(kLargestSide, kLargestSide), this,
      [this, generation](const QImage& image) {
        // A failed load, reported as a null image, leaves the area empty.
        if (loadGeneration_ == generation && !image.isNull()) zoom_->setImage(image);
      },
      NetworkImageCache::Fit::contain);
}

QWidget* FullScreenImageView::closeButton() const { return close_; }
// Gives the full source text, while the label may show it shortened to its maximum width.
QString FullScreenImageView::sourceText() const {
  const int i = shownIndex();
  return i >= 0 ? imageList_[i].source : QString();
}
bool FullScreenImageView::showsSiteIcon() const { return siteIcon_ != nullptr; }
QWidget* FullScreenImageView::thumbnail(int index) const { return thumbFrames_.value(index); }
bool FullScreenImageView::isThumbnailSelected(int index) const { return index == shownIndex(); }

// The signal goes out first, while the viewer still exists for its receivers. Outside a page the
// deletion is deferred, because this runs inside the click of the close button, which is a child
// of the viewer.
void FullScreenImageView::_close() {
  emit closed();
  if (FullWindowPage* page = FullWindowPage::of(this))
    page->close();
  else
    deleteLater();
}

QWidget* FullScreenImageView::sourceLink() const { return sourceTap_; }
