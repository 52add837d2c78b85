/*
 * Shows a text cut to a number of lines, with a link that expands and collapses it. layoutFor()
 * picks body and link for a width, buildDocument() turns them into a document, and rebuild()
 * stores both in current_ and doc_, which painting and hit testing read. A click on the link only
 * changes the controller's flag, whose listener rebuilds. Resizing and theme changes rebuild too,
 * because the cut depends on the width and the colours are written into the document.
 */
#include "app/ui/components/common_see_more_text.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>

#include "app/data/config/theme_service.h"
#include "app/ui/components/styled_label.h"
#include "app/ui/components/theme_follow.h"
#include "platform/reactive/deps.h"

namespace {
// The leading space belongs to the link, so it separates it from the body and is part of the
// clickable area.
const QString kSeeMore = QStringLiteral(" See more");
const QString kSeeLess = QStringLiteral(" See less");
const QString kEllipsis = QStringLiteral("...");

QString trimTrailing(QString s) {
  int n = int(s.size());
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  s.truncate(n);
  return s;
}

// The positions between user-perceived characters, 0 and the length included.
QList<int> graphemeBoundaries(const QString& text) {
  QList<int> out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  out << 0;
  while (finder.toNextBoundary() > 0) out << int(finder.position());
  if (out.last() != text.size()) out << int(text.size());
  return out;
}
}  // namespace

int SeeMoreText::lineCount(const QString& text, const QFont& font, int width) {
  QTextDocument doc;
  doc.setDocumentMargin(0);
  doc.setDefaultFont(font);
  doc.setPlainText(text);
  doc.setTextWidth(qMax(1, width));
  doc.documentLayout();  // lays the text out
  int lines = 0;
  // Each line break starts a new block, and an empty block still counts as one line, so "a", an
  // empty line and "b" give 3.
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) lines += qMax(1, b.layout()->lineCount());
  return lines;
}

QString SeeMoreText::truncateText(const QString& text, const QFont& font, int width, int maxLines) {
  // A binary search over how much of the text is kept; it only ever stops between user-perceived
  // characters, so a surrogate pair or a character with its combining marks is never split.
  const QList<int> cuts = graphemeBoundaries(text);
  // The cut at high is never tried, so the whole text is no candidate; layoutFor() calls this only
  // when it does not fit. With six characters of which four fit: middle 3 fits, 5 does not, 4
  // fits, and the result is the first four plus the dots. When no cut fits, or the text is empty,
  // only the dots remain.
  int low = 0, high = int(cuts.size()) - 1;
  std::optional<QString> best;
  while (low < high) {
    const int middle = (low + high) / 2;
    const QString kept = text.left(cuts[middle]);
    const QString probe = trimTrailing(kept) + kEllipsis + kSeeMore;
    if (lineCount(probe, font, width) > maxLines) {
      high = middle;
    } else {
      best = kept;
      low = middle + 1;
    }
  }
  return trimTrailing(best.value_or(QString())) + kEllipsis;
}

SeeMoreText::SeeMoreText(const QString& text, int maxLines, std::optional<TextStyle> textStyle,
                         std::optional<TextStyle> linkStyle, QWidget* parent)
    : QWidget(parent),
      text_(text),
      maxLines_(qMax(1, maxLines)),
      textStyle_(textStyle ? *textStyle : AppTextStyles::style14400Sans()),
      linkStyle_(linkStyle ? *linkStyle : AppTextStyles::style14600Sans()) {
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAttribute(Qt::WA_TranslucentBackground);
  // One controller registered by its type while the view lives; a second view on screen at the
  // same time keeps a controller of its own rather than share (and outlive) the first one's.
  if (!reactive::Deps::isRegistered<SeeMoreController>()) {
    controller_ = reactive::Deps::put(new SeeMoreController);
    registered_ = true;
  } else {
    controller_ = new SeeMoreController(this);
  }
  // Toggling changes the height as well as the text, so the parent layout has to ask for the size
  // again.
  controller_->expanded.listen(this, [this](const bool&) {
    rebuild();
    updateGeometry();
  });
  followTheme(this, [this] { rebuild(); });
  rebuild();
}

SeeMoreText::~SeeMoreText() {
  // Another controller may hold the registered place by now, so it is removed only while it is
  // still this view's own.
  if (registered_ && controller_ && reactive::Deps::tryFind<SeeMoreController>() == controller_)
    reactive::Deps::remove<SeeMoreController>({}, true);
}

QColor SeeMoreText::textColor() const { return appTheme().textColor; }

SeeMoreText::Layout SeeMoreText::layoutFor(int width) const {
  const QFont font = textStyle_.font();
  // Fitting wins over the flag: an expanded text that fits after widening loses its link, and gets
  // " See less" back when narrowed again.
  const bool fits = lineCount(text_, font, width) <= maxLines_;
  const bool expanded = controller_ && controller_->expanded.value();
  if (fits) return {text_, QString()};
  if (expanded) return {text_, kSeeLess};
  return {truncateText(text_, font, width, maxLines_), kSeeMore};
}

void SeeMoreText::buildDocument(QTextDocument& doc, const Layout& l, int width) const {
  doc.clear();
  doc.setDocumentMargin(0);
  doc.setDefaultFont(textStyle_.font());
  doc.setTextWidth(qMax(1, width));
  QTextCursor c(&doc);
  c.setBlockFormat(StyledLabel::blockFormat(textStyle_));
  QTextCharFormat body;
  body.setFont(textStyle_.font());
  body.setForeground(textStyle_.color ? *textStyle_.color : textColor());
  c.insertText(l.body, body);
  if (!l.link.isEmpty()) {
    QTextCharFormat link;
    link.setFont(linkStyle_.font());
    link.setForeground(linkStyle_.color ? *linkStyle_.color : textColor());
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("toggle"));
    c.insertText(l.link, link);
  }
}

void SeeMoreText::rebuild() {
  const int w = width() > 0 ? width() : sizeHint().width();
  current_ = layoutFor(w);
  buildDocument(doc_, current_, w);
  update();
}

QString SeeMoreText::shownText() const { return current_.body + current_.link; }
QString SeeMoreText::linkText() const { return current_.link.trimmed(); }

QRect SeeMoreText::linkRect() const {
  if (current_.link.isEmpty()) return {};
  QTextCursor c(const_cast<QTextDocument*>(&doc_));
  // The body is inserted first, at position 0, so its length is taken as the link's first
  // position: after a 40-character body " See more" covers 40 to 48.
  const int start = int(current_.body.size());
  QRect out;
  // Measured character by character because the link may wrap onto another line; the result is the
  // box around all its pieces.
  for (int pos = start; pos < start + current_.link.size(); ++pos) {
    c.setPosition(pos);
    const QTextBlock block = c.block();
    const QTextLayout* layout = block.layout();
    const int rel = pos - block.position();
    const QTextLine line = layout->lineForTextPosition(rel);
    if (!line.isValid()) continue;
    // In right-to-left text x2 lies left of x, hence the minimum and the absolute width below.
    const qreal x = line.cursorToX(rel);
    const qreal x2 = line.cursorToX(rel + 1);
    const QPointF origin = layout->position();
    out |= QRectF(origin.x() + qMin(x, x2), origin.y() + line.y(), qAbs(x2 - x), line.height()).toAlignedRect();
  }
  return out;
}

int SeeMoreText::heightForWidth(int width) const {
  // A document of its own, so that asking about another width leaves the shown one untouched.
  QTextDocument doc;
  buildDocument(doc, layoutFor(width), width);
  return int(std::ceil(doc.size().height()));
}

QSize SeeMoreText::sizeHint() const {
  const int w = 300;
  return {w, heightForWidth(w)};
}

void SeeMoreText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

void SeeMoreText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  doc_.drawContents(&p, QRectF(rect()));
}

void SeeMoreText::mouseMoveEvent(QMouseEvent* event) {
  const bool overLink = linkRect().contains(event->position().toPoint());
  setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SeeMoreText::mouseReleaseEvent(QMouseEvent* event) {
  if (!controller_ || !linkRect().contains(event->position().toPoint())) return;
  // The link on screen decides the direction; both calls only set the flag, and the listener from
  // the constructor redraws.
  if (current_.link == kSeeMore)
    controller_->expand();
  else if (current_.link == kSeeLess)
    controller_->collapse();
}
