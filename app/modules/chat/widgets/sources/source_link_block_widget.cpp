/*
 * Turns a fragment of source HTML into a row of fixed-size cards that scrolls sideways. The
 * constructor runs build() once, which parses the fragment, makes the cards and records their
 * widgets in _cards; applyTheme() then walks that list to colour them, and is also registered with
 * followTheme. The HTML is not parsed again after construction, so new content needs a new widget.
 * The parsed document is local to build(), so whatever a card keeps is taken out of it as strings
 * before build() returns.
 */
#include "app/modules/chat/widgets/sources/source_link_block_widget.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/theme_follow.h"
#include "platform/html/dom.h"

namespace {
constexpr int kMaxCards = 4;
}

SourceLinkBlockWidget::SourceLinkBlockWidget(const QString& sourceHtml, QWidget* parent)
    : QWidget(parent), _sourceHtml(sourceHtml) {
  setObjectName(QStringLiteral("sourceLinkBlock"));
  // Has to run before applyTheme(), which only colours the cards already listed in _cards.
  build();
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

void SourceLinkBlockWidget::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const html::Document doc = html::Document::parseFragment(_sourceHtml);
  QList<html::Node*> items = doc.root()->querySelectorAll(QStringLiteral(".scard"));
  // The second selector is tried only when the first finds nothing; in a fragment holding both
  // kinds, just the ".scard" elements become cards.
  if (items.isEmpty()) items = doc.root()->querySelectorAll(QStringLiteral(".ai-sourcelink-card"));
  if (items.isEmpty()) {
    // This early return leaves _scroll null and _cards empty, so cardCount() is 0 and the loop in
    // applyTheme() has nothing to do. Code added elsewhere must not assume that _scroll exists.
    setFixedHeight(0);
    hide();
    return;
  }
  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("sourceCardStrip"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _scroll->setWidgetResizable(false);
  _scroll->viewport()->setAutoFillBackground(false);
  // Transparent over the page, with a thin bar under the cards that reads on either theme.
  _scroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                     "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0px 30px; }"
                     "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 30px; }"
                     "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; }"
                     "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
          .arg(AppTheme::css(appTheme().scrollThumb)));
  auto* strip = new QWidget;
  strip->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(30, 10, 30, 10);
  row->setSpacing(10);
  // Items past the limit are dropped: six matches still give four cards.
  for (int i = 0; i < items.size() && i < kMaxCards; ++i) {
    const html::Node* item = items[i];
    Card card;
    card.link = item->attribute(QStringLiteral("href"));
    card.box = new SourceTapTarget(strip);
    card.box->setObjectName(QStringLiteral("sourceCard"));
    card.box->setFixedSize(200, 90);
    card.box->setToolTip(card.link);
    auto* col = new QVBoxLayout(card.box);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    const html::Node* img = item->querySelector(QStringLiteral("img"));
    // Sets card.icon, so it has to come before the icon is added to the title row. An item without
    // an image passes an empty address, which makes the favicon show its link icon.
    _buildIcon(card, img ? img->attribute(QStringLiteral("src")) : QString(), card.box);
    titleRow->addWidget(card.icon, 0, Qt::AlignVCenter);
    const html::Node* span = item->querySelector(QStringLiteral(".ai-sourcelink-card-header span"));
    QString title = span ? span->textContent().trimmed() : QString();
    if (title.isEmpty()) title = QStringLiteral("Link");
    card.title = new ClampedText(title, AppTextStyles::style14500Sans(), 1, true, card.box);
    card.title->setObjectName(QStringLiteral("sourceCardTitle"));
    titleRow->addWidget(card.title, 1);
    col->addLayout(titleRow);
    col->addStretch(1);
    const html::Node* desc = item->querySelector(QStringLiteral(".ai-sourcelink-card-title"));
    // A missing description gives an empty text widget rather than a null pointer, so applyTheme()
    // can colour it unchecked; it still takes up the height of one line.
    card.description = new ClampedText(desc ? desc->textContent().trimmed() : QString(),
                                       AppTextStyles::style11400Sans(), 2, true, card.box);
    card.description->setObjectName(QStringLiteral("sourceCardDescription"));
    col->addWidget(card.description);
    // The handler captures its own copy of the link because `card` is gone after this pass of the
    // loop.
    const QString link = card.link;
    connect(card.box, &SourceTapTarget::tapped, this, [link] { SourceLinks::launch(link); });
    row->addWidget(card.box);
    // The list stores a copy of the struct, so the widget pointers must all be filled in by now.
    _cards.append(card);
  }
  // The scroll area does not resize its widget, so the strip must get its full size here. Four
  // cards make it 30 + 4 × 200 + 3 × 10 + 30 = 890 pixels wide and 10 + 90 + 10 = 110 high.
  strip->adjustSize();
  _scroll->setWidget(strip);
  // Room for the strip and, when the cards do not fit the width, the sideways scroll bar.
  _scroll->setFixedHeight(strip->sizeHint().height() + _scroll->horizontalScrollBar()->sizeHint().height());
  outer->addWidget(_scroll);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SourceLinkBlockWidget::_buildIcon(Card& card, const QString& address, QWidget* parent) {
  // With `cover` the picture fills the 18 pixel box and its overhang is cut off; the link icon is
  // drawn smaller, at 16.
  card.icon = new SourceFavicon(address, 18, 16, SourceFavicon::Fit::cover, parent);
}

void SourceLinkBlockWidget::applyTheme() {
  const AppTheme& theme = appTheme();
  const QColor text = theme.cardText;
  const QColor detail = theme.cardDetail;
  for (Card& c : _cards) {
    // The page has the card's colour: a hairline keeps the card's edge visible.
    c.box->setStyleSheet(QStringLiteral("#sourceCard { background: %1; border: 1px solid %2; border-radius: 4px; }"
                                        " #sourceCard:focus { border-color: %3; }")
                             .arg(theme.pageBackground.name(), theme.cardBorder.name(), theme.accent.name()));
    c.title->setColor(text);
    c.description->setColor(detail);
    c.icon->setFallbackColor(theme.sourceCardFavicon);
  }
}
