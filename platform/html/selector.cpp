/*
 * Turns selector text into lists of compounds and tests document nodes against them. parse reads
 * the text once, left to right, through a Reader and returns nullopt at the first thing it cannot
 * read, so no partly parsed selector gets out. Matching goes the other way: matches starts at the
 * last compound of a Complex, and matchesComplex climbs through the parents for the earlier ones.
 * This relies on a Complex holding one combinator fewer than compounds, which parse ensures by
 * adding one only when another compound has to follow.
 */
#include "platform/html/selector.h"

#include "platform/html/dom.h"

namespace html {

namespace {

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

QStringList splitAsciiSpace(const QString& v) {
  QStringList out;
  qsizetype i = 0;
  while (i < v.size()) {
    while (i < v.size() && isSpace(v[i])) ++i;
    const qsizetype start = i;
    while (i < v.size() && !isSpace(v[i])) ++i;
    if (i > start) out << v.mid(start, i - start);
  }
  return out;
}

// Everything from U+0080 up counts, as in CSS. The null QChar that Reader::peek gives at the end
// does not, so the parser's tests on peek fail there without a separate check.
bool isIdentChar(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' ||
         c.unicode() >= 0x80;
}

class Reader {
 public:
  explicit Reader(QStringView text) : s_(text) {}
  bool atEnd() const { return i_ >= s_.size(); }
  QChar peek() const { return atEnd() ? QChar() : s_[i_]; }
  void next() { ++i_; }
  bool skipSpace() {
    const qsizetype start = i_;
    while (!atEnd() && isSpace(s_[i_])) ++i_;
    return i_ > start;
  }
  // An identifier, with backslash escapes of single characters.
  QString ident() {
    QString out;
    while (!atEnd()) {
      const QChar c = s_[i_];
      // The character after a backslash is taken as it is, so a\.b reads as the one name a.b. A
      // backslash that ends the text has nothing to escape and ends the identifier.
      if (c == u'\\' && i_ + 1 < s_.size()) {
        out += s_[i_ + 1];
        i_ += 2;
      } else if (isIdentChar(c)) {
        out += c;
        ++i_;
      } else {
        break;
      }
    }
    return out;
  }
  // A quoted string or an identifier; nullopt when malformed.
  std::optional<QString> value() {
    const QChar q = peek();
    if (q != u'"' && q != u'\'') {
      QString v = ident();
      if (v.isEmpty()) return std::nullopt;
      return v;
    }
    next();
    QString out;
    while (!atEnd() && s_[i_] != q) {
      if (s_[i_] == u'\\' && i_ + 1 < s_.size()) ++i_;
      out += s_[i_];
      ++i_;
    }
    if (atEnd()) return std::nullopt;
    next();
    return out;
  }

 private:
  QStringView s_;
  qsizetype i_ = 0;
};

}  // namespace

std::optional<Selector> Selector::parse(QStringView text) {
  Selector result;
  Reader r(text);
  r.skipSpace();
  Complex complex;
  for (;;) {
    Compound compound;
    bool any = false;
    if (r.peek() == u'*') {
      r.next();
      any = true;
    } else if (isIdentChar(r.peek())) {
      compound.tag = r.ident().toLower();
      any = true;
    }
    for (;;) {
      const QChar c = r.peek();
      if (c == u'.' || c == u'#') {
        r.next();
        QString name = r.ident();
        if (name.isEmpty()) return std::nullopt;
        if (c == u'.')
          compound.classes.push_back(name);
        else
          compound.id = name;
        any = true;
      } else if (c == u'[') {
        r.next();
        r.skipSpace();
        AttrTest t;
        t.name = r.ident().toLower();
        if (t.name.isEmpty()) return std::nullopt;
        r.skipSpace();
        const QChar op = r.peek();
        if (op != u']') {
          if (op == u'=') {
            t.op = AttrOp::Equals;
          } else {
            if (op == u'~')
              t.op = AttrOp::Includes;
            else if (op == u'^')
              t.op = AttrOp::Prefix;
            else if (op == u'$')
              t.op = AttrOp::Suffix;
            else if (op == u'*')
              t.op = AttrOp::Contains;
            else
              return std::nullopt;
            r.next();
            if (r.peek() != u'=') return std::nullopt;
          }
          r.next();
          r.skipSpace();
          auto v = r.value();
          if (!v) return std::nullopt;
          t.value = *v;
          r.skipSpace();
        }
        if (r.peek() != u']') return std::nullopt;
        r.next();
        compound.attrs.push_back(std::move(t));
        any = true;
      } else {
        break;
      }
    }
    // A compound with no part at all is an error: this refuses empty text, a comma with nothing
    // before or after it, and a > at the end.
    if (!any) return std::nullopt;
    complex.compounds.push_back(std::move(compound));

    // Blanks are a combinator only when another compound follows directly, so they are remembered
    // until the next character is known: around a > or a comma they mean nothing.
    const bool spaced = r.skipSpace();
    const QChar c = r.peek();
    if (r.atEnd() || c == u',') {
      result.list_.push_back(std::move(complex));
      complex = {};
      if (r.atEnd()) break;
      r.next();
      r.skipSpace();
      continue;
    }
    if (c == u'>') {
      r.next();
      r.skipSpace();
      complex.combinators.push_back(Combinator::Child);
    } else if (spaced) {
      complex.combinators.push_back(Combinator::Descendant);
    } else {
      // Compounds that touch, as in a*, or an unknown character, as in a:b, end here.
      return std::nullopt;
    }
  }
  if (result.list_.empty()) return std::nullopt;
  return result;
}

bool Selector::matchesCompound(const Compound& c, const Node* element) {
  if (!element || !element->isElement()) return false;
  if (!c.tag.isEmpty()) {
    // Parsing lowered the tag, which suits HTML names; names in other namespaces can hold
    // capitals, such as foreignObject in SVG, so case is ignored there.
    const bool html = element->elementNamespace() == Namespace::Html;
    if (html ? element->tagName() != c.tag : element->tagName().compare(c.tag, Qt::CaseInsensitive) != 0) return false;
  }
  if (!c.id.isEmpty() && element->attribute(QStringLiteral("id")) != c.id) return false;
  if (!c.classes.empty()) {
    const QStringList classes = element->classList();
    for (const QString& name : c.classes)
      if (!classes.contains(name)) return false;
  }
  for (const AttrTest& t : c.attrs) {
    if (!element->hasAttribute(t.name)) return false;
    const QString v = element->attribute(t.name);
    switch (t.op) {
      case AttrOp::Exists:
        break;
      case AttrOp::Equals:
        if (v != t.value) return false;
        break;
      case AttrOp::Includes:
        // An empty value matches nothing in this and the next three tests; without the check, the
        // last three would accept any value, since every string starts with, ends with and
        // contains the empty one.
        if (t.value.isEmpty() || !splitAsciiSpace(v).contains(t.value)) return false;
        break;
      case AttrOp::Prefix:
        if (t.value.isEmpty() || !v.startsWith(t.value)) return false;
        break;
      case AttrOp::Suffix:
        if (t.value.isEmpty() || !v.endsWith(t.value)) return false;
        break;
      case AttrOp::Contains:
        if (t.value.isEmpty() || !v.contains(t.value)) return false;
        break;
    }
  }
  return true;
}

// Matches compounds[0..index] against `element` (which must match compounds[index]) and its
// ancestors, right to left.
bool Selector::matchesComplex(const Complex& c, int index, const Node* element) {
  if (!matchesCompound(c.compounds[size_t(index)], element)) return false;
  if (index == 0) return true;
  const Combinator comb = c.combinators[size_t(index - 1)];
  // A descendant step tries each ancestor in turn, because the nearest match may fail further up.
  // For "ul > li b" on a b inside ul > li > div > li, the inner li fails as its parent is the div,
  // and the climb goes on to the outer li, whose parent is the ul.
  for (const Node* p = element->parent(); p && p->isElement(); p = p->parent()) {
    if (matchesComplex(c, index - 1, p)) return true;
    if (comb == Combinator::Child) return false;
  }
  return false;
}

bool Selector::matches(const Node* element) const {
  for (const Complex& c : list_)
    if (matchesComplex(c, int(c.compounds.size()) - 1, element)) return true;
  return false;
}

}  // namespace html
