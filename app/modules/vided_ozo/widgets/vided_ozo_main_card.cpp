/*
 * Paints the question card and its shared parts directly from the current theme, with sizes chosen
 * by one breakpoint, `wide()`. Sizes are worked out when `updateSize` is called, which the card
 * and the button row each do once while being built; after a change of window width it has to be
 * called again. Chips and picture cards only show the chosen state they are given: a click does
 * not change it, so the owner calls `setChosen`.
 */
#include "app/modules/vided_ozo/widgets/vided_ozo_main_card.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"

// This looks at the application window, not at the card, so a card with a width of its own still
// changes padding and radius here.
bool VidedOzoMainCard::wide() { return appWindowWidth() >= 1200; }

VidedOzoMainCard::VidedOzoMainCard(std::optional<int> width, QWidget* parent) : QWidget(parent), width_(width) {
  setObjectName(QStringLiteral("videdOzoMainCard"));
  content_ = new QVBoxLayout(this);
  content_->setContentsMargins(20, 24, 20, 24);
  content_->setSpacing(0);
  content_->setAlignment(Qt::AlignHCenter);
  updateSize();
}

// Reads the margins now in force: 700 - 2 * 32 = 636 in a wide window, 335 - 2 * 16 = 303
// otherwise.
int VidedOzoMainCard::contentWidth() const {
  const QMargins m = content_->contentsMargins();
  return width() - m.left() - m.right();
}

// Width and margins are set before `fitHeight`, because the height of wrapped text depends on
// both. A given width replaces only the standard width; the padding still follows the window.
void VidedOzoMainCard::updateSize() {
  const int w = width_ ? *width_ : (wide() ? 700 : 335);
  setFixedWidth(w);
  const int pad = wide() ? 32 : 16;
  content_->setContentsMargins(pad, 24, pad, 24);
  fitHeight();
  update();
}

void VidedOzoMainCard::fitHeight() {
  // Brings the layout up to date first, so the sizes read below include texts and margins that
  // have just changed.
  content_->activate();
  // The larger value wins: height for width covers wrapped texts, while the minimum size covers
  // content that does not wrap, for which the first value counts as 0.
  const int h = std::max(content_->hasHeightForWidth() ? content_->totalHeightForWidth(width()) : 0,
                         content_->totalMinimumSize().height());
  // An empty result or an unchanged height is skipped, so repeated calls do not set off another
  // layout pass.
  if (h > 0 && h != height()) setFixedHeight(h);
}

void VidedOzoMainCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal r = wide() ? 20 : 12;
  QPainterPath path;
  // The inset of half a pixel centres the 1 px pen on whole pixels and keeps the border inside the
  // widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  p.fillPath(path, appTheme().styleCard);
  p.setPen(QPen(appTheme().styleCardBorder, 1));
  p.drawPath(path);
}

QLabel* questionLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("videdOzoQuestion"));
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  // Run once below and again through `followTheme`, so both the breakpoint for the font and the
  // text colour are read afresh each time. Only one palette role is changed; the others stay as
  // they were.
  const auto apply = [l] {
    l->setFont((VidedOzoMainCard::wide() ? AppTextStyles::style32700Sans() : AppTextStyles::style20500Sans()).font());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, appTheme().textColor);
    l->setPalette(pal);
  };
  apply();
  followTheme(l, apply);
  return l;
}

// --- ChoiceChip ---

ChoiceChip::ChoiceChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
  setFont(AppTextStyles::style14400Sans().font());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChoiceChip::setChosen(bool chosen) {
  if (chosen_ == chosen) return;
  chosen_ = chosen;
  update();
}

QSize ChoiceChip::sizeHint() const {
  const QFontMetrics fm(font());
  // 16 of padding on either side, and at least 36 high: a text 60 wide in a font 17 high gives 92
  // by 36, since 17 + 16 is only 33.
  return {fm.horizontalAdvance(text()) + 32, qMax(36, fm.height() + 16)};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme& t = appTheme();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Half the height as radius makes the ends full half circles, whatever the font.
  const qreal r = box.height() / 2;
  p.setPen(QPen(chosen_ ? t.styleChosenBorder : t.styleChipBorder, 1));
  p.setBrush(chosen_ ? t.styleChosen : t.styleChip);
  p.drawRoundedRect(box, r, r);
  // The condition reads as (dark or chosen): only an unchosen chip in a light theme takes
  // `textOnLightFill`.
  p.setPen(t.dark || chosen_ ? t.textColor : t.textOnLightFill);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

// --- PictureCard ---

PictureCard::PictureCard(const QString& image, const QString& title, const QString& subtitle, bool vertical,
                         QWidget* parent)
    : QAbstractButton(parent), image_(image), title_(title), subtitle_(subtitle), vertical_(vertical) {
  // `paintEvent` draws `title_`; this text is for the base class, which knows the button by it.
  setText(title);
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
  titleFont_ = AppTextStyles::style14500Sans().font();
  subtitleFont_ = AppTextStyles::style14400Sans().font();
}

void PictureCard::setChosen(bool chosen) {
  if (chosen_ == chosen) return;
  chosen_ = chosen;
  update();
}
// The texts of a horizontal card start after the picture, so a new size moves and narrows them as
// well.
void PictureCard::setPictureSize(int size) {
  pictureSize_ = size;
  update();
}
void PictureCard::setTitleFont(const QFont& font) {
  titleFont_ = font;
  update();
}
void PictureCard::setSubtitleFont(const QFont& font) {
  subtitleFont_ = font;
  update();
}

void PictureCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme& t = appTheme();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(chosen_ ? t.styleChosenBorder : t.styleChipBorder, chosen_ ? 1.5 : 1));
  p.setBrush(chosen_ ? t.styleChosen : QBrush(Qt::NoBrush));
  p.drawRoundedRect(box, 12, 12);
  const QColor ink = AppSvgWidget::themeColor();
  if (vertical_) {
    const QFontMetrics fm(titleFont_);
    // Picture, gap of 8 and one title line are centred as a block: with a picture of 68 and a line
    // of 17 the block is 93, so in a card 120 high it starts at 13.
    const int total = pictureSize_ + 8 + fm.height();
    const int top = (height() - total) / 2;
    const QPixmap pix = AppSvgWidget::pixmap(image_, QSize(pictureSize_, pictureSize_), ink, devicePixelRatioF());
    p.drawPixmap((width() - pictureSize_) / 2, top, pix);
    p.setFont(titleFont_);
    p.setPen(t.textColor);
    p.drawText(QRect(0, top + pictureSize_ + 8, width(), fm.height()), Qt::AlignCenter, title_);
    return;
  }
  const int left = 16;
  const QPixmap pix = AppSvgWidget::pixmap(image_, QSize(pictureSize_, pictureSize_), ink, devicePixelRatioF());
  p.drawPixmap(left, (height() - pictureSize_) / 2, pix);
  const QRect title = titleRect(), subtitle = subtitleRect();
  p.setPen(t.textColor);
  p.setFont(titleFont_);
  // The title has a single line and is cut with an ellipsis, whereas the subtitle wraps inside the
  // height measured for it.
  p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(titleFont_).elidedText(title_, Qt::ElideRight, title.width()));
  p.setFont(subtitleFont_);
  p.drawText(subtitle, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitle_);
}

// The title over the wrapped subtitle, the pair centred in the card's whole height, so that a
// two-line subtitle fits the narrow card (70 high) in full.
QRect PictureCard::titleRect() const {
  // The same left edge and width are worked out in `subtitleRect`; change them together. With a
  // picture of 68 the texts start at 104, and a card 300 wide leaves them 184.
  const int textLeft = 16 + pictureSize_ + 20;
  const int textWidth = std::max(0, width() - textLeft - 12);
  const QFontMetrics tf(titleFont_);
  const int sub = subtitleRect().height();
  // The gap counts only when there is a subtitle. In a card 70 high, a title of 17 and a subtitle
  // of 34 make 53, so the title starts at 8.
  const int total = tf.height() + (sub > 0 ? kSubtitleGap : 0) + sub;
  return {textLeft, std::max(0, (height() - total) / 2), textWidth, tf.height()};
}

QRect PictureCard::subtitleRect() const {
  const int textLeft = 16 + pictureSize_ + 20;
  const int textWidth = std::max(0, width() - textLeft - 12);
  // A height of 0 tells `titleRect` to centre the title alone.
  if (subtitle_.isEmpty() || vertical_) return {textLeft, 0, textWidth, 0};
  const QFontMetrics tf(titleFont_), sf(subtitleFont_);
  // The tall rectangle puts no practical limit on the height, so the result is what the wrapped
  // text needs at this width.
  const int sub = sf.boundingRect(QRect(0, 0, textWidth, 10000), Qt::AlignLeft | Qt::TextWordWrap, subtitle_).height();
  // Repeats the centring of `titleRect` and then steps past the title and gap: 8 + 17 + 2 = 27 in
  // the same example, so the subtitle ends at 61 of 70.
  const int top = std::max(0, (height() - tf.height() - kSubtitleGap - sub) / 2) + tf.height() + kSubtitleGap;
  return {textLeft, top, textWidth, sub};
}

// --- BackContinueRow ---

BackContinueRow::BackContinueRow(std::function<void()> onBack, std::function<void()> onContinue, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("videdOzoButtons"));
  auto* row = new QHBoxLayout(this);
  // The top margin keeps the buttons clear of the divider, which `paintEvent` draws along the
  // upper edge.
  row->setContentsMargins(0, 17, 0, 0);
  CommonButtonOptions b;
  b.onTap = std::move(onBack);
  b.height = 48;
  b.width = CommonButton::kFullWidth;
  b.radius = 24;
  b.textStyle = AppTextStyles::style14500Sans();
  back_ = new CommonButton(QStringLiteral("Back"), b, this);
  back_->setObjectName(QStringLiteral("videdOzoBack"));
  back_->setCursor(Qt::PointingHandCursor);
  AppButtonOptions c;
  c.onTap = std::move(onContinue);
  c.minimumSize = QSize(0, 48);
  continue_ = new AppButton(QStringLiteral("Continue"), c, this);
  continue_->setObjectName(QStringLiteral("videdOzoContinue"));
  row->addWidget(back_, 1);
  row->addWidget(continue_, 1);
  updateSize();
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

QAbstractButton* BackContinueRow::backButton() const { return back_; }
QAbstractButton* BackContinueRow::continueButton() const { return continue_; }

void BackContinueRow::updateSize() {
  // The cast relies on the `QHBoxLayout` set in the constructor. Both buttons stretch equally, so
  // a row 636 wide with a gap of 290 leaves 173 for each.
  static_cast<QHBoxLayout*>(layout())->setSpacing(VidedOzoMainCard::wide() ? 290 : 8);
}

void BackContinueRow::applyTheme() {
  const AppTheme& t = appTheme();
  // The fill is transparent because the row paints the outline beneath its child button; an opaque
  // fill would cover it.
  back_->setColors(Qt::transparent, t.textColor);
  update();
}

void BackContinueRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(appTheme().styleCardBorder, 1));
  p.drawLine(0, 0, width(), 0);
  // The outline of "Back" (the button itself draws no border that follows the theme).
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(appTheme().styleChipBorder, 1));
  p.setBrush(Qt::NoBrush);
  // A child's geometry is in its parent's coordinates, so the row can draw around the button
  // without converting.
  const QRectF box = QRectF(back_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}
