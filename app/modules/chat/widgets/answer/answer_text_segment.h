// One run of rich answer text: a QTextDocument drawn at the widget's width, as tall as its text,
// with mouse and keyboard selection, copying, and link taps. Light-weight on purpose (no scroll
// area, no editor): an answer holds several of these and a conversation many answers.
//
// The runs of one answer are siblings under one parent; a selection dragged from one run reaches
// into the others (the runs between are selected whole), and copying takes all of it, as on one
// page of text. One answer at a time holds a selection.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QWidget>

// A document that loads nothing: pictures are widgets of their own, and answer HTML must not reach
// local files or the network through the text engine.
class AnswerTextDocument : public QTextDocument {
  Q_OBJECT
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

class AnswerTextSegment : public QWidget {
  Q_OBJECT
 public:
  explicit AnswerTextSegment(QWidget* parent = nullptr);

  // Lays the HTML out at `width` under the style sheet and the default font. `above`: the run of
  // text right above this one, laid out at `width` (nullptr: none); see placeUnder.
  void setContent(const QString& html, const QString& styleSheet, const QFont& font, const QColor& textColor, int width,
                  const AnswerTextSegment* above = nullptr);
  // The same in two steps, which may run apart: the HTML read into a document of its own (the
  // caller owns it; nothing is laid out yet), then that document laid out at `width` and shown
  // in place of the one shown (the widget takes it).
  static AnswerTextDocument* buildDocument(const QString& html, const QString& styleSheet, const QFont& font);
  void setDocument(AnswerTextDocument* doc, const QColor& textColor, int width,
                   const AnswerTextSegment* above = nullptr);
  void setTextColor(const QColor& color);

  // Height of the text laid out at `width` (lays it out again only when the width changed).
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

  QTextDocument* document() const { return doc_; }
  // This run goes on with the paragraph of the run above (a piece of one long block): their texts
  // join with a space, not a new line.
  void setContinued(bool continued) { continued_ = continued; }
  bool continued() const { return continued_; }
  // How far apart two runs of one answer stand, the run `below` right under `above`, so that they
  // read as one document: the text engine puts the larger of two margins between two blocks (the
  // bottom margin of the upper one, the top margin of the lower one) but none above a document's
  // first block or below its last, so where the answer was cut the runs keep that space between
  // them. No space where none would be (the pieces of a paragraph cut in several).
  static int spacingBetween(const AnswerTextSegment& above, const AnswerTextSegment& below);
  // Lays `below` out at `width` to stand under `above` (the run of text right above it, already
  // laid out at that width and placed; nullptr: none) and gives how far under the bottom of
  // `above` its top goes. Two runs stand spacingBetween apart, except that a run that goes on with
  // the paragraph of the one above goes on in its last line, as the paragraph's lines run in one
  // document: its first line starts where that line ends (a space after it) and stands at the
  // same height (the offset is then negative), or, when its first word does not fit there, right
  // under it. Where the two share a line, the part of it left of where `below` starts belongs to
  // `above` (for the pointer too).
  static int placeUnder(const AnswerTextSegment* above, AnswerTextSegment& below, int width);
  // How far right the first line starts (0: at the left edge, as usual).
  qreal firstLineIndent() const { return indent_; }
  // Appends the text of a run to the text of the runs above it.
  static void appendRunText(QString& text, const QString& part, bool continued);
  QString plainText() const;

  bool hasSelection() const { return cursor_.hasSelection(); }
  // The selected text of this run alone.
  QString selectedText() const;
  // The selected text of all runs of the answer, in reading order, one line between runs.
  QString answerSelectedText() const;
  // Selects the whole answer (all runs).
  void selectAll();
  void clearSelection();
  // Selects this run's characters from `anchor` to `position` (document positions).
  void setSelection(int anchor, int position);
  // The position after the last character.
  int endPosition() const;
  // Puts the answer's selection on the clipboard, as plain text and as HTML.
  void copy() const;
  // The link address under a point of the widget; empty when there is none.
  QString anchorAt(const QPoint& pos) const;
  // The point of the widget where a character position is drawn (the middle of its line).
  QPoint pointOfPosition(int position) const;
  // The run that took the one selection last (its answer's runs hold it); nullptr when none.
  static AnswerTextSegment* selectionHolder();

 signals:
  void linkActivated(const QUrl& url);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int hitTest(const QPoint& pos) const;
  void takeSelection();  // this run's answer now holds the one selection; other answers lose theirs
  // Where the first line of `doc` (this run's text) goes on with the last line of `above` at
  // `width` (0: it does not).
  qreal indentUnder(const AnswerTextSegment* above, int width, const QTextDocument* doc) const;
  void applyIndent(qreal indent);
  // The first line, starting at the indent, holds a whole word or more (not part of one only).
  bool firstLineFits() const;
  // The point, in this run's coordinates, is on this run and not on the part of its first line
  // left to the run above.
  bool covers(const QPoint& pos) const;
  void extendSelectionTo(const QPoint& globalPos);
  // While a drag is held beyond the top or bottom of the list the answer sits in, the list scrolls.
  void autoScroll();

  AnswerTextDocument* doc_;
  QTextCursor cursor_;
  QColor textColor_;
  QString pressedAnchor_;
  bool continued_ = false;
  qreal indent_ = 0;  // of the first line
  // The last indent at which the first word did not fit, at what width, for what text.
  struct NoRoom {
    qreal indent = -1;
    int width = 0;
    QString start;
    bool operator==(const NoRoom&) const = default;
  };
  NoRoom noRoom_;
  QRect notch_;              // the part of the first line left to the run above (in the widget's coordinates)
  bool glyphsKept_ = false;  // the blocks keep their shaped glyphs once drawn
  bool selecting_ = false;
  bool dragged_ = false;
  QPoint dragGlobalPos_;
  QTimer autoScrollTimer_;
};
