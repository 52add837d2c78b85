/*
 * Builds a rich-text editing widget around a text document owned by a separate controller. A bar
 * button, a shortcut or the style box ends in a change to that document through text cursors, and
 * the bar is then refreshed from the format at the cursor, so the buttons mirror the document and
 * hold no state of their own. HTML goes in and out through the controller, which can cut the
 * engine's page down to the body's content. The controller's document stays in use for the
 * editor's whole life, and its undo history belongs to the document, not to the widget.
 */
#include "platform/widgets/rich_text_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/widgets/painting.h"

namespace widgets {
namespace {

// A document that reaches neither the disk nor the network: pictures written into the HTML as
// data: addresses show, every other address stays empty.
class EditorDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  // An empty result leaves the picture without an image. The base class is deliberately not called
  // as a fallback, since its lookup can read files. What is accepted looks like
  // `data:image/png;base64,AAAA`: the part before the first comma must name base64, and the part
  // after it is decoded and handed to QImage, which detects the image format from the bytes.
  QVariant loadResource(int type, const QUrl& name) override {
    if (type != QTextDocument::ImageResource || name.scheme() != QLatin1String("data")) return {};
    const QString text = name.toString(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0 || !text.left(comma).contains(QLatin1String(";base64"))) return {};
    QImage image;
    if (!image.loadFromData(QByteArray::fromBase64(text.mid(comma + 1).toLatin1()))) return {};
    return image;
  }
};

// Turns the wheel into a sideways scroll: the bar is one line.
class SidewaysScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  // A real sideways movement wins over the vertical one. A common wheel notch reports 120, so the
  // bar moves by 60; setValue keeps the result inside the bar's range.
  void wheelEvent(QWheelEvent* event) override {
    const QPoint d = event->angleDelta();
    const int step = d.x() != 0 ? d.x() : d.y();
    QScrollBar* bar = horizontalScrollBar();
    // With nothing to scroll the event is passed on, so that a scrolling parent can still react to
    // the wheel.
    if (bar->maximum() <= 0) return event->ignore();
    bar->setValue(bar->value() - step / 2);
    event->accept();
  }
};

// Must match the heading entries of the style box: an index there is used directly as the heading
// level, with 0 for a normal paragraph.
constexpr int kHeadingLevels = 3;

}  // namespace

// ---- RichTextEditorController ------------------------------------------------------------------

RichTextEditorController::RichTextEditorController(QObject* parent) : RichTextEditorController(Options{}, parent) {}

// The document is a child of the controller and is deleted with it. Its undo and redo signals are
// passed on as the controller's own, so listeners need not know the document.
RichTextEditorController::RichTextEditorController(Options options, QObject* parent)
    : QObject(parent), options_(options), doc_(new EditorDocument(this)) {
  doc_->setUndoRedoEnabled(true);
  connect(doc_, &QTextDocument::undoAvailable, this, &RichTextEditorController::undoAvailable);
  connect(doc_, &QTextDocument::redoAvailable, this, &RichTextEditorController::redoAvailable);
}

// The empty check comes first because the engine writes a full page even for an empty document, so
// callers could not tell "nothing written" from the markup.
QString RichTextEditorController::html() const {
  if (isEmpty()) return {};
  const QString page = doc_->toHtml();
  if (!options_.processOutputHtml) return page;
  // The engine writes a whole page; what the user wrote is the body's content.
  static const QRegularExpression bodyStart(QStringLiteral("<body[^>]*>"));
  // The pattern allows attributes, as the engine may write a style into the body tag. `<body
  // style="x"><p>Hi</p></body>` gives `<p>Hi</p>`; the head and the body's own attributes are
  // dropped.
  const QRegularExpressionMatch start = bodyStart.match(page);
  const qsizetype end = page.lastIndexOf(QLatin1String("</body>"));
  // If either tag is not found, the whole page is returned rather than a wrong slice; a missing
  // end tag gives -1, which also fails this test.
  if (!start.hasMatch() || end < start.capturedEnd()) return page;
  return page.mid(start.capturedEnd(), end - start.capturedEnd()).trimmed();
}

// Both ways replace the whole content and reset the undo history. As plain text, tags show up
// literally and line breaks start new paragraphs, so processNewLineAsBr has no effect there.
void RichTextEditorController::setHtml(const QString& html) {
  if (!options_.processInputHtml) {
    doc_->setPlainText(html);
    return;
  }
  QString text = html;
  // Each line break is replaced, also those between tags: `a\nb` becomes `a<br>b`, and a break
  // between two paragraphs adds a <br> there too.
  if (options_.processNewLineAsBr) text.replace(u'\n', QLatin1String("<br>"));
  doc_->setHtml(text);
}

// A picture counts as a character, and so does a paragraph break, so two blank paragraphs are not
// empty.
bool RichTextEditorController::isEmpty() const { return doc_->isEmpty(); }

void RichTextEditorController::undo() { doc_->undo(); }
void RichTextEditorController::redo() { doc_->redo(); }
bool RichTextEditorController::canUndo() const { return doc_->isUndoAvailable(); }
bool RichTextEditorController::canRedo() const { return doc_->isRedoAvailable(); }

// ---- RichTextToolButton ------------------------------------------------------------------------

RichTextToolButton::RichTextToolButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  // Reached by Tab but not focused by a click, so pressing a button with the mouse does not take
  // the focus from the text.
  setFocusPolicy(Qt::TabFocus);
  trackKeyboardFocus(this);
  setAttribute(Qt::WA_Hover);
  // Kinds that stand for a state at the cursor are checkable; indent, outdent and clear are plain
  // actions. showCursorState() relies on this split.
  switch (kind) {
    case Kind::bold:
    case Kind::italic:
    case Kind::underline:
    case Kind::strikethrough:
    case Kind::bulletList:
    case Kind::numberedList:
    case Kind::alignLeft:
    case Kind::alignCenter:
    case Kind::alignRight:
    case Kind::alignJustify:
      setCheckable(true);
      break;
    default:
      break;
  }
  // Indexed by the value of Kind, so the order and number of names must follow the enum; a kind
  // added without a name here would read past the end.
  static const char* const names[] = {
      "Bold",          "Italic",          "Underline",       "Strikethrough", "Bulleted list",
      "Numbered list", "Decrease indent", "Increase indent", "Align left",    "Align centre",
      "Align right",   "Justify",         "Clear formatting"};
  const QString name = QString::fromLatin1(names[int(kind)]);
  setToolTip(name);
  setAccessibleName(name);
}

void RichTextToolButton::setColors(const QColor& ink, const QColor& hover, const QColor& checked) {
  ink_ = ink;
  hover_ = hover;
  checked_ = checked;
  update();
}

void RichTextToolButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void RichTextToolButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// Paints in layers: background, icon, then focus ring. The checked fill takes precedence over the
// hover fill, and a disabled button shows its icon at 40 % of the ink's opacity.
void RichTextToolButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setPen(Qt::NoPen);
  if (isChecked()) {
    p.setBrush(checked_);
    p.drawRoundedRect(box, 4, 4);
  } else if (hovered_ && isEnabled()) {
    p.setBrush(hover_);
    p.drawRoundedRect(box, 4, 4);
  }
  QColor ink = ink_;
  if (!isEnabled()) ink.setAlphaF(ink.alphaF() * 0.4);
  // The 18 by 18 square that all the drawing offsets below refer to. In a 32 by 32 button
  // rect().center() is (15, 15), so the square starts at (6.5, 6.5).
  const QRectF icon(rect().center().x() - 8.5, rect().center().y() - 8.5, 18, 18);

  // Draws one letter in the widget's font at 16 pixels; `style` adds the trait that the button
  // stands for.
  auto glyph = [&](const QString& text, auto style) {
    QFont f = font();
    f.setPixelSize(16);
    style(f);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(icon, Qt::AlignCenter, text);
  };
  QPen line(ink, 1.6, Qt::SolidLine, Qt::RoundCap);
  // Draws a horizontal line between two offsets from the icon's left edge. It leaves the painter
  // with the line pen set, which callers that fill shapes must undo.
  auto bar = [&](qreal x1, qreal x2, qreal y) {
    p.setPen(line);
    p.drawLine(QPointF(icon.left() + x1, icon.top() + y), QPointF(icon.left() + x2, icon.top() + y));
  };
  switch (kind_) {
    case Kind::bold:
      glyph(QStringLiteral("B"), [](QFont& f) { f.setBold(true); });
      break;
    case Kind::italic:
      glyph(QStringLiteral("I"), [](QFont& f) { f.setItalic(true); });
      break;
    case Kind::underline:
      glyph(QStringLiteral("U"), [](QFont& f) { f.setUnderline(true); });
      break;
    case Kind::strikethrough:
      glyph(QStringLiteral("S"), [](QFont& f) { f.setStrikeOut(true); });
      break;
    case Kind::bulletList:
      for (qreal y : {4.0, 9.0, 14.0}) {
        // Reset for each row, because bar() has left its pen set and the next dot would otherwise
        // get an outline and look larger.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(icon.left() + 2.5, icon.top() + y), 1.6, 1.6);
        bar(7, 17, y);
      }
      break;
    case Kind::numberedList: {
      QFont f = font();
      f.setPixelSize(7);
      f.setBold(true);
      p.setFont(f);
      int n = 1;
      for (qreal y : {4.0, 9.0, 14.0}) {
        p.setPen(ink);
        p.drawText(QRectF(icon.left() - 1, icon.top() + y - 4, 7, 8), Qt::AlignCenter, QString::number(n++));
        bar(7, 17, y);
      }
      break;
    }
    case Kind::outdent:
    case Kind::indent: {
      for (qreal y : {2.0, 16.0}) bar(1, 17, y);
      // The two short lines start at 8 to leave room for the triangle, whose tip at 9.25 lies
      // midway between them.
      for (qreal y : {7.0, 11.5}) bar(8, 17, y);
      QPainterPath arrow;
      const bool in = kind_ == Kind::indent;
      // x0 is the triangle's flat side and x1 its tip: for indent they are 1 and 5.5, so it points
      // right; for outdent they are swapped and it points left.
      const qreal x0 = icon.left() + (in ? 1 : 5.5), x1 = icon.left() + (in ? 5.5 : 1);
      arrow.moveTo(x0, icon.top() + 6);
      arrow.lineTo(x1, icon.top() + 9.25);
      arrow.lineTo(x0, icon.top() + 12.5);
      arrow.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPath(arrow);
      break;
    }
    case Kind::alignLeft:
    case Kind::alignCenter:
    case Kind::alignRight:
    case Kind::alignJustify: {
      const qreal ys[] = {3, 7.5, 12, 16.5};
      for (int i = 0; i < 4; ++i) {
        // Every second line is short unless the text is justified. A line of length 10 runs from 4
        // to 14 when centred and from 7 to 17 when right-aligned; one of length 16 runs from 1 to
        // 17 in every case.
        const qreal len = (kind_ == Kind::alignJustify || i % 2 == 0) ? 16 : 10;
        qreal x1 = 1;
        if (kind_ == Kind::alignCenter) x1 = 9 - len / 2;
        if (kind_ == Kind::alignRight) x1 = 17 - len;
        bar(x1, x1 + len, ys[i]);
      }
      break;
    }
    case Kind::clearFormat:
      glyph(QStringLiteral("T"), [](QFont&) {});
      p.setPen(line);
      p.drawLine(QPointF(icon.left() + 3, icon.bottom() - 1), QPointF(icon.right() - 3, icon.top() + 1));
      break;
  }
  if (hasKeyboardFocus(this)) {
    QColor ring = ink_;
    ring.setAlphaF(0.5);
    p.setPen(QPen(ring, 1.5));
    // Several icons leave a solid brush behind, which would fill the ring and cover the icon.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 4, 4);
  }
}

// ---- RichTextEditor ----------------------------------------------------------------------------

RichTextEditor::RichTextEditor(RichTextEditorController* controller, QWidget* parent)
    : QFrame(parent), controller_(controller) {
  setObjectName(QStringLiteral("richTextEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  toolbarScroll_ = new SidewaysScrollArea(this);
  toolbarScroll_->setObjectName(QStringLiteral("richTextToolbar"));
  toolbarScroll_->setFrameShape(QFrame::NoFrame);
  toolbarScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  toolbarScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  toolbarScroll_->setWidgetResizable(true);
  auto* strip = new QWidget(toolbarScroll_);
  strip->setObjectName(QStringLiteral("richTextToolStrip"));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(2);

  blockStyle_ = new QComboBox(strip);
  blockStyle_->setObjectName(QStringLiteral("richTextBlockStyle"));
  blockStyle_->addItems({QStringLiteral("Normal"), QStringLiteral("Heading 1"), QStringLiteral("Heading 2"),
                         QStringLiteral("Heading 3")});
  blockStyle_->setToolTip(QStringLiteral("Style"));
  blockStyle_->setAccessibleName(QStringLiteral("Style"));
  // `activated` is sent for the user's choice only. showCursorState() also changes the index, and
  // with a signal for every index change, moving the cursor would restyle the text.
  connect(blockStyle_, &QComboBox::activated, this, [this](int index) {
    setBlockStyle(index);
    edit_->setFocus(Qt::OtherFocusReason);
  });
  row->addWidget(blockStyle_);

  using Kind = RichTextToolButton::Kind;
  const QList<QList<Kind>> groups = {{Kind::bold, Kind::italic, Kind::underline, Kind::strikethrough},
                                     {Kind::bulletList, Kind::numberedList, Kind::outdent, Kind::indent},
                                     {Kind::alignLeft, Kind::alignCenter, Kind::alignRight, Kind::alignJustify},
                                     {Kind::clearFormat}};
  for (const auto& group : groups) {
    row->addSpacing(6);
    for (Kind kind : group) {
      auto* b = new RichTextToolButton(kind, strip);
      // The click has already flipped a checkable button by itself; the refresh that follows
      // toggle() sets it to what the text really has. The focus then returns to the text so that
      // typing can go on.
      connect(b, &QAbstractButton::clicked, this, [this, kind] {
        toggle(kind);
        edit_->setFocus(Qt::OtherFocusReason);
      });
      row->addWidget(b);
      tools_ << b;
    }
  }
  row->addStretch(1);
  toolbarScroll_->setWidget(strip);
  // Room for the horizontal scroll bar is reserved from the start, so the buttons are not covered
  // and the height does not jump when it appears.
  toolbarScroll_->setFixedHeight(strip->sizeHint().height() +
                                 toolbarScroll_->horizontalScrollBar()->sizeHint().height());
  column->addWidget(toolbarScroll_);

  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("richTextRule"));
  rule->setFixedHeight(1);
  column->addWidget(rule);

  edit_ = new QTextEdit(this);
  edit_->setObjectName(QStringLiteral("richTextArea"));
  edit_->setFrameShape(QFrame::NoFrame);
  // The text area does not take ownership: the document keeps the controller as its parent and
  // survives this widget.
  edit_->setDocument(controller_->document());
  edit_->setAcceptRichText(true);
  edit_->setTabChangesFocus(false);
  column->addWidget(edit_, 1);

  for (const auto& [key, kind] :
       {std::pair{QKeySequence::Bold, Kind::bold}, std::pair{QKeySequence::Italic, Kind::italic},
        std::pair{QKeySequence::Underline, Kind::underline}}) {
    // The widget context limits the keys to the time when the text area has the focus, so two
    // editors in one window do not compete for them.
    auto* s = new QShortcut(key, edit_, nullptr, nullptr, Qt::WidgetShortcut);
    // `kind = kind` makes a real variable of the structured binding, which C++17 does not let a
    // lambda capture directly.
    connect(s, &QShortcut::activated, this, [this, kind = kind] { toggle(kind); });
  }
  connect(edit_, &QTextEdit::currentCharFormatChanged, this, [this] { showCursorState(); });
  // Needed besides the format signal: moving between two paragraphs with the same character format
  // can still change the list, the alignment or the heading level.
  connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { showCursorState(); });
  // Both calls use the buttons and the text area, so they must stay after the creation of all of
  // them.
  setColors(colors_);
  showCursorState();
}

RichTextToolButton* RichTextEditor::toolButton(RichTextToolButton::Kind kind) const {
  for (auto* b : tools_)
    if (b->kind() == kind) return b;
  return nullptr;
}

void RichTextEditor::setHint(const QString& hint) { edit_->setPlaceholderText(hint); }

// Disabling the bar does not stop the keyboard shortcuts, which belong to the text area; toggle()
// checks the read-only state for them.
void RichTextEditor::setEditingEnabled(bool enabled) {
  edit_->setReadOnly(!enabled);
  toolbarScroll_->setEnabled(enabled);
}

// The style sheet finds its targets by the object names given in the constructor, so the two must
// be changed together. Colours are written with their alpha, for example #ffececec for the default
// frame. The placeholder colour goes through the palette, and the buttons get theirs directly
// because they paint themselves.
void RichTextEditor::setColors(const Colors& colors) {
  colors_ = colors;
  setStyleSheet(QStringLiteral("#richTextEditor { border: 1px solid %1; border-radius: 4px; background: %2; }"
                               " #richTextToolbar, #richTextToolStrip { background: transparent; }"
                               " #richTextRule { background: %1; }"
                               " #richTextArea { background: %2; color: %3; }")
                    .arg(colors.frame.name(QColor::HexArgb), colors.background.name(QColor::HexArgb),
                         colors.text.name(QColor::HexArgb)));
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::Text, colors.text);
  pal.setColor(QPalette::Base, colors.background);
  pal.setColor(QPalette::PlaceholderText, colors.placeholder);
  edit_->setPalette(pal);
  for (auto* b : tools_) b->setColors(colors.text, colors.toolHover, colors.toolChecked);
}

// Merging changes only the properties set in `format`, so making a word bold keeps its italics.
// Without a selection the word at the cursor is changed; the cursor is a copy, so the user sees no
// selection appear. The last call sets the format for what is typed next, which is what counts
// when there is no word there.
void RichTextEditor::mergeFormat(const QTextCharFormat& format) {
  QTextCursor cursor = edit_->textCursor();
  if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
  cursor.mergeCharFormat(format);
  edit_->mergeCurrentCharFormat(format);
}

// The new state is the opposite of the format at the cursor, also for a selection with mixed
// formats: the whole selection then gets that one state. Character formats return early because
// the change of the current format triggers the refresh.
void RichTextEditor::toggle(RichTextToolButton::Kind kind) {
  using Kind = RichTextToolButton::Kind;
  if (edit_->isReadOnly()) return;
  const QTextCharFormat now = edit_->currentCharFormat();
  QTextCharFormat f;
  switch (kind) {
    case Kind::bold:
      // Any weight below bold counts as off: semi-bold text turns bold first and normal on the
      // next call.
      f.setFontWeight(now.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
      return mergeFormat(f);
    case Kind::italic:
      f.setFontItalic(!now.fontItalic());
      return mergeFormat(f);
    case Kind::underline:
      f.setFontUnderline(!now.fontUnderline());
      return mergeFormat(f);
    case Kind::strikethrough:
      f.setFontStrikeOut(!now.fontStrikeOut());
      return mergeFormat(f);
    case Kind::bulletList:
      return toggleList(false);
    case Kind::numberedList:
      return toggleList(true);
    case Kind::outdent:
      return changeIndent(-1);
    case Kind::indent:
      return changeIndent(1);
    case Kind::alignLeft:
      // Without AlignAbsolute, left and right would be mirrored in right-to-left text.
      edit_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      break;
    case Kind::alignCenter:
      edit_->setAlignment(Qt::AlignHCenter);
      break;
    case Kind::alignRight:
      edit_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
      break;
    case Kind::alignJustify:
      edit_->setAlignment(Qt::AlignJustify);
      break;
    case Kind::clearFormat:
      return clearFormatting();
  }
  // Setting an alignment changes neither the character format nor the cursor position, so the bar
  // is refreshed here. It also checks the button again when the user clicks the alignment already
  // in force.
  showCursorState();
}

// Has three outcomes, decided by the list at the cursor: the same style takes the selected lines
// out of their lists, another style converts the whole list and not just the selected lines, and
// no list starts a new one. The edit block makes each of them a single undo step.
void RichTextEditor::toggleList(bool numbered) {
  const QTextListFormat::Style style = numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
  QTextCursor cursor = edit_->textCursor();
  cursor.beginEditBlock();
  QTextList* list = cursor.currentList();
  if (list && list->format().style() == style) {
    // Out of the list: every chosen line becomes a plain paragraph again.
    QTextCursor walk(cursor);
    const int end = cursor.selectionEnd();
    walk.setPosition(cursor.selectionStart());
    // A line that starts exactly at the selection's end is included. With lines at positions 0 and
    // 3, a selection from 0 to 3 covers both; without a selection, just the cursor's line is
    // handled.
    for (QTextBlock b = walk.block(); b.isValid() && b.position() <= end; b = b.next()) {
      // The list is looked up per line because a selection can span several lists or lines without
      // one.
      if (QTextList* l = b.textList()) l->remove(b);
      QTextCursor c(b);
      QTextBlockFormat bf = b.blockFormat();
      // Taking a line out of a list adds the list's indent to the line, so it is set back to 0.
      // Selected lines that were in no list lose their indent as well.
      bf.setIndent(0);
      bf.setObjectIndex(-1);
      c.setBlockFormat(bf);
    }
  } else if (list) {
    QTextListFormat lf = list->format();
    lf.setStyle(style);
    list->setFormat(lf);
  } else {
    QTextListFormat lf;
    lf.setStyle(style);
    // One step deeper than the paragraph was: a paragraph at indent 0 gives a list at indent 1.
    lf.setIndent(cursor.blockFormat().indent() + 1);
    cursor.createList(lf);
  }
  cursor.endEditBlock();
  showCursorState();
}

// In a list, the indent belongs to the list's format, so all its items move together. A list stops
// at 1 and a paragraph at 0; outdenting a list at 1 therefore leaves it a list. No button displays
// the indent, so the bar needs no refresh.
void RichTextEditor::changeIndent(int delta) {
  QTextCursor cursor = edit_->textCursor();
  cursor.beginEditBlock();
  if (QTextList* list = cursor.currentList()) {
    QTextListFormat lf = list->format();
    lf.setIndent(std::max(1, lf.indent() + delta));
    list->setFormat(lf);
  } else {
    QTextBlockFormat bf = cursor.blockFormat();
    bf.setIndent(std::max(0, bf.indent() + delta));
    cursor.setBlockFormat(bf);
  }
  cursor.endEditBlock();
}

void RichTextEditor::clearFormatting() {
  QTextCursor cursor = edit_->textCursor();
  if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
  // Replaces the format instead of merging, so every character property goes. Alignment, lists and
  // heading levels belong to the paragraph and stay.
  cursor.setCharFormat(QTextCharFormat());
  edit_->setCurrentCharFormat(QTextCharFormat());
  showCursorState();
}

// Works on whole paragraphs even if only part of one is selected. A level outside the range is
// clamped, so 5 becomes 3. The heading level alone does not change the look, so weight and size
// are set on the characters too; going back to 0 resets both, including bold that was set by hand.
void RichTextEditor::setBlockStyle(int level) {
  level = std::clamp(level, 0, kHeadingLevels);
  QTextCursor cursor = edit_->textCursor();
  cursor.beginEditBlock();
  QTextCharFormat f;
  f.setFontWeight(level ? QFont::Bold : QFont::Normal);
  // As the text engine reads <h1> to <h3>: three, two and one steps larger.
  f.setProperty(QTextFormat::FontSizeAdjustment, level ? 4 - level : 0);
  QTextCursor walk(cursor);
  const int end = cursor.selectionEnd();
  walk.setPosition(cursor.selectionStart());
  for (QTextBlock b = walk.block(); b.isValid() && b.position() <= end; b = b.next()) {
    QTextCursor c(b);
    QTextBlockFormat bf = b.blockFormat();
    bf.setHeadingLevel(level);
    c.setBlockFormat(bf);
    c.select(QTextCursor::BlockUnderCursor);
    c.mergeCharFormat(f);
  }
  // An empty paragraph has no characters to carry the format, so it is also set for the text typed
  // next.
  edit_->mergeCurrentCharFormat(f);
  cursor.endEditBlock();
  showCursorState();
}

// Copies the format at the cursor to the bar. It sends no edits back: setChecked() does not emit
// `clicked`, and setCurrentIndex() does not emit `activated`, the signals the bar acts on.
void RichTextEditor::showCursorState() {
  using Kind = RichTextToolButton::Kind;
  const QTextCharFormat f = edit_->currentCharFormat();
  const QTextCursor cursor = edit_->textCursor();
  const QTextList* list = cursor.currentList();
  const Qt::Alignment a = edit_->alignment() & Qt::AlignHorizontal_Mask;
  for (auto* b : tools_) {
    bool on = false;
    switch (b->kind()) {
      case Kind::bold:
        on = f.fontWeight() >= QFont::Bold;
        break;
      case Kind::italic:
        on = f.fontItalic();
        break;
      case Kind::underline:
        on = f.fontUnderline();
        break;
      case Kind::strikethrough:
        on = f.fontStrikeOut();
        break;
      case Kind::bulletList:
        on = list && list->format().style() == QTextListFormat::ListDisc;
        break;
      case Kind::numberedList:
        on = list && list->format().style() == QTextListFormat::ListDecimal;
        break;
      case Kind::alignLeft:
        // A paragraph with no horizontal alignment set is shown as left-aligned.
        on = a & Qt::AlignLeft || a == 0;
        break;
      case Kind::alignCenter:
        on = a & Qt::AlignHCenter;
        break;
      case Kind::alignRight:
        on = a & Qt::AlignRight;
        break;
      case Kind::alignJustify:
        on = a & Qt::AlignJustify;
        break;
      default:
        break;
    }
    if (b->isCheckable() && b->isChecked() != on) b->setChecked(on);
  }
  // HTML can bring headings of level 4 to 6, which the box does not list; they are shown as
  // Heading 3.
  const int level = std::clamp(cursor.blockFormat().headingLevel(), 0, kHeadingLevels);
  if (blockStyle_->currentIndex() != level) blockStyle_->setCurrentIndex(level);
}

}  // namespace widgets
