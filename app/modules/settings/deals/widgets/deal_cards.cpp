/*
 * Draws the cards of the deals page and keeps them correct as their size, theme or store changes.
 * A card gets a deal and a tap callback, hands the picture address to its logo and the store name
 * to a label that cuts or shrinks text to its width, and passes a left click to the callback. A
 * grid card can be given another deal in place, so each part has a way to take new content. The
 * shadows are drawn by the grid underneath, from one cached picture that is made again when card
 * size, colour or pixel ratio changes.
 */
#include "app/modules/settings/deals/widgets/deal_cards.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_network_image/common_network_image.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

QString elideToLines(const QString& text, const QFont& font, int width, int lines) {
  if (width <= 0 || lines <= 0) return QString();
  const QFontMetrics metrics(font);
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList out;
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const int start = line.textStart();
    if (i == lines - 1) {
      out << metrics.elidedText(text.mid(start).trimmed(), Qt::ElideRight, width);
    } else {
      out << text.mid(start, line.textLength()).trimmed();
    }
  }
  layout.endLayout();
  while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out.join(u'\n');
}

// ---- ElidedLinesLabel ---------------------------------------------------------------------------

ElidedLinesLabel::ElidedLinesLabel(const QString& text, int lines, QWidget* parent)
    : QLabel(parent), full_(text), lines_(lines), base_(font()) {
  setToolTip(text);
  // With the horizontal policy Ignored and a minimum hint of width 0, a long name cannot widen the
  // card: the layout decides the width and the text adapts to it in resizeEvent().
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  elide();
}

void ElidedLinesLabel::setFullText(const QString& text) {
  if (text == full_) return;
  full_ = text;
  setToolTip(text);
  elide();
}

// Measured on the full text, not on the shown one, so that cutting the text does not in turn
// change the width the label asks for.
QSize ElidedLinesLabel::sizeHint() const {
  const QFontMetrics m(font());
  return {m.horizontalAdvance(full_), m.lineSpacing() * lines_};
}

void ElidedLinesLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

// A font set from outside becomes the new starting size for elide(). The `fitting_` check keeps
// out the change elide() makes itself: without it the shrunken font would be stored as the base,
// and the text could not grow back on a wider label.
void ElidedLinesLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange && !fitting_) {
    base_ = font();
    elide();
  }
}

// Works for fonts sized in pixels. A font sized in points reports a pixelSize() of -1, and elide()
// then leaves its size alone and just cuts the text.
void ElidedLinesLabel::setSmallestPixelSize(int pixels) {
  smallest_ = pixels;
  base_ = font();
  elide();
}

namespace {
// Whether `text` wraps at word boundaries into at most `lines` lines of `width`, no word cut.
bool fitsWhole(const QString& text, const QFont& font, int width, int lines) {
  QTextLayout layout(text, font);
  QTextOption option;
  // WordWrap does not break inside a word, so a word wider than the label leaves its line with a
  // natural width above `width`. That is how the loop below notices it, even when the number of
  // lines is fine.
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  int count = 0;
  bool fits = true;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (++count > lines || line.naturalTextWidth() > width) fits = false;
  }
  layout.endLayout();
  return fits;
}
}  // namespace

// Starts from `base_` each time rather than from the current font, so the text gets larger again
// when the label widens or its text gets shorter. The shrinking comes first, since the cut has to
// be measured in the final font.
void ElidedLinesLabel::elide() {
  const int w = qMax(1, width());
  QFont f = base_;
  if (smallest_ > 0 && f.pixelSize() > 0) {
    // `f` has the size `px` whenever it is tested. With a base of 13 and a smallest size of 10,
    // the sizes 13, 12 and 11 are tried; if none fits, the loop stops with 10 set, untested, and
    // elideToLines() cuts what is still too long.
    for (int px = base_.pixelSize(); px > smallest_ && !fitsWhole(full_, f, w, lines_); --px) f.setPixelSize(px - 1);
  }
  if (f != font()) {
    fitting_ = true;
    setFont(f);
    fitting_ = false;
  }
  const QString shown = elideToLines(full_, f, w, lines_);
  if (text() != shown) setText(shown);
}

// ---- DealLogo -----------------------------------------------------------------------------------

DealLogo::DealLogo(const QString& url, QWidget* parent)
    : QWidget(parent),
      brokenBox_(new QWidget(this)),
      broken_(new AppSvgWidget(QStringLiteral("assets/svg/broken_image.svg"), AppSvgWidget::Options{28, 28}, this)) {
  setObjectName(QStringLiteral("dealLogo"));
  auto* stack = new QStackedLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  auto* brokenRow = new QHBoxLayout(brokenBox_);
  brokenRow->setContentsMargins(0, 0, 0, 0);
  brokenRow->addWidget(broken_, 0, Qt::AlignCenter);
  // The broken-picture page stays in the stack for the life of the logo, while setImage() swaps
  // the picture page at index 0.
  stack->addWidget(brokenBox_);
  broken_->setObjectName(QStringLiteral("dealLogoBroken"));
  setImage(new CommonNetworkImage(url, 0, 0, 4, CommonNetworkImage::Fit::contain, this), url);
}

// Replaces the picture page and picks the page to show. The new image is a child of this widget,
// and the one before is deleted once control is back in the event loop.
void DealLogo::setImage(CommonNetworkImage* image, const QString& url) {
  auto* stack = static_cast<QStackedLayout*>(layout());
  if (image_) {
    stack->removeWidget(image_);
    // Leaving the layout does not hide a widget or end its being a child, so the old picture would
    // stay visible until its deletion.
    image_->hide();
    image_->deleteLater();
  }
  image_ = image;
  stack->insertWidget(0, image_);
  // The old image can still report its state before it is deleted. Comparing with `image_` keeps
  // its late failure from covering the new logo with the broken icon.
  connect(image_, &CommonNetworkImage::stateChanged, this, [this, image](CommonNetworkImage::State state) {
    if (state == CommonNetworkImage::State::failed && image == image_)
      static_cast<QStackedLayout*>(layout())->setCurrentWidget(brokenBox_);
  });
  // A blank address goes straight to the icon without waiting for a failure. The call is also
  // needed for a valid one, because a widget inserted into a stack that already has a page does
  // not become the current one.
  stack->setCurrentWidget(url.trimmed().isEmpty() ? brokenBox_ : static_cast<QWidget*>(image_));
}

void DealLogo::setUrl(const QString& url) {
  if (url == image_->imageUrl()) return;
  setImage(new CommonNetworkImage(url, 0, 0, 4, CommonNetworkImage::Fit::contain, this), url);
}

// isVisibleTo() asks whether the icon would show if the logo did, so the answer is also right
// before the page is on screen.
bool DealLogo::showsBrokenIcon() const { return broken_->isVisibleTo(this); }

// ---- TapCard ------------------------------------------------------------------------------------

TapCard::TapCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
}

// The card takes the press and the release itself, so that they do not reach what it sits on.
void TapCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

// Qt sends press, release, double click, release. The first release has already tapped, so the
// flag marks the second one to be swallowed.
void TapCard::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    secondClick_ = true;
    event->accept();
    return;
  }
  QFrame::mouseDoubleClickEvent(event);
}

void TapCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  // The flag is cleared before the position is checked, so a second release outside the card does
  // not swallow the next click.
  const bool second = std::exchange(secondClick_, false);
  if (!second && rect().contains(event->position().toPoint())) tap();
}

// ---- DealCard -----------------------------------------------------------------------------------

DealCard::DealCard(const Deal& deal, std::function<void()> onTap, QWidget* parent)
    : TapCard(std::move(onTap), parent),
      deal_(deal),
      logo_(new DealLogo(deal.imageUrl, this)),
      name_(new ElidedLinesLabel(deal.merchant, 2, this)) {
  setObjectName(QStringLiteral("dealCard"));
  setAccessibleName(deal.merchant);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(8);
  row->addWidget(logo_, 4);
  row->addWidget(name_, 3);
  name_->setObjectName(QStringLiteral("dealName"));
  name_->setAlignment(Qt::AlignCenter);
  name_->setFont(AppTextStyles::style13500Sans().font());
  // A store's name is read whole: on a narrow card it is drawn smaller rather than cut.
  name_->setSmallestPixelSize(10);
  if (!deal.cashback.isEmpty()) {
    // The badge has no text yet; the applyTheme() call at the end of the constructor gives it one
    // through placeBadge().
    makeBadge();
    badge_->setToolTip(QStringLiteral("Up to ") + deal.cashback + QStringLiteral(" Cashback"));
  }
  // Its shadow is drawn by the grid beneath it (one picture for all cards of a size): an effect
  // of its own blurred every card again at each frame of a scroll. It draws its own face and
  // badge, and its labels take their colours from their palettes: a style sheet on it or above it
  // made each of its widgets match the sheet's rules as it was shown, most of a card's cost.
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

// `deal_` has to be replaced before placeBadge() runs, since the badge text is built from it. The
// badge itself is kept, made or deleted according to whether the old and the new deal have an
// offer.
void DealCard::setDeal(const Deal& deal, std::function<void()> onTap) {
  const bool offer = !deal.cashback.isEmpty();
  deal_ = deal;
  setOnTap(std::move(onTap));
  setAccessibleName(deal.merchant);
  logo_->setUrl(deal.imageUrl);
  name_->setFullText(deal.merchant);
  if (offer && !badge_) {
    makeBadge();
    // A child created after its parent was shown stays hidden until it is shown itself; in the
    // constructor the badge appears together with the card.
    badge_->show();
  } else if (!offer && badge_) {
    delete badge_;
    // placeBadge(), applyTheme() and the tooltip line below take a null pointer to mean that there
    // is no badge.
    badge_ = nullptr;
  }
  if (badge_) badge_->setToolTip(QStringLiteral("Up to ") + deal.cashback + QStringLiteral(" Cashback"));
  // Taking over a card need not resize it, so no resizeEvent() can be counted on to fit the new
  // text.
  placeBadge();
}

namespace {
// The cashback badge: its text on a rounded field, 6 px in from each side.
class DealBadge : public QLabel {
 public:
  explicit DealBadge(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("dealBadge"));
    setFont(AppTextStyles::style10600Sans().font());
    setContentsMargins(6, 0, 6, 0);
    applyTheme();
  }
  void applyTheme() {
    const AppTheme& t = appTheme();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, t.onAccent);
    pal.setColor(QPalette::Window, t.positiveText);
    setPalette(pal);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The inner block ends this painter before QLabel::paintEvent() opens its own on the same
      // widget; two active painters on one widget are not allowed.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(palette().color(QPalette::Window));
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    QLabel::paintEvent(event);
  }
};
}  // namespace

void DealCard::makeBadge() { badge_ = new DealBadge(this); }

void DealCard::resizeEvent(QResizeEvent* event) {
  TapCard::resizeEvent(event);
  placeBadge();
}

// Sizes the badge to its text and anchors it 4 px from the right and bottom edges. On a card 200
// px wide the text may take 200 - 16 - 18 = 166 px; a text of 90 px gives a badge 108 px wide at x
// = 88. Below a card width of 44 px the floor of 10 px for the text applies.
void DealCard::placeBadge() {
  if (!badge_) return;
  const QString full = QStringLiteral("Up to ") + deal_.cashback + QStringLiteral(" Cashback");
  const QFontMetrics m(badge_->font());
  const int padding = 18;  // the style's 6 px on each side and some room
  const int maxText = qMax(10, width() - 16 - padding);
  const QString shown = m.elidedText(full, Qt::ElideRight, maxText);
  badge_->setText(shown);
  const int w = m.horizontalAdvance(shown) + padding, h = m.height() + 4;
  badge_->setGeometry(width() - w - 4, height() - h - 4, w, h);
  badge_->raise();
}

void DealCard::applyTheme() {
  QPalette pal = name_->palette();
  pal.setColor(QPalette::WindowText, appTheme().textColor);
  name_->setPalette(pal);
  // The cast holds because makeBadge() is the one place that creates a badge, and it makes a
  // DealBadge.
  if (badge_) static_cast<DealBadge*>(badge_)->applyTheme();
  placeBadge();
  update();
}

void DealCard::paintEvent(QPaintEvent*) {
  const AppTheme& t = appTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(t.cardBorder, 1));
  p.setBrush(t.menuCardBackground);
  // The half pixel inset puts the 1 px border on pixel centres, so it is sharp and not clipped at
  // the edge. The radius of 10 has to match the one in cardShadow(), or the shadow would show gaps
  // or edges at the corners.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---- SearchCard ---------------------------------------------------------------------------------

SearchCard::SearchCard(const Deal& deal, std::function<void()> onTap, QWidget* parent)
    : TapCard(std::move(onTap), parent),
      deal_(deal),
      name_(new ElidedLinesLabel(deal.merchant, 1, this)),
      offer_(new QLabel(QStringLiteral("Upto ") + deal.cashbackValue + QStringLiteral(" Cashback"), this)) {
  setObjectName(QStringLiteral("searchCard"));
  setAccessibleName(deal.merchant);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  auto* logo = new DealLogo(deal.imageUrl, this);
  logo->setFixedSize(72, 40);
  row->addWidget(logo);
  auto* upright = new QFrame(this);
  upright->setFixedWidth(1);
  row->addWidget(upright);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_->setObjectName(QStringLiteral("searchName"));
  name_->setFont(AppTextStyles::style14500Sans().font());
  offer_->setObjectName(QStringLiteral("searchOffer"));
  offer_->setFont(AppTextStyles::style12600Sans().font());
  texts->addWidget(name_);
  texts->addWidget(offer_);
  row->addLayout(texts, 1);
  column->addLayout(row);
  auto* under = new QFrame(this);
  under->setFixedHeight(1);
  column->addWidget(under);
  dividers_ = {upright, under};
  // Both lines share one object name, so a single rule of the style sheet in applyTheme() colours
  // them.
  for (QFrame* d : dividers_) d->setObjectName(QStringLiteral("searchDivider"));
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

void SearchCard::applyTheme() {
  const AppTheme& t = appTheme();
  setStyleSheet(QStringLiteral("#searchCard { background: transparent; }"
                               "#searchName { color: %1; }"
                               "#searchOffer { color: %2; }"
                               "#searchDivider { background: %3; border: none; }")
                    .arg(AppTheme::css(t.textColor), AppTheme::css(t.positiveText), AppTheme::css(t.divider)));
}

// ---- DealGrid -----------------------------------------------------------------------------------

namespace {
// Blur and offset together make the shadow reach 10 px to the sides, 8 px above and 12 px below
// the card, which just fits the 12 px gap between cells (kGap). Larger values would run under the
// neighbouring cards.
constexpr int kShadowBlur = 10;
constexpr QPoint kShadowOffset(0, 2);

// The shadow of a card of `size` (its corners rounded by 10 px), as the drop shadow effect draws
// it, without the card; `origin` is where the picture starts against the card's top left.
QPixmap cardShadow(QSize size, const QColor& color, qreal dpr, QPoint* origin) {
  const QRectF card(QPointF(0, 0), QSizeF(size));
  QColor opaque = color;  // only the shape's coverage counts, not its colour
  opaque.setAlpha(255);
  // Drawn in device pixels to stay sharp on dense screens: a card of 200 by 100 at a ratio of 2
  // gives an image of 400 by 200, while the painter still works in card coordinates.
  QImage shape((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  shape.setDevicePixelRatio(dpr);
  shape.fill(Qt::transparent);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(opaque);
    p.drawRoundedRect(card, 10, 10);
  }
  QGraphicsScene scene;
  QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(shape));
  auto* effect = new QGraphicsDropShadowEffect;
  effect->setBlurRadius(kShadowBlur);
  effect->setOffset(kShadowOffset);
  effect->setColor(color);
  // The item takes ownership of the effect and the scene owns the item, so both go with the local
  // scene.
  item->setGraphicsEffect(effect);
  // For a card of 200 by 100 this is the area from (-10, -8) with a size of 220 by 120. Its top
  // left becomes `origin`, which the grid adds to a card's position.
  const QRectF area = effect->boundingRectFor(card).toAlignedRect();
  QImage out((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    scene.render(&p, QRectF(QPointF(0, 0), area.size()), area);
    // The card draws itself over it: only the shadow stays.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(opaque);
    // DestinationOut erases by the brush's alpha, hence the opaque colour. The shift places the
    // shape where the card lies inside the picture, at (10, 8) in the example above.
    p.drawRoundedRect(card.translated(-area.topLeft()), 10, 10);
  }
  *origin = area.topLeft().toPoint();
  return QPixmap::fromImage(out);
}
}  // namespace

DealGrid::DealGrid(QWidget* parent) : LazyGrid(2, 2.0, kGap, parent) {
  setObjectName(QStringLiteral("dealGrid"));
  // Transparent (it draws only the shadows); the cards draw their own faces.
  followTheme(this, [this] { update(); });
}

void DealGrid::paintEvent(QPaintEvent* event) {
  // The size below is read from the first built card, so there has to be one.
  if (built().empty()) return;
  const QColor color = appTheme().shadow;
  // One card stands for all, as the cells share one size; a card of another size would get a
  // shadow that does not fit.
  const QSize size = built().begin()->second->size();
  const qreal dpr = devicePixelRatioF();
  if (shadow_.isNull() || shadowSize_ != size || shadowColor_ != color || shadow_.devicePixelRatio() != dpr) {
    shadow_ = cardShadow(size, color, dpr, &shadowOrigin_);
    shadowSize_ = size;
    shadowColor_ = color;
  }
  QPainter p(this);
  const QRect dirty = event->rect();
  for (const auto& [i, card] : built()) {
    if (!card->isVisible()) continue;
    // The picture's size is taken in logical pixels: 440 by 240 device pixels at a ratio of 2
    // cover 220 by 120 here. Shadows outside the repainted area are skipped, which keeps scrolling
    // cheap.
    const QRect at(card->pos() + shadowOrigin_, shadow_.deviceIndependentSize().toSize());
    if (at.intersects(dirty)) p.drawPixmap(at.topLeft(), shadow_);
  }
}

void DealGrid::itemMoved(QWidget*, const QRect& from, const QRect& to) {
  // Both places need repainting, the old to remove the shadow and the new to draw it; a null
  // rectangle is skipped. The margins follow the shadow's reach plus 1 px, 11 px on three sides
  // and 13 px below, and have to grow with the blur and the offset, or strips of old shadow would
  // remain.
  for (const QRect& card : {from, to})
    if (!card.isNull())
      update(card.adjusted(-kShadowBlur - 1, -kShadowBlur - 1, kShadowBlur + 1, kShadowBlur + kShadowOffset.y() + 1));
}
