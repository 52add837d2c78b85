// An answer cut into the pieces the renderer shows one under the other: runs of rich text, tables
// and images. Text is cut only between blocks, into runs of about a few kilobytes, so that a
// growing answer changes only its last run; a container (div, section, ...) is followed into, and
// each run that takes part of it is wrapped in a copy of its start tag. Tables and images leave
// the text wherever they stand.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace html {
class Node;
}

struct AnswerSegment {
  enum class Kind { text, table, image };
  Kind kind = Kind::text;
  // text: the run's HTML; table and image: the element's HTML. Two segments with the same kind and
  // HTML show the same thing.
  QString html;
  // image: the source address.
  QString src;
  // table and image: the element in the parsed answer (valid while that tree lives).
  const html::Node* element = nullptr;
  // text: drawn without the answer style sheet (the error block brings its own look).
  bool unstyled = false;

  bool sameContent(const AnswerSegment& other) const { return kind == other.kind && unstyled == other.unstyled && html == other.html; }
};

// Runs of text grow up to about this many characters of HTML before a new one starts.
constexpr int kAnswerSegmentSoftLimit = 3000;

// The segments of the children of `root` (the body of a parsed answer), in document order.
// Whitespace-only text between blocks makes no segment.
QList<AnswerSegment> splitAnswer(const html::Node* root, int softLimit = kAnswerSegmentSoftLimit);

// The cells of a table as plain texts: the rows are all tr descendants in document order, the cells
// of a row its td and th descendants, each its trimmed text content. Rows without cells are left
// out; shorter rows are padded with empty cells to the length of the longest.
QList<QStringList> parseTableRows(const html::Node* table);
