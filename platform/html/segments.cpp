/*
 * Finds where the elements and text nodes of parsed HTML begin in the source string. Gumbo reports
 * byte offsets in UTF-8, while callers index a UTF-16 QString, so a table translates between them.
 * The tree is walked in document order, adding one entry per element and one per merged text run,
 * with -1 where a node has no place of its own. Document::parse uses the same walk on its own
 * gumbo output, before destroying it.
 */
#include "platform/html/segments.h"

#include <gumbo.h>

#include "platform/html/source_offsets_p.h"

#include <QByteArray>
#include <utility>
#include <vector>

namespace html {

QList<qsizetype> elementSourceOffsets(const QString& text) { return sourceOffsets(text).elements; }

namespace detail {

// For "aé" followed by an emoji and "b", bytes 0, 1, 3 and 7 map to indexes 0, 1, 2 and 4, and the
// end, byte 8, to 5. Bytes inside a character stay -1.
SourceOffsets sourceOffsetsOf(const GumboOutput* output, const QByteArray& utf8) {
  // UTF-8 byte offset -> UTF-16 index, for the start of every character.
  std::vector<qsizetype> toUtf16(size_t(utf8.size()) + 1, -1);
  {
    qsizetype u16 = 0;
    for (qsizetype b = 0; b < utf8.size();) {
      toUtf16[size_t(b)] = u16;
      const uchar c = uchar(utf8[b]);
      const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
      // A four-byte character lies outside the basic plane and takes a surrogate pair in UTF-16.
      u16 += len == 4 ? 2 : 1;
      b += len;
    }
    toUtf16[size_t(utf8.size())] = u16;
  }

  // Only a node that stands where its source is: not made up, reopened, converted from an end tag
  // or moved by the parser.
  constexpr int kNotInPlace =
      GUMBO_INSERTION_BY_PARSER | GUMBO_INSERTION_IMPLIED | GUMBO_INSERTION_CONVERTED_FROM_END_TAG |
      GUMBO_INSERTION_FROM_ISINDEX | GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
      GUMBO_INSERTION_ADOPTION_AGENCY_CLONED | GUMBO_INSERTION_ADOPTION_AGENCY_MOVED | GUMBO_INSERTION_FOSTER_PARENTED;
  auto isText = [](const GumboNode* n) {
    return n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA;
  };
  SourceOffsets out;
  // Pre-order without recursion, children in order.
  std::vector<std::pair<const GumboVector*, unsigned>> stack;
  stack.emplace_back(&output->document->v.document.children, 0u);
  while (!stack.empty()) {
    auto& [vec, next] = stack.back();
    if (next >= vec->length) {
      stack.pop_back();
      continue;
    }
    // Advanced before the push at the end of the loop, which may invalidate vec and next.
    const unsigned index = next++;
    const auto* node = static_cast<const GumboNode*>(vec->data[index]);
    if (isText(node)) {
      // A run that follows another goes into the text node that one started.
      if (index > 0 && isText(static_cast<const GumboNode*>(vec->data[index - 1]))) {
        // Text has no children, so the last entry is still the one this run belongs to. One
        // displaced part makes the whole merged node unplaceable.
        if (node->parse_flags & kNotInPlace) out.texts.back() = -1;
        continue;
      }
      const GumboText& t = node->v.text;
      const bool inPlace = !(node->parse_flags & kNotInPlace) && t.original_text.length > 0 &&
                           t.start_pos.offset < size_t(utf8.size()) && toUtf16[t.start_pos.offset] >= 0;
      out.texts.append(inPlace ? toUtf16[t.start_pos.offset] : -1);
      continue;
    }
    // Comments get no entry, yet they separate text runs, just as they do in
    // TreeBuilder::copyChildren.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
    const GumboElement& e = node->v.element;
    const bool ownTag =
        e.original_tag.length > 0 && !(node->parse_flags & kNotInPlace) && e.start_pos.offset < size_t(utf8.size());
    out.elements.append(ownTag ? toUtf16[e.start_pos.offset] : -1);
    // Children are visited even when their parent got -1, as they may well stand in place.
    if (e.children.length > 0) stack.emplace_back(&e.children, 0u);
  }
  return out;
}

}  // namespace detail

SourceOffsets sourceOffsets(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
  SourceOffsets out = detail::sourceOffsetsOf(output, utf8);
  gumbo_destroy_output(&options, output);
  return out;
}

}  // namespace html
