/*
 * Turns banner HTML into plain records by running CSS selectors over a parsed document. Both
 * extractors parse the text on their own and copy strings out, so no node pointer outlives its
 * document. They differ in strictness: preview pictures lacking a source or a link are dropped,
 * while product cards are kept even with empty fields.
 */
#include "app/modules/chat/widgets/shopping/shopping_collage_model.h"

#include "platform/html/dom.h"

namespace {
// Takes the first match and trims its text; no match gives an empty string. firstAttribute works
// alike but returns the value untrimmed.
QString firstText(const html::Node* in, const QString& selector) {
  const html::Node* n = in->querySelector(selector);
  return n ? n->textContent().trimmed() : QString();
}
QString firstAttribute(const html::Node* in, const QString& selector, const QString& name) {
  const html::Node* n = in->querySelector(selector);
  return n ? n->attribute(name) : QString();
}
}  // namespace

QList<ShoppingCollageModel> ShoppingCollageModel::extractPreviewImages(const QString& html) {
  QList<ShoppingCollageModel> out;
  const html::Document doc = html::Document::parse(html);
  for (const html::Node* anchor : doc.querySelectorAll(QStringLiteral(".ai-ads-block a"))) {
    // One picture per anchor: a second preview image inside the same link is not looked at.
    const html::Node* img = anchor->querySelector(QStringLiteral("img.previewImage"));
    if (!img) continue;
    ShoppingCollageModel m{img->attribute(QStringLiteral("src")), anchor->attribute(QStringLiteral("href"))};
    if (!m.imageUrl.isEmpty() && !m.link.isEmpty()) out.append(m);
  }
  return out;
}

QList<ShoppingBuyNowModel> ShoppingBuyNowModel::extractPreviewImages(const QString& html) {
  QList<ShoppingBuyNowModel> out;
  const html::Document doc = html::Document::parse(html);
  for (const html::Node* card : doc.querySelectorAll(QStringLiteral(".product-card"))) {
    ShoppingBuyNowModel m;
    m.imageUrl = firstAttribute(card, QStringLiteral("img"), QStringLiteral("src"));
    m.heading = firstText(card, QStringLiteral("h3"));
    m.productTitle = firstText(card, QStringLiteral(".product-title"));
    m.availability = firstText(card, QStringLiteral(".availability"));
    // Other links in the card do not count; without this button the link stays empty and the card
    // is still listed.
    m.link = firstAttribute(card, QStringLiteral(".product-buttons a.btn-custom"), QStringLiteral("href"));
    m.seeDetails = firstText(card, QStringLiteral(".see-details"));
    out.append(m);
  }
  return out;
}
