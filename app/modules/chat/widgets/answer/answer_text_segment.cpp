#include "app/modules/chat/widgets/answer/answer_text_segment.h"

#include "app/modules/chat/widgets/answer/custom_scrollable_table_extension.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {
// The run where the current selection started; only its answer holds a selection.
QPointer<AnswerTextSegment>& selectionOwner() {
  static QPointer<AnswerTextSegment> owner;
  return owner;
}

// The runs of the answer `segment` belongs to, top to bottom.
QList<AnswerTextSegment*> runsOf(const AnswerTextSegment* segment) {
  QWidget* parent = segment->parentWidget();
  if (!parent) return {const_cast<AnswerTextSegment*>(segment)};
  QList<AnswerTextSegment*> runs = parent->findChildren<AnswerTextSegment*>(Qt::FindDirectChildrenOnly);
  std::stable_sort(runs.begin(), runs.end(),
                   [](const AnswerTextSegment* a, const AnswerTextSegment* b) { return a->y() < b->y(); });
  return runs;
}

// The text engine sizes a heading as a step above the document's default size and lets that step
// win over the size its style gives it. The answer styles give h1 to h3 their sizes: the step goes
// where a size is given.
void useStyledHeadingSizes(QTextDocument* doc) {
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level < 1 || level > 3) continue;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      QTextCharFormat format = f.charFormat();
      if (!format.hasProperty(QTextFormat::FontSizeAdjustment) || !format.hasProperty(QTextFormat::FontPixelSize))
        continue;
      format.clearProperty(QTextFormat::FontSizeAdjustment);
      QTextCursor c(doc);
      c.setPosition(f.position());
      c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
      c.setCharFormat(format);
    }
  }
}

// The text engine marks where a frame (a code block) begins and ends with two private-use
// characters: they stand at a line's edge and go, or stand for a line break between two lines.
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

QString cleanSelectedText(QString text) {
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  text.replace(QChar::Nbsp, u' ');
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QChar(kFrameStart) && c != QChar(kFrameEnd)) {
      out += c;
      continue;
    }
    const bool lineBefore = out.isEmpty() || out.back() == u'\n';
    const bool lineAfter = i + 1 >= text.size() || text.at(i + 1) == u'\n' || text.at(i + 1) == QChar(kFrameStart) ||
                           text.at(i + 1) == QChar(kFrameEnd);
    if (!lineBefore && !lineAfter) out += u'\n';
  }
  return out;
}

// The whole answer of the selection holder was selected at once (Select All): its tables are
// part of the selection, wherever they stand.
bool& wholeAnswerSelected() {
  static bool whole = false;
  return whole;
}

// One piece of an answer's selection, in reading order: a run's selected text or a whole table.
struct SelectedPiece {
  const AnswerTextSegment* run = nullptr;
  const DelayedTableRenderer* table = nullptr;
};
}  // namespace

AnswerTextSegment* AnswerTextSegment::selectionHolder() { return selectionOwner(); }

QVariant AnswerTextDocument::loadResource(int, const QUrl&) { return {}; }

AnswerTextSegment::AnswerTextSegment(QWidget* parent) : QWidget(parent), doc_(new AnswerTextDocument(this)) {
  // Drawn from the top: growing, it paints the strip it adds (setContent paints what changed).
  setAttribute(Qt::WA_StaticContents);
  doc_->setUndoRedoEnabled(false);
  doc_->setDocumentMargin(0);
  cursor_ = QTextCursor(doc_);
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setCursor(Qt::IBeamCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  autoScrollTimer_.setInterval(30);
  connect(&autoScrollTimer_, &QTimer::timeout, this, &AnswerTextSegment::autoScroll);
}

namespace {
// A code block (pre) comes in as one block per line, each with its own background and no
// padding: drawn so, it is a grey bar per line with gaps, and a last empty bar for the closing
// line end. Its lines go into one frame that carries the background, with the block's padding
// (15 left, 8 top, 5 right, 8 bottom) as the lines' margins inside it.
void joinCodeBlocks(QTextDocument* doc) {
  auto isCode = [](const QTextBlock& b) { return b.blockFormat().nonBreakableLines() && !b.textList(); };
  auto frameOf = [](const QTextBlock& b) { return QTextCursor(b).currentFrame(); };
  QList<QPair<int, int>> runs;  // first and last block number of each run of code lines
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (!isCode(b)) continue;
    QTextBlock last = b;
    while (last.next().isValid() && isCode(last.next()) && frameOf(last.next()) == frameOf(b)) last = last.next();
    runs.append({b.blockNumber(), last.blockNumber()});
    b = last;
  }
  // From the end, so that the numbers of the runs before stay right.
  for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
    const int first = it->first;
    int last = it->second;
    const QBrush background = doc->findBlockByNumber(first).blockFormat().background();
    if (last > first && doc->findBlockByNumber(last).text().isEmpty()) {
      QTextCursor(doc->findBlockByNumber(last)).deletePreviousChar();
      --last;
    }
    QTextBlockFormat firstFormat;
    for (int n = first; n <= last; ++n) {
      const QTextBlock block = doc->findBlockByNumber(n);
      QTextBlockFormat f = block.blockFormat();
      f.clearBackground();
      f.setLeftMargin(15);
      f.setRightMargin(5);
      f.setTopMargin(n == first ? 8 : 0);
      f.setBottomMargin(n == last ? 8 : 0);
      QTextCursor(block).setBlockFormat(f);
      if (n == first) firstFormat = f;
    }
    QTextFrameFormat frameFormat;
    frameFormat.setBackground(background);
    frameFormat.setBorder(0);
    frameFormat.setPadding(0);
    frameFormat.setMargin(0);
    frameFormat.setLeftMargin(4);
    frameFormat.setBottomMargin(4);
    const QTextBlock end = doc->findBlockByNumber(last);
    QTextCursor c(doc);
    c.setPosition(doc->findBlockByNumber(first).position());
    c.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
    QTextFrame* frame = c.insertFrame(frameFormat);
    // The frame splits the first line's block: its text goes into the frame without the line's
    // format, and an empty block stays before the frame.
    const QTextBlock inner = doc->findBlock(frame->firstPosition());
    QTextCursor(inner).setBlockFormat(firstFormat);
    const QTextBlock before = inner.previous();
    if (!before.isValid() || !before.text().isEmpty()) continue;
    const QTextBlock earlier = before.previous();
    if (earlier.isValid() && QTextCursor(earlier).currentFrame() == QTextCursor(before).currentFrame()) {
      QTextCursor(before).deletePreviousChar();  // the block before the code takes its place
    } else {
      // Nothing before it to merge with: a line of no height.
      QTextCursor e(before);
      e.setBlockFormat(QTextBlockFormat());
      QTextCharFormat tiny;
      tiny.setProperty(QTextFormat::FontPixelSize, 1);
      e.setBlockCharFormat(tiny);
    }
  }
}
}  // namespace

namespace {
// How one block of a run is drawn: its text, formats, the frame it is in, its place and its
// lines. Two blocks that look the same are drawn the same.
struct LineLook {
  int start;
  int length;
  qreal y;
  bool operator==(const LineLook&) const = default;
};
struct BlockLook {
  QString text;
  QTextBlockFormat format;
  QList<QPair<int, QTextCharFormat>> runs;  // length and format of each fragment
  QTextFrameFormat frame;
  QRectF rect;
  QList<LineLook> lines;
  bool operator==(const BlockLook&) const = default;
};

QList<BlockLook> looksOf(QTextDocument* doc) {
  QList<BlockLook> out;
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    BlockLook look{
        b.text(), b.blockFormat(), {}, QTextCursor(b).currentFrame()->frameFormat(), layout->blockBoundingRect(b), {}};
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (const QTextFragment f = it.fragment(); f.isValid()) look.runs.append({f.length(), f.charFormat()});
    if (const QTextLayout* lines = b.layout())
      for (int l = 0; l < lines->lineCount(); ++l) {
        const QTextLine line = lines->lineAt(l);
        look.lines.append({line.textStart(), line.textLength(), line.y()});
      }
    out.append(std::move(look));
  }
  return out;
}

// From where on a block that changed looks different: from the top of its first line that holds
// other text or formats, or that stands elsewhere (a paragraph that grows at its end is drawn
// again from its last line before down).
qreal firstChangedLine(const BlockLook& a, const BlockLook& b) {
  const qreal top = std::min(a.rect.top(), b.rect.top());
  if (a.format != b.format || a.frame != b.frame || a.rect.top() != b.rect.top() || a.rect.left() != b.rect.left() ||
      a.rect.width() != b.rect.width())
    return top;
  // The first character drawn otherwise.
  qsizetype first = 0;
  const qsizetype common = std::min(a.text.size(), b.text.size());
  while (first < common && a.text[first] == b.text[first]) ++first;
  qsizetype at = 0;
  for (qsizetype r = 0; r < std::min(a.runs.size(), b.runs.size()) && at < first; ++r) {
    if (a.runs[r] != b.runs[r]) {
      first = at;
      break;
    }
    at += a.runs[r].first;
  }
  const qsizetype n = std::min(a.lines.size(), b.lines.size());
  for (qsizetype l = 0; l < n; ++l) {
    const LineLook& la = a.lines[l];
    if (!(la == b.lines[l]) || la.start + la.length >= first) return top + la.y;
  }
  if (a.lines.size() != b.lines.size()) return top + (a.lines.size() > n ? a.lines[n].y : b.lines[n].y);
  return top + (n > 0 ? a.lines[n - 1].y : 0);
}

// From where on the run looks different (its height when nothing does).
int firstChange(const QList<BlockLook>& before, const QList<BlockLook>& after, int height) {
  const qsizetype n = std::min(before.size(), after.size());
  for (qsizetype i = 0; i < n; ++i)
    if (!(before[i] == after[i])) return int(std::floor(firstChangedLine(before[i], after[i])));
  if (before.size() > n) return int(std::floor(before[n].rect.top()));
  if (after.size() > n) return int(std::floor(after[n].rect.top()));
  return height;
}
}  // namespace

AnswerTextDocument* AnswerTextSegment::buildDocument(const QString& html, const QString& styleSheet,
                                                     const QFont& font) {
  auto* doc = new AnswerTextDocument;
  doc->setUndoRedoEnabled(false);
  doc->setDocumentMargin(0);
  // No page while the text is built: the document is laid out once, when it gets its width.
  doc->setPageSize(QSizeF(0, 0));
  doc->setDefaultFont(font);
  doc->setDefaultStyleSheet(styleSheet);
  doc->setHtml(html);
  if (!styleSheet.isEmpty()) {
    useStyledHeadingSizes(doc);
    joinCodeBlocks(doc);
  }
  return doc;
}

void AnswerTextSegment::setContent(const QString& html, const QString& styleSheet, const QFont& font,
                                   const QColor& textColor, int width, const AnswerTextSegment* above) {
  setDocument(buildDocument(html, styleSheet, font), textColor, width, above);
}

namespace {
void setFirstLineIndent(QTextDocument* doc, qreal indent) {
  const QTextBlock first = doc->firstBlock();
  QTextBlockFormat format = first.blockFormat();
  if (format.textIndent() == indent) return;
  format.setTextIndent(indent);
  QTextCursor(first).setBlockFormat(format);
}
}  // namespace

void AnswerTextSegment::setDocument(AnswerTextDocument* doc, const QColor& textColor, int width,
                                    const AnswerTextSegment* above) {
  if (selectionOwner() == this) selectionOwner() = nullptr;
  // The indent the first line will have under `above`, given while the document is not laid out
  // yet (at no cost): placeUnder finds it right.
  indent_ = indentUnder(above, std::max(1, width), doc);
  if (indent_ > 0) setFirstLineIndent(doc, indent_);
  // A run shown with the same look but more text (the end of a streamed answer) is drawn again
  // from its first changed block down: the part above stays as it is on screen.
  const bool sameLook = isVisible() && !cursor_.hasSelection() && textColor == textColor_ &&
                        doc->defaultFont() == doc_->defaultFont() &&
                        qFuzzyCompare(doc_->textWidth(), qreal(std::max(1, width)));
  const QList<BlockLook> before = sameLook ? looksOf(doc_) : QList<BlockLook>();
  textColor_ = textColor;
  doc->setParent(this);
  cursor_ = QTextCursor(doc);
  delete std::exchange(doc_, doc);
  // A run on screen that grows is drawn right after: it keeps the glyphs its layout shapes, so
  // that drawing does not shape them again.
  glyphsKept_ = sameLook && glyphsKept_;
  if (glyphsKept_)
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
      if (QTextLayout* layout = b.layout()) layout->setCacheEnabled(true);
  doc_->setTextWidth(std::max(1, width));
  if (!sameLook) {
    update();
    return;
  }
  const int from = firstChange(before, looksOf(doc_), height());
  if (from < height()) update(QRect(0, from, this->width(), height() - from));
}

void AnswerTextSegment::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

int AnswerTextSegment::heightForWidth(int width) const {
  if (!qFuzzyCompare(doc_->textWidth(), qreal(std::max(1, width)))) doc_->setTextWidth(std::max(1, width));
  return int(std::ceil(doc_->size().height()));
}

QString AnswerTextSegment::plainText() const { return cleanSelectedText(doc_->toPlainText()); }

QString AnswerTextSegment::selectedText() const { return cleanSelectedText(cursor_.selectedText()); }

int AnswerTextSegment::spacingBetween(const AnswerTextSegment& above, const AnswerTextSegment& below) {
  // A document's first and last blocks stand in its root frame (a frame is always between two
  // blocks), so their margins are the ones the text engine would collapse between the two runs.
  const QTextBlock first = below.doc_->firstBlock();
  // But a run that opens with a code block opens with the line of no height before its box
  // (joinCodeBlocks): in one document the box stands right under the block above, with no margin.
  const QTextBlock next = first.next();
  if (first.length() <= 1 && next.isValid() && QTextCursor(next).currentFrame() != below.doc_->rootFrame()) return 0;
  const qreal margin = std::max(above.doc_->lastBlock().blockFormat().bottomMargin(), first.blockFormat().topMargin());
  return std::max(0, int(std::lround(margin)));
}

qreal AnswerTextSegment::indentUnder(const AnswerTextSegment* above, int width, const QTextDocument* doc) const {
  if (!above || !continued_) return 0;
  // Where the last line of the paragraph above ends, after the space it was cut at.
  const QTextBlock last = above->doc_->lastBlock();
  const QTextLayout* layout = last.layout();
  if (!qFuzzyCompare(above->doc_->textWidth(), qreal(width)) || !layout || layout->lineCount() == 0) return 0;
  // Only lines that start at the left edge go on so (not right to left, centred or to the right).
  const Qt::Alignment align = last.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
  if (last.textDirection() == Qt::RightToLeft || (align & (Qt::AlignRight | Qt::AlignHCenter))) return 0;
  // (The line's width, not the place of its last character: that would shape the line's text
  // again and keep the glyphs of a run that may never be drawn.)
  const QTextLine line = layout->lineAt(layout->lineCount() - 1);
  const qreal end = layout->position().x() + line.x() + line.naturalTextWidth();
  if (end <= 0 || end >= width) return 0;
  // Where that did not leave room for the first word, it does not now.
  if (noRoom_ == NoRoom{end, width, doc->firstBlock().text().left(64)}) return 0;
  return end;
}

void AnswerTextSegment::applyIndent(qreal indent) {
  indent_ = indent;
  setFirstLineIndent(doc_, indent);
}

bool AnswerTextSegment::firstLineFits() const {
  const QTextBlock first = doc_->firstBlock();
  const QTextLayout* layout = first.layout();
  if (!layout || layout->lineCount() == 0) return true;
  const QTextLine line = layout->lineAt(0);
  const QString text = first.text();
  const qsizetype end = line.textStart() + line.textLength();
  // Broken where no line may break (inside a word that did not fit whole).
  if (layout->lineCount() > 1) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.left(end + 32));
    breaks.setPosition(int(end));
    if (!breaks.isAtBoundary()) return false;
  }
  // Or one word too wide for what is left of it, and nowhere to break it (the line then takes
  // the word's width; the width of a line broken at a space leaves the space out).
  const qreal right = doc_->textWidth() - layout->position().x() - first.blockFormat().rightMargin();
  return line.x() + line.naturalTextWidth() <= right + 0.01;
}

int AnswerTextSegment::placeUnder(const AnswerTextSegment* above, AnswerTextSegment& below, int width) {
  width = std::max(1, width);
  qreal indent = below.indentUnder(above, width, below.doc_);
  if (indent != below.indent_) below.applyIndent(indent);
  below.heightForWidth(width);
  if (indent > 0 && !below.firstLineFits()) {
    // Not once the run has more than one line: its first line then stays what it is.
    const QTextLayout* own = below.doc_->firstBlock().layout();
    if (own && own->lineCount() > 1) below.noRoom_ = {indent, width, below.doc_->firstBlock().text().left(64)};
    indent = 0;
    below.applyIndent(0);
    below.heightForWidth(width);
  }
  QRect notch;
  int offset = above ? spacingBetween(*above, below) : 0;
  if (indent > 0) {
    // The first line stands on the last line of the run above.
    const QTextBlock last = above->doc_->lastBlock();
    const QTextLayout* layout = last.layout();
    const qreal top =
        above->doc_->documentLayout()->blockBoundingRect(last).top() + layout->lineAt(layout->lineCount() - 1).y();
    offset = int(std::lround(top)) - above->height();
    const QTextLayout* own = below.doc_->firstBlock().layout();
    notch = QRect(0, 0, int(std::ceil(indent)), int(std::ceil(own->lineAt(0).height())));
  }
  if (notch != below.notch_) {
    below.notch_ = notch;
    // Whatever its height, the run takes the pointer everywhere but there.
    if (notch.isEmpty())
      below.clearMask();
    else
      below.setMask(QRegion(0, 0, 1 << 20, 1 << 20) - QRegion(notch));
  }
  return offset;
}

bool AnswerTextSegment::covers(const QPoint& pos) const { return rect().contains(pos) && !notch_.contains(pos); }

void AnswerTextSegment::appendRunText(QString& text, const QString& part, bool continued) {
  if (text.isEmpty()) {
    text = part;
  } else if (continued) {
    // The pieces were cut at a space, which the text engine drops at either end of a piece.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) --end;
    text.truncate(end);
    qsizetype start = 0;
    while (start < part.size() && part[start].isSpace()) ++start;
    text += u' ';
    text += QStringView(part).mid(start);
  } else {
    text += u'\n' + part;
  }
}

namespace {
// What the selection of the answer `segment` belongs to holds: the selected runs, and the tables
// it spans (those between two selected runs, or all of them after Select All).
QList<SelectedPiece> selectedPieces(const AnswerTextSegment* segment) {
  QWidget* parent = segment->parentWidget();
  if (!parent) return segment->hasSelection() ? QList<SelectedPiece>{{segment, nullptr}} : QList<SelectedPiece>{};
  QList<QWidget*> pieces;
  for (QObject* o : parent->children())
    if (qobject_cast<AnswerTextSegment*>(o) || qobject_cast<DelayedTableRenderer*>(o))
      pieces << static_cast<QWidget*>(o);
  std::stable_sort(pieces.begin(), pieces.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < pieces.size(); ++i)
    if (auto* run = qobject_cast<AnswerTextSegment*>(pieces[i]); run && run->hasSelection()) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return {};
  const AnswerTextSegment* holder = AnswerTextSegment::selectionHolder();
  const bool whole = wholeAnswerSelected() && holder && holder->parentWidget() == parent;
  QList<SelectedPiece> out;
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (auto* run = qobject_cast<AnswerTextSegment*>(pieces[i])) {
      if (run->hasSelection()) out.append({run, nullptr});
    } else if (whole || (i > first && i < last)) {
      out.append({nullptr, static_cast<DelayedTableRenderer*>(pieces[i])});
    }
  }
  return out;
}

// The tables of the answer `segment` belongs to show whether the selection takes them in.
void markSelectedTables(const AnswerTextSegment* segment) {
  QWidget* parent = segment ? segment->parentWidget() : nullptr;
  if (!parent) return;
  QSet<const DelayedTableRenderer*> taken;
  for (const SelectedPiece& piece : selectedPieces(segment))
    if (piece.table) taken.insert(piece.table);
  for (DelayedTableRenderer* table : parent->findChildren<DelayedTableRenderer*>(Qt::FindDirectChildrenOnly))
    table->setSelected(taken.contains(table));
}
}  // namespace

QString AnswerTextSegment::answerSelectedText() const {
  QString text;
  bool any = false;
  for (const SelectedPiece& piece : selectedPieces(this)) {
    if (piece.table) {
      const QString cells = piece.table->plainText();
      if (cells.isEmpty()) continue;
      appendRunText(text, cells, false);
    } else {
      appendRunText(text, piece.run->selectedText(), any && piece.run->continued());
    }
    any = true;
  }
  return text;
}

void AnswerTextSegment::selectAll() {
  takeSelection();
  for (AnswerTextSegment* run : runsOf(this)) run->setSelection(0, run->endPosition());
  wholeAnswerSelected() = true;
  markSelectedTables(this);
}

void AnswerTextSegment::setSelection(int anchor, int position) {
  const int end = endPosition();
  cursor_.setPosition(std::clamp(anchor, 0, end));
  cursor_.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
  update();
}

int AnswerTextSegment::endPosition() const { return std::max(0, doc_->characterCount() - 1); }

void AnswerTextSegment::clearSelection() {
  if (!cursor_.hasSelection()) return;
  cursor_.clearSelection();
  update();
}

void AnswerTextSegment::copy() const {
  QTextDocument joined;
  QTextCursor out(&joined);
  bool any = false;
  for (const SelectedPiece& piece : selectedPieces(this)) {
    if (piece.table) {
      const QList<QStringList>& rows = piece.table->rows();
      qsizetype columns = 0;
      for (const QStringList& r : rows) columns = std::max(columns, r.size());
      if (rows.isEmpty() || columns == 0) continue;
      if (any) out.insertBlock();
      QTextTable* table = out.insertTable(int(rows.size()), int(columns));
      for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) table->cellAt(r, c).firstCursorPosition().insertText(rows[r][c]);
      out.movePosition(QTextCursor::End);
      any = true;
      continue;
    }
    const AnswerTextSegment* run = piece.run;
    if (any && !run->continued()) out.insertBlock();
    if (any && run->continued()) out.insertText(QStringLiteral(" "));
    out.insertFragment(QTextDocumentFragment(run->cursor_));
    any = true;
  }
  if (!any) return;
  auto* mime = new QMimeData;
  mime->setText(answerSelectedText());
  mime->setHtml(joined.toHtml());
  QApplication::clipboard()->setMimeData(mime);
}

QString AnswerTextSegment::anchorAt(const QPoint& pos) const { return doc_->documentLayout()->anchorAt(pos); }

QPoint AnswerTextSegment::pointOfPosition(int position) const {
  const QTextBlock block = doc_->findBlock(position);
  if (!block.isValid() || !block.layout()) return {};
  const QTextLayout* layout = block.layout();
  const int inBlock = position - block.position();
  const QTextLine line = layout->lineForTextPosition(inBlock);
  if (!line.isValid()) return {};
  const QPointF origin = layout->position();
  const qreal x = line.cursorToX(inBlock);
  return QPointF(origin.x() + x + 1, origin.y() + line.y() + line.height() / 2).toPoint();
}

int AnswerTextSegment::hitTest(const QPoint& pos) const { return doc_->documentLayout()->hitTest(pos, Qt::FuzzyHit); }

void AnswerTextSegment::takeSelection() {
  wholeAnswerSelected() = false;
  QPointer<AnswerTextSegment>& owner = selectionOwner();
  if (owner && owner != this) {
    for (AnswerTextSegment* run : runsOf(owner))
      if (run != this) run->clearSelection();
    markSelectedTables(owner);
  }
  owner = this;
}

void AnswerTextSegment::extendSelectionTo(const QPoint& globalPos) {
  const QList<AnswerTextSegment*> runs = runsOf(this);
  // The run under the pointer, else the nearest one above or below it.
  AnswerTextSegment* target = this;
  if (runs.size() > 1 && parentWidget()) {
    const int y = parentWidget()->mapFromGlobal(globalPos).y();
    int best = INT_MAX;
    for (AnswerTextSegment* run : runs) {
      const int top = run->y(), bottom = run->y() + run->height();
      const int distance = y < top ? top - y : (y >= bottom ? y - bottom + 1 : 0);
      // Where two runs share a line, the one whose part of it the pointer is on.
      if (distance < best || (distance == 0 && run->covers(run->mapFromGlobal(globalPos)))) {
        best = distance;
        target = run;
      }
    }
  }
  const QPoint local = target->mapFromGlobal(globalPos);
  int hit;
  if (target == this || (local.y() >= 0 && local.y() < target->height()))
    hit = target->hitTest(local);
  else
    hit = local.y() < 0 ? 0 : target->endPosition();
  if (hit < 0) return;
  const int from = int(runs.indexOf(this)), to = int(runs.indexOf(target));
  takeSelection();
  for (int k = 0; k < runs.size(); ++k) {
    AnswerTextSegment* run = runs[k];
    if (k == from) {
      const int position = to == from ? hit : (to > from ? endPosition() : 0);
      cursor_.setPosition(position, QTextCursor::KeepAnchor);
      update();
    } else if (k == to) {
      run->setSelection(to > from ? 0 : run->endPosition(), hit);
    } else if ((k > from && k < to) || (k < from && k > to)) {
      run->setSelection(0, run->endPosition());
    } else {
      run->clearSelection();
    }
  }
  if (cursor_.hasSelection() || from != to) dragged_ = true;
  markSelectedTables(this);
}

void AnswerTextSegment::paintEvent(QPaintEvent* event) {
  // The text engine lets go of a line's shaped glyphs after drawing it, so every paint (each frame
  // of a growing answer or of a scroll) shaped the text on screen again. The runs that are drawn
  // keep them; they go with the text when it is set again.
  if (!glyphsKept_) {
    glyphsKept_ = true;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
      if (QTextLayout* layout = b.layout()) layout->setCacheEnabled(true);
  }
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette = palette();
  ctx.palette.setColor(QPalette::Text, textColor_);
  ctx.clip = event->rect();
  ctx.cursorPosition = -1;
  if (cursor_.hasSelection()) {
    QAbstractTextDocumentLayout::Selection sel;
    sel.cursor = cursor_;
    sel.format.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
    sel.format.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
    ctx.selections << sel;
  }
  painter.setClipRect(event->rect());
  doc_->documentLayout()->draw(&painter, ctx);
}

void AnswerTextSegment::resizeEvent(QResizeEvent* event) {
  heightForWidth(width());
  // Taller or shorter, the text stays where it is (static contents); at another width it wraps anew.
  if (event->oldSize().width() != width()) update();
}

void AnswerTextSegment::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  pressedAnchor_ = anchorAt(pos);
  const int hit = hitTest(pos);
  if (event->modifiers() & Qt::ShiftModifier) {
    if (hit >= 0) cursor_.setPosition(hit, QTextCursor::KeepAnchor);
  } else {
    // A plain press starts afresh: whatever was selected, here or in other runs, goes.
    if (QPointer<AnswerTextSegment>& owner = selectionOwner(); owner)
      for (AnswerTextSegment* run : runsOf(owner)) run->clearSelection();
    if (hit >= 0) cursor_.setPosition(hit);
  }
  selecting_ = true;
  dragged_ = false;
  takeSelection();
  markSelectedTables(this);
  update();
  event->accept();
}

void AnswerTextSegment::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (!selecting_) {
    setCursor(anchorAt(pos).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    return;
  }
  dragGlobalPos_ = event->globalPosition().toPoint();
  extendSelectionTo(dragGlobalPos_);
  autoScroll();
  event->accept();
}

void AnswerTextSegment::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const bool wasSelecting = selecting_;
  selecting_ = false;
  autoScrollTimer_.stop();
  if (wasSelecting && !dragged_ && !pressedAnchor_.isEmpty() && anchorAt(event->position().toPoint()) == pressedAnchor_)
    emit linkActivated(QUrl(pressedAnchor_));
  pressedAnchor_.clear();
  event->accept();
}

void AnswerTextSegment::autoScroll() {
  QScrollArea* area = nullptr;
  for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
  if (!selecting_ || !area || !(QApplication::mouseButtons() & Qt::LeftButton)) {
    autoScrollTimer_.stop();
    return;
  }
  const QRect view(area->viewport()->mapToGlobal(QPoint()), area->viewport()->size());
  const int y = dragGlobalPos_.y();
  const int beyond = y < view.top() ? y - view.top() : (y > view.bottom() ? y - view.bottom() : 0);
  if (beyond == 0) {
    autoScrollTimer_.stop();
    return;
  }
  // Faster the further the pointer is past the edge.
  QScrollBar* bar = area->verticalScrollBar();
  const int before = bar->value();
  bar->setValue(before + std::clamp(beyond, -60, 60));
  if (bar->value() != before) extendSelectionTo(dragGlobalPos_);
  if (!autoScrollTimer_.isActive()) autoScrollTimer_.start();
}

void AnswerTextSegment::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int hit = hitTest(event->position().toPoint());
  if (hit < 0) return;
  cursor_.setPosition(hit);
  cursor_.select(QTextCursor::WordUnderCursor);
  if (cursor_.hasSelection()) takeSelection();
  selecting_ = false;
  update();
}

void AnswerTextSegment::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    copy();
    event->accept();
  } else if (event == QKeySequence::SelectAll) {
    selectAll();
    event->accept();
  } else {
    QWidget::keyPressEvent(event);
  }
}

void AnswerTextSegment::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copyAction = menu->addAction(tr("Copy"), this, &AnswerTextSegment::copy);
  copyAction->setEnabled(!answerSelectedText().isEmpty());
  menu->addAction(tr("Select All"), this, &AnswerTextSegment::selectAll);
  menu->popup(event->globalPos());
}
