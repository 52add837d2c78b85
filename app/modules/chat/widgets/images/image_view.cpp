/*
 * Lays out a turn's pictures as a grid of square cells, each with a picture that opens the viewer
 * and a source row that opens a link. ImageView builds its cells once, in its constructor, and
 * keeps pointers to their parts so that a theme change can recolour them; SquareGrid owns the
 * widgets and computes positions and height from its width. On phone the grid sits in a scroll
 * area under a top bar, and showImagesPage() connects that bar's back button to the page that
 * holds it. The turn must not be null, since it is read without a check.
 */
#include "app/modules/chat/widgets/images/image_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/modules/chat/widgets/images/full_screen_image_view.h"
#include "app/ui/components/full_window_page.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/link_policy.h"
#include "platform/widgets/svg_icon_button.h"

// ---- SquareGrid ------------------------------------------------------------------------------

SquareGrid::SquareGrid(int columns, int spacing, QMargins insets, QWidget* parent)
    : QWidget(parent), columns_(std::max(1, columns)), spacing_(spacing), insets_(insets) {
  // Without this flag a parent layout would not ask heightForWidth(), and the grid's height would
  // not follow its width.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Takes over the cell as a child and asks the layout for a new height. The cell is not placed
// here: cells get their geometry in resizeEvent(), in the order they were added.
void SquareGrid::addCell(QWidget* cell) {
  cell->setParent(this);
  cells_.append(cell);
  updateGeometry();
}

// The side left for one cell after insets and gaps. For width 1000 with 4 columns, 30 px at each
// side and gaps of 8, that is (1000 - 60 - 24) / 4 = 229. A remainder of the division stays unused
// at the right, and a width too small for the gaps gives 0.
int SquareGrid::cellSide(int width) const {
  const int inner = width - insets_.left() - insets_.right() - spacing_ * (columns_ - 1);
  return std::max(0, inner / columns_);
}

int SquareGrid::heightForWidth(int width) const {
  // Rounds up, so a part-filled last row counts: 5 cells in 4 columns give (5 + 3) / 4 = 2 rows.
  // With sides of 229, gaps of 8 and no vertical insets the height is 2 * 229 + 8 = 466.
  const int rows = int((cells_.size() + columns_ - 1) / columns_);
  // Without cells the grid takes no height at all, not even its insets; the formula below would
  // also subtract a gap for zero rows.
  if (rows == 0) return 0;
  return insets_.top() + insets_.bottom() + rows * cellSide(width) + (rows - 1) * spacing_;
}

QSize SquareGrid::sizeHint() const {
  // Before the first layout there is no width yet, so the hint assumes 600.
  const int w = width() > 0 ? width() : 600;
  return {w, heightForWidth(w)};
}

void SquareGrid::resizeEvent(QResizeEvent*) {
  const int side = cellSide(width());
  for (int i = 0; i < cells_.size(); ++i) {
    // Cells fill row by row: with 4 columns, index 5 lands in row 1, column 1. With a side of 229,
    // a gap of 8 and a left inset of 30, its x is 30 + 237 = 267.
    const int row = i / columns_, col = i % columns_;
    cells_[i]->setGeometry(insets_.left() + col * (side + spacing_), insets_.top() + row * (side + spacing_), side,
                           side);
  }
  // Rows follow the width: ask the layout for the height that fits it.
  if (height() != heightForWidth(width())) updateGeometry();
}

// ---- ImageView -------------------------------------------------------------------------------

ImageView::ImageView(MessageModelPtr turn, ViewEnum view, QString tag, QWidget* parent)
    : QWidget(parent), _turn(std::move(turn)), _view(view), _tag(std::move(tag)) {
  setObjectName(QStringLiteral("imageView"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (_view == ViewEnum::phone) {
    // The bar is outside the scroll area, so it stays in place while the pictures scroll.
    _topBar = new QWidget(this);
    _topBar->setObjectName(QStringLiteral("imagesTopBar"));
    auto* bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(8, 8, 16, 8);
    auto* back = new widgets::SvgIconButton(assetPath(QStringLiteral("assets/svg/backIcon.svg")), _topBar);
    back->setIconPixelSize(QSize(22, 22));
    back->setFixedButtonSize(QSize(40, 40));
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QAbstractButton::clicked, this, &ImageView::backRequested);
    _back = back;
    _title = new QLabel(QStringLiteral("Images"), _topBar);
    _title->setFont(AppTextStyles::style18600Sans().font());
    bar->addWidget(back);
    bar->addWidget(_title, 1);
    col->addWidget(_topBar);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("imagesPageContent"));
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 16);
    inner->addWidget(_buildGridView(content));
    inner->addStretch(1);
    scroll->setWidget(content);
    col->addWidget(scroll, 1);
  } else {
    // Inline there is no bar and no scroll area; the stretch below takes up spare height and keeps
    // the grid at the top.
    col->addWidget(_buildGridView(this));
    col->addStretch(1);
  }
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

QWidget* ImageView::_buildGridView(QWidget* parent) {
  _grid = new SquareGrid(_view == ViewEnum::phone ? 2 : 4, 8, QMargins(30, 0, 30, 0), parent);
  _grid->setObjectName(QStringLiteral("imageGrid"));
  // A copy of the list as it is now. Images that arrive later get no cell here, whereas
  // openViewer() reads the list again.
  const QList<ImageModel> images = _turn->imageList.value_or(QList<ImageModel>());
  for (int i = 0; i < images.size(); ++i) {
    const ImageModel& m = images[i];
    Cell c;
    // Created without a parent; addCell() below gives it to the grid, which then owns the whole
    // cell.
    c.box = new QWidget;
    auto* cell = new QVBoxLayout(c.box);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(4);
    c.picture = new SourceTapTarget(c.box);
    c.picture->setObjectName(QStringLiteral("imageCard"));
    c.picture->setCursor(Qt::PointingHandCursor);
    c.picture->setAccessibleName(m.title.isEmpty() ? m.source : m.title);
    auto* frame = new QVBoxLayout(c.picture);
    frame->setContentsMargins(0, 0, 0, 0);
    c.image = new ChatImageWidget(m.thumbnail, c.picture);
    c.image->setCornerRadius(4);
    frame->addWidget(c.image);
    connect(c.picture, &SourceTapTarget::tapped, this, [this, i] { openViewer(i); });
    // The stretch gives the picture what the source row leaves of the square, so the picture is a
    // little less high than wide.
    cell->addWidget(c.picture, 1);

    c.sourceRow = new SourceTapTarget(c.box);
    c.sourceRow->setObjectName(QStringLiteral("imageSource"));
    c.sourceRow->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(c.sourceRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    c.icon = _buildIcon(m.favicon, c.sourceRow);
    row->addWidget(c.icon);
    c.source = new ClampedText(m.source, AppTextStyles::style14600Sans(), 1, true, c.sourceRow);
    c.source->setObjectName(QStringLiteral("imageSourceText"));
    c.source->setToolTip(m.source);
    row->addWidget(c.source, 1);
    // The link is copied for the lambda, because the local list that m refers to is gone when the
    // tap comes.
    const QString link = m.link;
    connect(c.sourceRow, &SourceTapTarget::tapped, this, [link] { openLink(link); });
    cell->addWidget(c.sourceRow);
    _grid->addCell(c.box);
    _cells.append(c);
  }
  return _grid;
}

SourceFavicon* ImageView::_buildIcon(const QString& favicon, QWidget* parent) {
  // An empty favicon shows the link icon at once; a failing one falls back to it.
  auto* icon = new SourceFavicon(favicon, 18, 16, SourceFavicon::Fit::cover, parent);
  icon->setFallbackColor(answerColors().text);
  return icon;
}

// Passes the turn's current list, so it can be longer than the grid, and then follows the turn for
// later additions. Through the tag the viewer finds the chat controller and stores the index
// there. An index outside the list is clamped by the viewer.
void ImageView::openViewer(int index) {
  auto* viewer = new FullScreenImageView(_turn->imageList.value_or(QList<ImageModel>()), _tag, index, _view);
  viewer->followTurn(_turn);
  FullWindowPage::push(this, viewer);
}

void ImageView::applyTheme() {
  const AnswerWidgetColors& c = answerColors();
  for (Cell& cell : _cells) {
    cell.icon->setFallbackColor(c.text);
    cell.source->setColor(c.text);
  }
  // The card colour is written with its alpha part, which the plain name() would drop. The borders
  // are transparent until focus colours them, so focus doesn't move the content.
  QString sheet = QStringLiteral(
                      "#imageCard { background: %1; border-radius: 4px; border: 1px solid transparent; }"
                      " #imageCard:focus, #imageSource:focus { border: 1px solid %2; }"
                      " #imageSource { border: 1px solid transparent; border-radius: 4px; }")
                      .arg(c.imageCard.name(QColor::HexArgb), c.focusRing.name());
  if (_view == ViewEnum::phone) {
    sheet += QStringLiteral(
                 " #imageView { background: %1; } #imagesTopBar QLabel { color: %2; }"
                 " QScrollArea, #imagesPageContent { background: transparent; }")
                 .arg(appTheme().pageBackground.name(), c.text.name());
    if (auto* back = qobject_cast<widgets::SvgIconButton*>(_back)) back->setIconColor(c.text);
  }
  // Set once with all the rules, because each call replaces the whole previous sheet.
  setStyleSheet(sheet);
}

// Opens the phone form of the view over the window of the given widget. Returns null when no page
// could be opened, so callers must check the result.
ImageView* showImagesPage(QWidget* context, MessageModelPtr turn, QString tag) {
  auto* page = new ImageView(std::move(turn), ViewEnum::phone, std::move(tag));
  page->setObjectName(QStringLiteral("imageView"));
  FullWindowPage* holder = FullWindowPage::push(context, page);
  if (!holder) return nullptr;
  // The back button just emits backRequested; this connection is what closes the page.
  QObject::connect(page, &ImageView::backRequested, holder, &FullWindowPage::close);
  return page;
}
