// Where the elements of a parsed text stand in the text: lets a caller that re-parses a growing
// text start again from an element it has seen instead of from the beginning.
#pragma once

#include <QList>
#include <QString>

namespace html {

// For Document::parse(text): the place of each element's start tag in `text` (an index into the
// QString), in the order of a pre-order walk of the parsed elements; -1 for an element that does
// not stand where a start tag of its own is (html, head, body or tbody the text left out, copies
// of formatting elements the parser reopens, elements it moved).
QList<qsizetype> elementSourceOffsets(const QString& text);

// The same, and the place of each text node of Document::parse(text) (the parser's adjacent runs
// of text taken together, as the document does), in the order of a pre-order walk of its text
// nodes: where the first character of the node comes from in `text` (a character reference
// stands for what it decodes to), -1 for a text the parser moved or made up.
struct SourceOffsets {
  QList<qsizetype> elements;
  QList<qsizetype> texts;
};
SourceOffsets sourceOffsets(const QString& text);

}  // namespace html
