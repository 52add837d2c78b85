/*
 * Parses banner HTML once, at construction, and builds a row of tilted pictures and a two-row grid
 * of product cards, each in its own sideways scroll area. The row paints and hit-tests its
 * pictures with the same centres and angles and reports a click by position, which the block turns
 * into a link. The row's size follows the block's width through resizeEvent, and a larger side
 * makes it load its images again. The grid's size depends on the number of products alone. With
 * nothing parsed, neither part is built and box_ stays null.
 */
#include "app/modules/chat/widgets/shopping/shopping_collage_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTransform>
#include <QVBoxLayout>
#include <cmath>

#include "app/data/config/answer_widget_colors.h"
#include "app/modules/chat/widgets/answer/answer_image_widget.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/link_policy.h"

namespace {
// A square turned by 30 degrees reaches this far, as a multiple of its side.
const qreal kTurnedExtent = std::cos(M_PI / 6) + std::sin(M_PI / 6);
constexpr int kGridInset = 8;
constexpr int kGridGap = 12;
constexpr qreal kCellAspect = 1.85;  // height / width
}  // namespace

// ---- collage row -----------------------------------------------------------------------------

ShoppingCollageRow::ShoppingCollageRow(QList<ShoppingCollageModel> previews, QWidget* parent)
    : QWidget(parent), previews_(std::move(previews)) {
  // Both lists get one entry per picture up front, because the load callbacks and paintEvent index
  // them by position.
  pixmaps_.resize(previews_.size());
  failed_.fill(false, previews_.size());
  setCursor(Qt::PointingHandCursor);
  // Without tracking, moves would arrive only while a button is held, and the cursor could not
  // follow the pictures.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int ShoppingCollageRow::squareSide(int width, int count) {
  if (count <= 0) return kMinSide;
  // The plain formula gives nothing usable (zero or less) for many pictures: keep a least side.
  return std::max(kMinSide, width / (2 * count) - 30);
}

void ShoppingCollageRow::setReferenceWidth(int width) {
  const int side = squareSide(width, int(previews_.size()));
  // The second condition lets the first call through even when the computed side equals the
  // initial kMinSide; otherwise nothing would ever be loaded.
  if (side == side_ && decodedSide_ > 0) return;
  side_ = side;
  updateGeometry();
  // The scroll area does not resize its widget, so the row has to take its new size itself.
  resize(sizeHint());
  _load();
  update();
}

// The squares stand one side apart, and the turned ones stick out by `pad` at both ends. Three
// pictures of side 100 need 300 + 2 * 18.3, rounded up to 337, by 137 px.
QSize ShoppingCollageRow::sizeHint() const {
  const int n = int(previews_.size());
  const qreal pad = side_ * (kTurnedExtent - 1) / 2;
  return {int(std::ceil(n * side_ + 2 * pad)), int(std::ceil(side_ * kTurnedExtent))};
}

QPointF ShoppingCollageRow::centreOf(int position) const {
  const qreal pad = side_ * (kTurnedExtent - 1) / 2;
  return {pad + side_ * (position + 0.5), side_ * kTurnedExtent / 2};
}

int ShoppingCollageRow::pictureAt(QPointF point) const {
  for (int i = int(previews_.size()) - 1; i >= 0; --i) {  // the later picture lies on top
    // Turns the point back by the picture's angle about its centre, so that a plain test against
    // the unturned square is enough.
    QTransform t;
    t.rotate(-angleAt(i));
    const QPointF local = t.map(point - centreOf(i));
    if (std::abs(local.x()) <= side_ / 2.0 && std::abs(local.y()) <= side_ / 2.0) return i;
  }
  return -1;
}

void ShoppingCollageRow::_load() {
  // Counted in device pixels: a side of 100 on a 1.5x screen asks for 150.
  const int want = int(std::lround(side_ * devicePixelRatioF()));
  // Images are requested again only for a larger size than before. After shrinking, paintEvent
  // scales down the pixmaps already held.
  if (want <= decodedSide_) return;
  decodedSide_ = want;
  for (int i = 0; i < previews_.size(); ++i) {
    AnswerImageLoader::instance().load(QUrl(previews_[i].imageUrl.trimmed()), QSize(want, want), this,
                                       [this, i](const QImage& image) {
                                         // A null image marks a failure, which lets paintEvent
                                         // tell a failed picture from one still loading.
                                         failed_[i] = image.isNull();
                                         pixmaps_[i] = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
                                         update();
                                       });
  }
}

void ShoppingCollageRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const AnswerWidgetColors& c = answerColors();
  for (int i = 0; i < previews_.size(); ++i) {
    // Saved and restored per picture, so that neither the turn nor the clip carries over to the
    // next one.
    p.save();
    p.translate(centreOf(i));
    p.rotate(angleAt(i));
    const QRectF square(-side_ / 2.0, -side_ / 2.0, side_, side_);
    QPainterPath clip;
    clip.addRoundedRect(square, 8, 8);
    p.setClipPath(clip);
    if (!pixmaps_[i].isNull())
      p.drawPixmap(square, pixmaps_[i], pixmaps_[i].rect());
    else
      p.fillPath(clip, failed_[i] ? c.mapBackground : c.shimmerBase);
    p.restore();
  }
}

void ShoppingCollageRow::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? pictureAt(event->position()) : -1;
}

void ShoppingCollageRow::mouseMoveEvent(QMouseEvent* event) {
  setCursor(pictureAt(event->position()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ShoppingCollageRow::mouseReleaseEvent(QMouseEvent* event) {
  const int at = event->button() == Qt::LeftButton ? pictureAt(event->position()) : -1;
  // A click counts when press and release hit the same picture. The test for at >= 0 is needed
  // because two misses are equal too, both being -1.
  if (at >= 0 && at == pressed_) emit tapped(at);
  pressed_ = -1;
}

// ---- the block -------------------------------------------------------------------------------

QSize ShoppingCollageWidget::cellSize(int gridHeight) {
  const int h = (gridHeight - 2 * kGridInset - kGridGap) / 2;
  return {int(std::lround(h / kCellAspect)), h};
}

ShoppingCollageWidget::ShoppingCollageWidget(const QString& bannerHtml, QWidget* parent)
    : QWidget(parent),
      previews_(ShoppingCollageModel::extractPreviewImages(bannerHtml)),
      products_(ShoppingBuyNowModel::extractPreviewImages(bannerHtml)) {
  setObjectName(QStringLiteral("shoppingCollage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 8, 12, 8);
  // Leaves before box_ exists, so the theme hook, which uses box_ unchecked, must not be installed
  // on this path.
  if (isEmptyBlock()) {
    setFixedHeight(0);
    hide();
    return;
  }
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("shoppingBox"));
  box_->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(box_);
  auto* col = new QVBoxLayout(box_);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(0);
  if (!previews_.isEmpty()) {
    col->addSpacing(10);
    collageScroll_ = new QScrollArea(box_);
    collageScroll_->setObjectName(QStringLiteral("collageScroll"));
    collageScroll_->setFrameShape(QFrame::NoFrame);
    collageScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collageScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    collageScroll_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Created without a parent; setWidget on the next line hands it to the scroll area.
    collage_ = new ShoppingCollageRow(previews_);
    collageScroll_->setWidget(collage_);
    connect(collage_, &ShoppingCollageRow::tapped, this, [this](int i) { openLink(previews_[i].link); });
    col->addWidget(collageScroll_);
  }
  col->addSpacing(20);
  if (!products_.isEmpty()) _buildGrid();
  followTheme(this, [this] { applyTheme(); });
  // Runs after _buildGrid because it also colours the cells made there.
  applyTheme();
}

void ShoppingCollageWidget::_buildGrid() {
  gridScroll_ = new QScrollArea(box_);
  gridScroll_->setObjectName(QStringLiteral("productScroll"));
  gridScroll_->setFrameShape(QFrame::NoFrame);
  gridScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for the horizontal scroll bar is added to the grid's height, so that the bar does not
  // cover the lower cards.
  gridScroll_->setFixedHeight(gridHeight(int(products_.size())) +
                              gridScroll_->horizontalScrollBar()->sizeHint().height());
  grid_ = new QWidget;
  grid_->setObjectName(QStringLiteral("productGrid"));
  const AnswerWidgetColors& c = answerColors();
  for (const ShoppingBuyNowModel& m : products_) {
    Cell cell;
    cell.card = new SourceTapTarget(grid_);
    cell.card->setObjectName(QStringLiteral("productCard"));
    cell.card->setCursor(Qt::PointingHandCursor);
    cell.card->setAccessibleName(m.heading);
    auto* l = new QVBoxLayout(cell.card);
    l->setContentsMargins(8, 8, 8, 8);
    l->setSpacing(0);
    cell.image = new ChatImageWidget(m.imageUrl, cell.card);
    cell.image->setCornerRadius(8);
    // The stretch gives the picture whatever height the texts and the button leave over in the
    // fixed cell.
    l->addWidget(cell.image, 1);
    l->addSpacing(8);
    cell.heading = new ClampedText(m.heading, AppTextStyles::style14500Sans(), 2, true, cell.card);
    l->addWidget(cell.heading);
    l->addSpacing(4);
    cell.productTitle = new ClampedText(m.productTitle, AppTextStyles::style12400Sans(), 1, true, cell.card);
    l->addWidget(cell.productTitle);
    l->addSpacing(4);
    cell.availability = new ClampedText(m.availability, AppTextStyles::style16500Sans(), 2, true, cell.card);
    l->addWidget(cell.availability);
    l->addSpacing(4);
    // A copy for the two handlers below, so that neither refers to the loop's record. The button
    // and the rest of the card open the same link.
    const QString link = m.link;
    AppButtonOptions o;
    o.onTap = [link] { openLink(link); };
    o.backgroundColor = c.productButtonFill;
    o.textColor = c.productButtonText;
    o.minimumSize = QSize(0, 36);
    o.width = 0;
    o.radius = 180;
    o.elevation = 0;
    o.textStyle = AppTextStyles::style16500Sans().copyWith(c.productButtonText);
    cell.button = new AppButton(QStringLiteral("See Details"), o, cell.card);
    cell.button->setFixedHeight(36);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 0, 10, 0);
    buttonRow->addWidget(cell.button);
    l->addLayout(buttonRow);
    l->addSpacing(4);
    cell.seeDetails = new ClampedText(m.seeDetails, AppTextStyles::style11400Sans(), 1, true, cell.card);
    l->addWidget(cell.seeDetails);
    connect(cell.card, &SourceTapTarget::tapped, this, [link] { openLink(link); });
    cells_.append(cell);
  }
  _layoutGrid();
  gridScroll_->setWidget(grid_);
  box_->layout()->addWidget(gridScroll_);
}

// Places the cards by hand, without a layout. The height allows for two rows even when there is a
// single card.
void ShoppingCollageWidget::_layoutGrid() {
  if (!grid_) return;
  const int height = gridHeight(int(products_.size()));
  const QSize cell = cellSize(height);
  // Two rows, filled column by column.
  for (int i = 0; i < cells_.size(); ++i) {
    // Cards 0 and 1 fill the first column, 2 and 3 the second.
    const int column = i / 2, row = i % 2;
    cells_[i].card->setGeometry(kGridInset + column * (cell.width() + kGridGap),
                                kGridInset + row * (cell.height() + kGridGap), cell.width(), cell.height());
  }
  // Rounded up for an odd count: 5 cards need 3 columns, which makes 16 + 3 * 168 + 2 * 12 = 544
  // px.
  const int columns = int((cells_.size() + 1) / 2);
  grid_->setFixedSize(2 * kGridInset + columns * cell.width() + (columns - 1) * kGridGap, height);
}

void ShoppingCollageWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Null for an empty block and for one with products alone; box_ is set whenever this is.
  if (collage_) {
    collage_->setReferenceWidth(box_->width());
    // The row must have its new size before this is worked out. Space for the scroll bar is added
    // when the row is wider than the viewport, which happens once many pictures are held at
    // kMinSide.
    collageScroll_->setFixedHeight(collage_->sizeHint().height() +
                                   (collage_->width() > collageScroll_->viewport()->width()
                                        ? collageScroll_->horizontalScrollBar()->sizeHint().height()
                                        : 0));
  }
}

// Runs at construction and on theme changes. The cards keep a transparent border when unfocused,
// so gaining focus changes a colour and not their layout. The box border is written with its
// alpha, the other colours without.
void ShoppingCollageWidget::applyTheme() {
  const AnswerWidgetColors& c = answerColors();
  box_->setStyleSheet(QStringLiteral("#shoppingBox { background: %1; border: 1px solid %2; border-radius: 4px; }"
                                     " #collageScroll, #productScroll, #productGrid, #collageScroll > QWidget > QWidget"
                                     " { background: transparent; }"
                                     " #productCard { background: %3; border-radius: 12px;"
                                     " border: 1px solid transparent; }"
                                     " #productCard:focus { border-color: %4; }")
                          .arg(c.collageBackground.name(), c.collageBorder.name(QColor::HexArgb), c.productCard.name(),
                               c.focusRing.name()));
  for (Cell& cell : cells_) {
    for (ClampedText* t : {cell.heading, cell.productTitle, cell.availability, cell.seeDetails})
      t->setColor(c.productText);
    // The button got its colours when it was built, so they have to be set again for a new theme.
    cell.button->setColors(c.productButtonFill, c.productButtonText);
  }
}
