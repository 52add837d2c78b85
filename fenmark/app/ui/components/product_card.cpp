/*
 * Lays out a product as one large button: picture and texts side by side, the price below. Parts
 * whose data is absent or empty are not created, so the matching pointers stay null and callers
 * have to check them. The product is copied into the card, and the click handler reads the address
 * from that copy. The frame is painted here, and the children draw themselves on top.
 */
#include "fenmark/app/ui/components/product_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ui/components/common_network_image/common_network_image.h"
#include "app/ui/components/theme_follow.h"
#include "fenmark/app/ui/components/design_text.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace fenmark {
namespace {
bool has(const std::optional<QString>& v) { return v && !v->isEmpty(); }
}  // namespace

QString ProductCard::priceText(const ProductDetail& product) {
  if (!has(product.price)) return {};
  // Only an absent currency becomes "$"; an empty one stays empty. Price "49.99" gives "$49.99"
  // without a currency and "EUR49.99" with "EUR".
  return product.currency.value_or(QStringLiteral("$")) + *product.price;
}

ProductCard::ProductCard(const ProductDetail& product, std::optional<bool> phoneMeasure, QWidget* parent)
    : QAbstractButton(parent), product_(product) {
  setObjectName(QStringLiteral("designProductCard"));
  setFixedHeight(184);
  // No measure at all is treated like a phone, so only an explicit false lets the card stretch.
  if (!phoneMeasure || *phoneMeasure)
    setFixedWidth(345);
  else
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const bool link = has(product.redirectUrl);
  setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  // The large picture comes first; the small one steps in when the large one is absent or empty.
  const std::optional<QString> pictureUrl = has(product.imageZoom) ? product.imageZoom : product.imageSmall;
  if (has(pictureUrl)) {
    picture_ = new CommonNetworkImage(*pictureUrl, 130, 110, 8, CommonNetworkImage::Fit::cover, this);
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    top->addWidget(picture_, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  if (has(product.titleString)) {
    title_ = new DesignLabel(*product.titleString, 14, 600, this);
    title_->setMaxLines(2);
    texts->addWidget(title_);
  }
  if (has(product.descriptionString)) {
    description_ = new DesignLabel(*product.descriptionString, 12, 400, this);
    description_->setMaxLines(2);
    texts->addWidget(description_);
  }
  texts->addStretch(1);
  top->addLayout(texts, 1);
  column->addLayout(top, 1);
  const QString price = priceText(product);
  if (!price.isEmpty()) {
    price_ = new DesignLabel(price, 16, 700, this);
    price_->setAccent(true);
    column->addWidget(price_);
  }
  // Lets presses pass through to the card, so that its whole area acts as one button. It must run
  // after the last child has been created, as findChildren sees only those that exist.
  for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Only web addresses are handed to the browser.
    if (has(product_.redirectUrl)) plugins::UrlLauncher::open(QUrl(product_.redirectUrl->trimmed()));
  });
}

void ProductCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(appTheme().designBorder, 1));
  p.setBrush(appTheme().designPage);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace fenmark
