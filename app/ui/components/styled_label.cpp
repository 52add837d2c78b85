/*
 * Lays plain wrapped text out in a temporary QTextDocument with a fixed line height, and leaves
 * other labels to QLabel. spacesLines() makes that choice for measuring and painting alike, and
 * both go through layOut() with the same arguments, so the height asked of the layout matches what
 * is drawn. Nothing is cached: each measure and each paint lays the text out again.
 */
#include "app/ui/components/styled_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

StyledLabel::StyledLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : QLabel(text, parent), style_(style) {
  setFont(style.font());
}

// Rounded to whole pixels: size 14 with height 1.4 gives 19.6, so 20. blockFormat() rounds the
// same way, and the two must stay alike.
int StyledLabel::lineHeight() const { return qRound(style_.size * style_.height); }

// Auto text counts as plain only if Qt sees no markup in it. Selectable or editable text stays
// with QLabel, which draws the selection and the cursor. An indent above 0 is left to QLabel as
// well, because textRect() does not allow for one.
bool StyledLabel::spacesLines() const {
  const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
  const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
  return wordWrap() && plain && !text().isEmpty() && pixmap().isNull() && !(textInteractionFlags() & selectable) &&
         indent() <= 0;
}

QTextBlockFormat StyledLabel::blockFormat(const TextStyle& style) {
  // A fixed height puts each line's baseline four fifths down the line, which leaves the glyphs
  // as far from the line's top and bottom as the style's own spacing does.
  QTextBlockFormat block;
  block.setLineHeight(qRound(style.size * style.height), QTextBlockFormat::FixedHeight);
  return block;
}

void StyledLabel::layOut(QTextDocument& doc, const QString& text, const QFont& font, const TextStyle& style,
                         Qt::Alignment alignment, int width) {
  doc.setDocumentMargin(0);
  doc.setDefaultFont(font);
  QTextOption option = doc.defaultTextOption();
  // Only the horizontal part goes to the document; paintEvent() places the whole block vertically.
  option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WordWrap);
  doc.setDefaultTextOption(option);
  doc.setPlainText(text);
  // Must follow setPlainText(), which replaces the blocks. The selection covers the whole document
  // because each newline in the text starts a block of its own.
  QTextCursor all(&doc);
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(blockFormat(style));
  // A negative width would turn wrapping off, so a label narrower than its margins is laid out at
  // 1 pixel.
  doc.setTextWidth(qMax(1, width));
}

QRect StyledLabel::textRect(const QRect& outer) const {
  const int m = margin();
  const QMargins frame = contentsMargins();
  return outer.marginsRemoved(frame).adjusted(m, m, -m, -m);
}

int StyledLabel::heightForWidth(int width) const {
  if (!spacesLines()) return QLabel::heightForWidth(width);
  // Only the width of this rectangle is used, so its height of 0 does no harm.
  const QRect inner = textRect(QRect(0, 0, width, 0));
  QTextDocument doc;
  layOut(doc, text(), font(), style_, alignment(), inner.width());
  // Three lines of 20 with a margin() of 4 and no contents margins give 60 + 8 = 68.
  return int(std::ceil(doc.size().height())) + contentsMargins().top() + contentsMargins().bottom() + 2 * margin();
}

QSize StyledLabel::sizeHint() const {
  // Keeps QLabel's width but measures the height anew, as QLabel counts with the font's own line
  // spacing.
  const QSize hint = QLabel::sizeHint();
  return spacesLines() ? QSize(hint.width(), heightForWidth(hint.width())) : hint;
}

QSize StyledLabel::minimumSizeHint() const {
  const QSize hint = QLabel::minimumSizeHint();
  return spacesLines() ? QSize(hint.width(), heightForWidth(hint.width())) : hint;
}

void StyledLabel::paintEvent(QPaintEvent* event) {
  if (!spacesLines()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  // QLabel::paintEvent() is skipped on this path, so the frame has to be drawn here.
  drawFrame(&p);
  const QRect inner = textRect(rect());
  QTextDocument doc;
  layOut(doc, text(), font(), style_, alignment(), inner.width());
  const qreal h = doc.size().height();
  qreal y = inner.y();
  // QRect::bottom() is the last row inside, hence the + 1. With y 0, height 50 and text 40 high,
  // the text starts at 10 for bottom and at 5 for centre.
  if (alignment() & Qt::AlignBottom)
    y = inner.bottom() + 1 - h;
  else if (alignment() & Qt::AlignVCenter)
    y = inner.y() + (inner.height() - h) / 2;
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  // The document draws with the Text role while a label's colour sits in its foreground role, so
  // it is copied across.
  context.palette.setColor(QPalette::Text, palette().color(group, foregroundRole()));
  p.translate(inner.x(), y);
  doc.documentLayout()->draw(&p, context);
}
