// An answer cut into the pieces the renderer shows one under the other: runs of rich text, tables
// and images. Text is cut only between blocks, into runs of about a few kilobytes, so that a
// growing answer changes only its last run; a container (div, section, ...) is followed into, and
// each run that takes part of it is wrapped in a copy of its start tag. Tables and images leave
// the text wherever they stand.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace html {
class Document;
class Node;
}  // namespace html

struct AnswerSegment {
  enum class Kind { text, table, image };
  Kind kind = Kind::text;
  // text: the run's HTML; table and image: the element's HTML. Two segments with the same kind and
  // HTML show the same thing.
  QString html;
  // image: the source address.
  QString src;
  // table and image: the element in the parsed answer while that tree lives; may be unset (the
  // element's HTML then stands for it).
  const html::Node* element = nullptr;
  // text: drawn without the answer style sheet (the error block brings its own look).
  bool unstyled = false;
  // text: goes on with the paragraph of the text segment before (a piece of one long block): its
  // text joins that one's with a space, not a new line.
  bool continued = false;

  bool sameContent(const AnswerSegment& other) const {
    return kind == other.kind && unstyled == other.unstyled && continued == other.continued && html == other.html;
  }
};

// Runs of text grow up to about this many characters of text (the HTML around them is not
// counted) before a new one starts.
constexpr int kAnswerSegmentSoftLimit = 2000;

// A paragraph longer than this many characters of text (its markup not counted) is laid out in pieces of about
// kAnswerBlockPieceSize, each a segment of its own: the text engine lays a paragraph out in one
// call, and one of 60 KB takes several frames. The pieces are cut at a space in the paragraph's
// own text (not inside its links or other inline elements) and keep its start tag; the margins
// between them are taken away, and each piece goes on in the last line of the one before
// (AnswerTextSegment::placeUnder), so they read as one paragraph. A text as long outside any block
// (an answer of bare text) is cut the same way.
constexpr int kAnswerBlockSplitLimit = 8000;
constexpr int kAnswerBlockPieceSize = 2000;

// The segments of the children of `root` (the body of an answer prepared for rendering), in
// document order. Whitespace-only text between blocks makes no segment.
QList<AnswerSegment> splitAnswer(const html::Node* root, int softLimit = kAnswerSegmentSoftLimit);

// The cells of a table as plain texts: the rows are all tr descendants in document order, the cells
// of a row its td and th descendants, each its trimmed text content. Rows without cells are left
// out; shorter rows are padded with empty cells to the length of the longest.
QList<QStringList> parseTableRows(const html::Node* table);

// Prepares and splits an answer (AnswerHtml::prepareForRendering, then splitAnswer). While the
// answer streams, each text begins with the one before, so the splitter keeps the pieces of the
// part that can no longer change and parses only the rest, starting at the last block that
// stands in the answer's containers (or at the last final piece of a long paragraph or of a long
// bare text that ends the answer so far): the work per update does not grow with the answer, nor
// with a paragraph that keeps growing. A text
// that does not begin with the kept part, and every update that is not streamed, is parsed whole.
class AnswerSplitter {
 public:
  AnswerSplitter();
  ~AnswerSplitter();

  struct Result {
    QList<AnswerSegment> segments;
    // The tree the segments' elements are in (the parsed rest of the answer).
    std::shared_ptr<html::Document> tree;
    // How many characters of HTML it was parsed from.
    qsizetype parsedLength = 0;
  };
  Result split(const QString& answerHtml, bool streaming, int softLimit = kAnswerSegmentSoftLimit);
  // Forgets the kept part: the next text is parsed whole.
  void reset();
  // Length of the kept part of the last text (0: nothing is kept).
  qsizetype keptLength() const;

 private:
  struct State;
  std::unique_ptr<State> d;
};
