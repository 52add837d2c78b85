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
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  elide();
}

QSize ElidedLinesLabel::sizeHint() const {
  const QFontMetrics m(font());
  return {m.horizontalAdvance(full_), m.lineSpacing() * lines_};
}

void ElidedLinesLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLinesLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange && !fitting_) {
    base_ = font();
    elide();
  }
}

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

void ElidedLinesLabel::elide() {
  const int w = qMax(1, width());
  QFont f = base_;
  if (smallest_ > 0 && f.pixelSize() > 0) {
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
      image_(new CommonNetworkImage(url, 0, 0, 4, CommonNetworkImage::Fit::contain, this)),
      broken_(new AppSvgWidget(QStringLiteral("assets/svg/broken_image.svg"), AppSvgWidget::Options{28, 28}, this)) {
  setObjectName(QStringLiteral("dealLogo"));
  auto* stack = new QStackedLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  auto* brokenBox = new QWidget(this);
  auto* brokenRow = new QHBoxLayout(brokenBox);
  brokenRow->setContentsMargins(0, 0, 0, 0);
  brokenRow->addWidget(broken_, 0, Qt::AlignCenter);
  stack->addWidget(image_);
  stack->addWidget(brokenBox);
  broken_->setObjectName(QStringLiteral("dealLogoBroken"));
  connect(image_, &CommonNetworkImage::stateChanged, this, [stack, brokenBox](CommonNetworkImage::State state) {
    if (state == CommonNetworkImage::State::failed) stack->setCurrentWidget(brokenBox);
  });
  if (url.trimmed().isEmpty()) stack->setCurrentWidget(brokenBox);
}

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
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("dealBadge"));
    badge_->setFont(AppTextStyles::style10600Sans().font());
    badge_->setToolTip(QStringLiteral("Up to ") + deal.cashback + QStringLiteral(" Cashback"));
  }
  // Its shadow is drawn by the grid beneath it (one picture for all cards of a size): an effect
  // of its own blurred every card again at each frame of a scroll. In a grid its look comes from
  // the grid's style sheet, parsed once for all its cards rather than once per card.
  if (!qobject_cast<DealGrid*>(parent)) {
    followTheme(this, [this] { applyTheme(); });
    applyTheme();
  }
}

QString DealCard::styleSheet() {
  const AppTheme& t = appTheme();
  return QStringLiteral(
             "#dealCard { background: %1; border: 1px solid %2; border-radius: 10px; }"
             "#dealName { color: %3; background: transparent; }"
             "#dealBadge { background: %4; color: %5; border-radius: 8px; padding: 0 6px; }")
      .arg(AppTheme::css(t.menuCardBackground), AppTheme::css(t.cardBorder), AppTheme::css(t.textColor),
           AppTheme::css(t.positiveText), AppTheme::css(t.onAccent));
}

void DealCard::resizeEvent(QResizeEvent* event) {
  TapCard::resizeEvent(event);
  placeBadge();
}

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
  setStyleSheet(styleSheet());
  placeBadge();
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
constexpr int kShadowBlur = 10;
constexpr QPoint kShadowOffset(0, 2);

// The shadow of a card of `size` (its corners rounded by 10 px), as the drop shadow effect draws
// it, without the card; `origin` is where the picture starts against the card's top left.
QPixmap cardShadow(QSize size, const QColor& color, qreal dpr, QPoint* origin) {
  const QRectF card(QPointF(0, 0), QSizeF(size));
  QColor opaque = color;  // only the shape's coverage counts, not its colour
  opaque.setAlpha(255);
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
  item->setGraphicsEffect(effect);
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
    p.drawRoundedRect(card.translated(-area.topLeft()), 10, 10);
  }
  *origin = area.topLeft().toPoint();
  return QPixmap::fromImage(out);
}
}  // namespace

DealGrid::DealGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dealGrid"));
  QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
  p.setHeightForWidth(true);
  setSizePolicy(p);
  // Transparent itself, as the page's holder of it, and the look of every card it holds.
  const auto applyTheme = [this] {
    setStyleSheet(QStringLiteral("* { background: transparent; }") + DealCard::styleSheet());
    update();
  };
  followTheme(this, applyTheme);
  applyTheme();
}

void DealGrid::paintEvent(QPaintEvent* event) {
  if (built_.empty()) return;
  const QColor color = appTheme().shadow;
  const QSize size = built_.begin()->second->size();
  const qreal dpr = devicePixelRatioF();
  if (shadow_.isNull() || shadowSize_ != size || shadowColor_ != color || shadow_.devicePixelRatio() != dpr) {
    shadow_ = cardShadow(size, color, dpr, &shadowOrigin_);
    shadowSize_ = size;
    shadowColor_ = color;
  }
  QPainter p(this);
  const QRect dirty = event->rect();
  for (const auto& [i, card] : built_) {
    if (!card->isVisible()) continue;
    const QRect at(card->pos() + shadowOrigin_, shadow_.deviceIndependentSize().toSize());
    if (at.intersects(dirty)) p.drawPixmap(at.topLeft(), shadow_);
  }
}

void DealGrid::setColumns(int columns) {
  columns = qMax(1, columns);
  if (columns == columns_) return;
  columns_ = columns;
  updateGeometry();
  place();
}

void DealGrid::setCards(int count, Factory make) {
  for (const auto& [i, old] : built_) {
    old->hide();
    old->deleteLater();
  }
  built_.clear();
  count_ = qMax(0, count);
  make_ = std::move(make);
  updateGeometry();
  place();
}

QList<QWidget*> DealGrid::cards() const {
  QList<QWidget*> out;
  for (const auto& [i, card] : built_) out << card;
  return out;
}

int DealGrid::cellWidth(int width) const { return qMax(1, (width - (columns_ - 1) * kGap) / columns_); }

int DealGrid::heightForWidth(int width) const {
  const int rows = (count_ + columns_ - 1) / columns_;
  return rows == 0 ? 0 : rows * (cellWidth(width) / 2) + (rows - 1) * kGap;
}

void DealGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void DealGrid::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  place();
}

void DealGrid::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  place();
}

bool DealGrid::eventFilter(QObject* watched, QEvent* event) {
  if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void DealGrid::follow() {
  QAbstractScrollArea* found = nullptr;
  QWidget* below = this;
  for (QWidget* p = parentWidget(); p; below = p, p = p->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(p);
    if (area && area->viewport() == below) {
      found = area;
      break;
    }
  }
  if (found == scroll_) return;
  if (scroll_) {
    disconnect(scroll_->verticalScrollBar(), nullptr, this, nullptr);
    scroll_->viewport()->removeEventFilter(this);
  }
  scroll_ = found;
  if (!scroll_) return;
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
  scroll_->viewport()->installEventFilter(this);
}

void DealGrid::place() {
  if (placing_) return;
  placing_ = true;
  follow();
  // Hidden, the grid builds nothing: before its first layout it is far narrower than it will be
  // (cells of a few pixels, hundreds of them in a screen), and the cards built for that width
  // would be dropped again at once. Shown, it is placed at its true width.
  if (!isVisible()) {
    placing_ = false;
    return;
  }
  const int w = cellWidth(width()), h = w / 2, pitch = h + kGap;
  // What the scroll area shows of the grid and a screen's height above and below; the first
  // screens when the grid is in no scroll area. The cards in view are built at once and those
  // above and below right after the frame is drawn, so that a long jump (a dragged scroll bar)
  // costs the cards of one screen.
  int top = 0, screen = 900;
  const bool onScreen = scroll_ != nullptr;
  if (scroll_) screen = scroll_->viewport()->height();
  if (onScreen) top = mapFrom(scroll_->viewport(), QPoint(0, 0)).y();
  const int rows = (count_ + columns_ - 1) / columns_;
  auto firstOf = [this, pitch](int y) { return qMax(0, y / pitch) * columns_; };
  auto lastOf = [this, pitch, rows](int y) { return qMin(count_ - 1, (qMin(rows - 1, y / pitch) + 1) * columns_ - 1); };
  const int first = firstOf(top - screen), last = lastOf(top + 2 * screen);
  // A card's shadow reaches past its edges, where its own repaint does not: that strip is the grid's.
  const auto shadowChanged = [this](const QRect& card) {
    update(card.adjusted(-kShadowBlur - 1, -kShadowBlur - 1, kShadowBlur + 1, kShadowBlur + kShadowOffset.y() + 1));
  };
  for (auto it = built_.begin(); it != built_.end();) {
    if (it->first < first || it->first > last) {
      QWidget* card = it->second;
      it = built_.erase(it);
      shadowChanged(card->geometry());
      card->hide();
      card->deleteLater();
    } else {
      ++it;
    }
  }
  const bool now = !onScreen || completing_;
  const int buildFirst = now ? first : firstOf(top), buildLast = now ? last : lastOf(top + screen);
  // Those above and below a few at a time, each batch an event of its own.
  int budget = onScreen && completing_ ? 2 * columns_ : count_;
  for (int i = buildFirst; make_ && i <= buildLast && budget > 0; ++i) {
    QWidget*& card = built_[i];
    if (!card) {
      --budget;
      card = make_(i, this);
      card->setGeometry((i % columns_) * (w + kGap), (i / columns_) * pitch, w, h);
      card->show();
      shadowChanged(card->geometry());
    }
  }
  bool missing = false;
  for (int i = first; onScreen && make_ && i <= last && !missing; ++i) missing = !built_.count(i);
  if (missing && !pending_) {
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      completing_ = true;
      place();
      completing_ = false;
    });
  }
  for (const auto& [i, card] : built_) {
    const QRect at((i % columns_) * (w + kGap), (i / columns_) * pitch, w, h);
    if (card->geometry() == at) continue;
    shadowChanged(card->geometry());
    card->setGeometry(at);
    shadowChanged(at);
  }
  placing_ = false;
}
