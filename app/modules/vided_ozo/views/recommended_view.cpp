/*
 * Builds the page that shows the style reply: its picture, a carousel with one ProductCard per
 * product, and a button that goes back. The constructor creates the fixed widgets once. After
 * that, rebuildCarousel replaces the carousel at each new reply from the controller, and
 * updateSize switches between side by side and stacked by changing the direction, gaps and heights
 * of the same widgets. Each card keeps its own ProductDetail, and both its button and a tap on the
 * card end in openDetails.
 */
#include "app/modules/vided_ozo/views/recommended_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QUrl>

#include "app/data/config/app_themes.h"
#include "app/modules/vided_ozo/widgets/page_view.h"
#include "app/modules/vided_ozo/widgets/vided_ozo_main_card.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/common_network_image/common_network_image.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "app/utils/link_policy.h"
#include "platform/reactive/navigator.h"

namespace {

// Text on at most `lines` lines, the last one cut with an ellipsis when the text is longer.
class LinesText : public QWidget {
 public:
  // The height is fixed at `lines` rows even for a shorter text, so a one-line title does not move
  // what stands under it: with a line spacing of 20, two lines take 40.
  LinesText(QString text, const QFont& font, int lines, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), lines_(lines) {
    setFont(font);
    setFixedHeight(QFontMetrics(font).lineSpacing() * lines_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(appTheme().textColor);
    const QFontMetrics fm(font());
    QTextLayout layout(text_, font());
    layout.beginLayout();
    int y = 0;
    for (int i = 0; i < lines_; ++i) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width());
      const QString part = text_.mid(line.textStart(), line.textLength());
      // True only on the last permitted row with text left over. If row two of two covers
      // characters 40 to 79 of 90, then 40 + 40 < 90, and everything from 40 on is elided to the
      // width instead of just that row's part.
      const bool last = i == lines_ - 1 && line.textStart() + line.textLength() < text_.size();
      const QString shown = last ? fm.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width()) : part;
      // Trimming drops the space left at the end of a row by the wrap.
      p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, shown.trimmed());
      y += fm.lineSpacing();
    }
    layout.endLayout();
  }

 private:
  QString text_;
  int lines_;
};

QLabel* plain(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(style.font());
  l->setTextFormat(Qt::PlainText);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

// Starts at height 0; RecommendedView::updateSize gives each gap its real height for the window
// width.
QWidget* gap(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(0);
  return w;
}

}  // namespace

// --- ProductCard ---

ProductCard::ProductCard(const ProductDetail& product, QWidget* parent) : QWidget(parent), product_(product) {
  setObjectName(QStringLiteral("productCard"));
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(4);
  auto* image =
      new CommonNetworkImage(product.imageSmall.value_or(QString()), 0, 0, 0, CommonNetworkImage::Fit::contain, this);
  // Taps on the picture, like those on the texts, fall through to the card, whose
  // mouseReleaseEvent opens the product.
  image->setAttribute(Qt::WA_TransparentForMouseEvents);
  image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The only item with a stretch, so the picture takes the height that the texts and the button
  // leave.
  column->addWidget(image, 1);
  column->addSpacing(4);
  title_ = new LinesText(product.titleString.value_or(QString()), AppTextStyles::style16600Sans().font(), 2, this);
  description_ =
      new LinesText(product.descriptionString.value_or(QString()), AppTextStyles::style14400Sans().font(), 3, this);
  price_ = plain(product.priceText(), AppTextStyles::style16600Sans(), this);
  AppButtonOptions o;
  o.onTap = [this] { openDetails(); };
  o.minimumSize = QSize(0, 40);
  details_ = new AppButton(QStringLiteral("See Details"), o, this);
  details_->setObjectName(QStringLiteral("productDetails"));
  link_ = plain(product.linkString.value_or(QString()), AppTextStyles::style14400Sans(), this);
  column->addWidget(title_);
  column->addWidget(description_);
  column->addWidget(price_);
  column->addWidget(details_);
  column->addWidget(link_);
  // The two labels hold their colour in a palette and need it set again, while the background and
  // the LinesText read the theme as they paint, so a repaint is enough for them.
  const auto apply = [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, appTheme().textColor);
    price_->setPalette(pal);
    link_->setPalette(pal);
    update();
  };
  apply();
  followTheme(this, apply);
}

// title_ and description_ are declared as plain QWidget because LinesText is local to this file;
// the constructor stores nothing else in them, which the static_cast relies on.
QString ProductCard::titleText() const { return static_cast<LinesText*>(title_)->text(); }
QString ProductCard::descriptionText() const { return static_cast<LinesText*>(description_)->text(); }
QString ProductCard::priceText() const { return price_->text(); }
QString ProductCard::linkText() const { return link_->text(); }

// Does nothing when the product has no redirect address or an empty one, so callers need not check
// first.
void ProductCard::openDetails() {
  if (product_.redirectUrl && !product_.redirectUrl->isEmpty()) openLink(QUrl(*product_.redirectUrl));
}

void ProductCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset keeps the 1-wide border, which is centred on the path, inside the widget
  // instead of cut off at its edges.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(path, appTheme().styleCard);
  p.setPen(QPen(appTheme().styleCardBorder, 1));
  p.drawPath(path);
}

// Acts on release, and only inside the card, so a press that is dragged off the card opens
// nothing.
void ProductCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openDetails();
}

// --- RecommendedView ---

RecommendedView::RecommendedView(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {
  setObjectName(QStringLiteral("recommendedView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 20, 0, 24);
  column->setSpacing(0);
  title_ = new QLabel(QStringLiteral("Your Recommended Looks"), content);
  title_->setObjectName(QStringLiteral("videdOzoQuestion"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  column->addWidget(title_);
  topGap_ = gap(content);
  column->addWidget(topGap_);
  auto* divider = new QWidget(content);
  divider->setObjectName(QStringLiteral("recommendedDivider"));
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  column->addWidget(divider);
  underDivider_ = gap(content);
  column->addWidget(underDivider_);

  rowBox_ = new QWidget(content);
  row_ = new QBoxLayout(QBoxLayout::TopToBottom, rowBox_);
  look_ = new CommonNetworkImage(QString(), 0, 0, 20, CommonNetworkImage::Fit::cover, rowBox_);
  look_->setObjectName(QStringLiteral("recommendedLook"));
  carouselBox_ = new QWidget(rowBox_);
  carouselLayout_ = new QVBoxLayout(carouselBox_);
  carouselLayout_->setContentsMargins(0, 0, 0, 0);
  row_->addWidget(look_, 1);
  row_->addWidget(carouselBox_, 1);
  column->addWidget(rowBox_);
  belowRow_ = gap(content);
  column->addWidget(belowRow_);

  auto* buttonBox = new QWidget(content);
  buttonRow_ = new QHBoxLayout(buttonBox);
  AppButtonOptions o;
  o.onTap = [this] {
    // The navigator is searched for at the time of the tap, going up from the parent; the nearest
    // one goes back, and without one the tap does nothing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* nav = qobject_cast<reactive::Navigator*>(w)) {
        nav->back();
        return;
      }
  };
  o.minimumSize = QSize(0, 48);
  redesign_ = new AppButton(QStringLiteral("Redesign New Style"), o, buttonBox);
  redesign_->setObjectName(QStringLiteral("redesignNewStyle"));
  buttonRow_->addWidget(redesign_);
  column->addWidget(buttonBox);
  column->addStretch(1);
  // The scroll area takes ownership of `content`, which was created without a parent.
  scroll_->setWidget(content);
  outer->addWidget(scroll_);

  const auto applyTheme = [this, divider] {
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, appTheme().textColor);
    title_->setPalette(pal);
    QPalette d = divider->palette();
    d.setColor(QPalette::Window, appTheme().styleCardBorder);
    divider->setPalette(d);
  };
  applyTheme();
  followTheme(this, applyTheme);
  // Fills the page from the reply already present, since the listener below serves later changes.
  // updateSize comes last because it touches the title, gaps, row and button layout made above.
  rebuildCarousel();
  if (controller_)
    controller_->styleResponse.listen(this, [this](const std::optional<StyleResponseModel>&) { rebuildCarousel(); });
  updateSize();
}

// Collects the cards that exist in the carousel now; the pointers die with the next
// rebuildCarousel.
QList<ProductCard*> RecommendedView::productCards() const {
  return carousel_ ? carousel_->findChildren<ProductCard*>() : QList<ProductCard*>();
}

// Without a controller the page is left with no carousel. Without a reply the picture's address is
// emptied and the carousel gets zero pages.
void RecommendedView::rebuildCarousel() {
  // Deleting the widget also takes it out of carouselLayout_, so the new carousel does not end up
  // under the old one.
  delete carousel_;
  carousel_ = nullptr;
  if (!controller_) return;
  const std::optional<StyleResponseModel>& reply = controller_->styleResponse();
  look_->setImageUrl(reply && reply->image ? *reply->image : QString());
  const QList<ProductDetail> products = reply ? reply->productDetails : QList<ProductDetail>();
  carousel_ = new PageView(
      controller_->recommendedPageController(), int(products.size()),
      [products](int i, QWidget* parent) -> QWidget* {
        auto* page = new QWidget(parent);
        auto* l = new QVBoxLayout(page);
        // Gives 8 on either side, so neighbouring cards are 16 apart.
        l->setContentsMargins(8, 0, 8, 0);
        l->addWidget(new ProductCard(products[i], page));
        return page;
      },
      true, carouselBox_);
  carousel_->setObjectName(QStringLiteral("recommendedCarousel"));
  carouselLayout_->addWidget(carousel_);
}

void RecommendedView::updateSize() {
  VidedOzoPage::updateSize();
  const double w = appWindowWidth();
  sideBySide_ = sideBySideFor(w);
  // The title is also named "videdOzoQuestion", so the base call has already set its font; this
  // choice comes after it and wins.
  title_->setFont((w >= 1200 ? AppTextStyles::style32700Sans() : AppTextStyles::style20500Sans()).font());
  topGap_->setFixedHeight(sideBySide_ ? 32 : 10);
  underDivider_->setFixedHeight(sideBySide_ ? 32 : 20);
  belowRow_->setFixedHeight(sideBySide_ ? 24 : 16);
  if (sideBySide_) {
    row_->setDirection(QBoxLayout::LeftToRight);
    row_->setContentsMargins(20, 0, 20, 0);
    row_->setSpacing(20);
    rowBox_->setFixedHeight(420);
    // The stacked layout fixes these heights, which sets both minimum and maximum; both must be
    // released here or the picture would stay at 320 in the 420 row.
    look_->setMinimumHeight(0);
    look_->setMaximumHeight(QWIDGETSIZE_MAX);
    carouselBox_->setMinimumHeight(0);
    carouselBox_->setMaximumHeight(QWIDGETSIZE_MAX);
    // Leaves the button the middle fifth of the page: at a width of 800 each margin is 320 and 160
    // remains.
    const int side = int(width() * 0.4);
    buttonRow_->setContentsMargins(side, 0, side, 0);
  } else {
    row_->setDirection(QBoxLayout::TopToBottom);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(20);
    rowBox_->setMinimumHeight(0);
    rowBox_->setMaximumHeight(QWIDGETSIZE_MAX);
    // Picture, spacing and carousel add up to 760, matching the fixed heights set just below.
    rowBox_->setFixedHeight(320 + 20 + 420);
    look_->setFixedHeight(320);
    carouselBox_->setFixedHeight(420);
    buttonRow_->setContentsMargins(64, 0, 64, 0);
  }
}

// Runs at every resize, not just when the layout changes, because the button's side margins follow
// the page's own width.
void RecommendedView::resizeEvent(QResizeEvent* event) {
  VidedOzoPage::resizeEvent(event);
  updateSize();
}
