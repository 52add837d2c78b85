/*
 * Builds an owned node tree from gumbo's parse of HTML text, lets callers query and change it, and
 * writes it back as HTML. Document::parse and parseFragment run gumbo over a UTF-8 copy,
 * TreeBuilder copies the result into Node objects, and the gumbo output is then destroyed, so the
 * finished tree keeps nothing of it. Parents own children through unique_ptr while parent_ is a
 * plain back pointer, which the insert and take methods keep in step. Walks, copying, writing and
 * destruction use explicit stacks, so nesting depth does not consume call stack. Selector queries
 * share one locked, process-wide cache of parsed selectors.
 */
#include "platform/html/dom.h"

#include <gumbo.h>

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <map>
#include <optional>
#include <utility>

#include "platform/html/selector.h"
#include "platform/html/source_offsets_p.h"

namespace html {

namespace {

bool isAsciiSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Decides whether the serialiser leaves out children and end tag. Only HTML elements qualify: an
// SVG element that happens to be named "link" still gets its end tag.
bool isVoidElement(const Node* e) {
  if (e->elementNamespace() != Namespace::Html) return false;
  static const QSet<QString> kVoid = {QStringLiteral("area"),    QStringLiteral("base"),  QStringLiteral("basefont"),
                                      QStringLiteral("bgsound"), QStringLiteral("br"),    QStringLiteral("col"),
                                      QStringLiteral("embed"),   QStringLiteral("frame"), QStringLiteral("hr"),
                                      QStringLiteral("img"),     QStringLiteral("input"), QStringLiteral("keygen"),
                                      QStringLiteral("link"),    QStringLiteral("meta"),  QStringLiteral("param"),
                                      QStringLiteral("source"),  QStringLiteral("track"), QStringLiteral("wbr")};
  return kVoid.contains(e->tagName());
}

// Elements whose text children are written as they stand. (noscript is not among them: the parser
// runs without scripting, so its content is ordinary markup.)
bool isRawTextParent(const Node* p) {
  // A detached text node has no parent and therefore counts as ordinary text, which gets escaped.
  if (!p || !p->isElement() || p->elementNamespace() != Namespace::Html) return false;
  static const QSet<QString> kRaw = {QStringLiteral("style"),    QStringLiteral("script"),  QStringLiteral("xmp"),
                                     QStringLiteral("iframe"),   QStringLiteral("noembed"), QStringLiteral("noframes"),
                                     QStringLiteral("plaintext")};
  return kRaw.contains(p->tagName());
}

const Selector* cachedSelector(const QString& text) {
  // Selectors are program constants; keep the parsed forms of the few in use. Documents are
  // searched on worker threads too: the cache is shared under a lock, and its entries stay where
  // they are (a std::map node never moves) while callers hold them.
  static QMutex lock;
  static std::map<QString, std::optional<Selector>> cache;
  const QMutexLocker locked(&lock);
  auto it = cache.find(text);
  if (it == cache.end()) {
    it = cache.emplace(text, Selector::parse(text)).first;
    // A failed parse stays in the cache as an empty optional, so a bad selector is parsed and
    // reported once and later lookups just return nullptr.
    if (!it->second) qWarning().noquote() << "html: unsupported selector:" << text;
  }
  return it->second.has_value() ? &*it->second : nullptr;
}

// Calls fn for every descendant but not for root itself; fn returns false to end the whole walk.
// The stack holds raw pointers and child positions, so fn must not add or remove nodes on the way.
// That is why removeAll collects its matches first and removes them afterwards.
template <typename Fn>
void forEachDescendant(const Node* root, Fn&& fn) {
  // Pre-order (document order) without recursion: deeply nested markup must not exhaust the stack.
  std::vector<std::pair<const Node*, int>> stack;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next >= node->childCount()) {
      stack.pop_back();
      continue;
    }
    // The position is advanced before the push below, because emplace_back may reallocate the
    // stack and invalidate both references.
    const Node* child = node->childAt(next++);
    if (!fn(child)) return;
    if (child->childCount() > 0) stack.emplace_back(child, 0);
  }
}

// Names go out as stored and only values are escaped. No self-closing slash is written for any
// element, so the caller decides about the end tag through isVoidElement.
void writeStartTag(const Node* e, QString& out) {
  out += u'<';
  out += e->tagName();
  for (const Attribute& a : e->attributes()) {
    out += u' ';
    out += a.name;
    out += QLatin1String("=\"");
    out += escapeAttribute(a.value);
    out += u'"';
  }
  out += u'>';
}

void writeLeaf(const Node* n, QString& out) {
  switch (n->type()) {
    case NodeType::Text:
      // The parent decides the form: "a & b" inside a script element is written unchanged, while
      // inside a paragraph its ampersand is escaped.
      out += isRawTextParent(n->parent()) ? n->data() : escapeText(n->data());
      break;
    case NodeType::Comment:
      out += QLatin1String("<!--");
      out += n->data();
      out += QLatin1String("-->");
      break;
    case NodeType::Doctype:
      out += QLatin1String("<!DOCTYPE ");
      out += n->tagName();
      out += u'>';
      break;
    // Elements and documents are no leaves; serializeChildren and outerHtml handle them, so
    // nothing is written here.
    default:
      break;
  }
}

// Writes the children of `root`, without recursion.
void serializeChildren(const Node* root, QString& out) {
  // One open node and the position of its next unwritten child. A node's frame stays on the stack
  // until all its children are written, and popping it is the moment its end tag is due.
  struct Frame {
    const Node* node;
    int next;
  };
  std::vector<Frame> stack{{root, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.node->childCount()) {
      // Both the read and the increment happen before push_back, which may move the frames and
      // leave f dangling.
      const Node* child = f.node->childAt(f.next++);
      if (child->isElement()) {
        writeStartTag(child, out);
        // A void element gets no frame, so neither children nor an end tag follow its start tag.
        if (!isVoidElement(child)) stack.push_back({child, 0});
      } else {
        writeLeaf(child, out);
      }
      continue;
    }
    const Node* done = f.node;
    stack.pop_back();
    // The root's own tags belong to the caller: outerHtml adds them and innerHtml goes without.
    if (done != root && done->isElement()) {
      out += QLatin1String("</");
      out += done->tagName();
      out += u'>';
    }
  }
}

QString fromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Takes the name from the source tag where gumbo's tag enum is not enough: for unknown elements,
// whose normalised name is empty, and for SVG, whose names can need mixed case. A source tag
// My-Widget yields "my-widget", and foreignobject in SVG yields "foreignObject". Elements without
// source text, such as those the parser made up, fall through to the enum's name.
QString elementName(const GumboElement& e) {
  if (e.tag_namespace == GUMBO_NAMESPACE_SVG || e.tag == GUMBO_TAG_UNKNOWN) {
    GumboStringPiece piece = e.original_tag;
    if (piece.length > 0 && piece.data) {
      // Narrows the piece from the whole tag, brackets and attributes included, to the bare name.
      gumbo_tag_from_original_text(&piece);
      if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
        // The lookup returns null for SVG names that need no case adjustment; those use the
        // lower-cased source name below.
        if (const char* adjusted = gumbo_normalize_svg_tagname(&piece)) return QString::fromUtf8(adjusted);
      }
      if (piece.length > 0) return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
    }
  }
  return fromUtf8(gumbo_normalized_tagname(e.tag));
}

// Rebuilds the qualified name from gumbo's separate namespace and local name: "href" in the XLink
// namespace becomes "xlink:href". A name that already has a colon is kept, so no prefix is
// doubled.
QString attributeName(const GumboAttribute& a) {
  const QString name = fromUtf8(a.name);
  if (name.contains(u':')) return name;
  switch (a.attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XLINK:
      return QStringLiteral("xlink:") + name;
    case GUMBO_ATTR_NAMESPACE_XML:
      return QStringLiteral("xml:") + name;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
      // The plain xmlns declaration has no prefix, whereas "xlink" in this namespace becomes
      // "xmlns:xlink".
      return name == QLatin1String("xmlns") ? name : QStringLiteral("xmlns:") + name;
    default:
      return name;
  }
}

}  // namespace

// Copies a gumbo tree into nodes of ours.
class TreeBuilder {
 public:
  // Each work item is one whole sibling list and its target parent. Items are taken last first, so
  // subtrees fill in a different order than the source, but siblings are appended in one pass and
  // keep theirs.
  static void copyChildren(const GumboVector& from, Node* to) {
    std::vector<std::pair<const GumboVector*, Node*>> work;
    work.emplace_back(&from, to);
    while (!work.empty()) {
      // Copied by value, since the entry is popped at once and the loop pushes new ones while vec
      // and parent are still in use.
      auto [vec, parent] = work.back();
      work.pop_back();
      for (unsigned i = 0; i < vec->length; ++i) {
        const auto* g = static_cast<const GumboNode*>(vec->data[i]);
        switch (g->type) {
          case GUMBO_NODE_ELEMENT:
          case GUMBO_NODE_TEMPLATE: {
            const GumboElement& e = g->v.element;
            const Namespace ns = e.tag_namespace == GUMBO_NAMESPACE_SVG      ? Namespace::Svg
                                 : e.tag_namespace == GUMBO_NAMESPACE_MATHML ? Namespace::MathMl
                                                                             : Namespace::Html;
            auto node = Node::createElement(elementName(e), ns);
            node->attributes_.reserve(qsizetype(e.attributes.length));
            for (unsigned k = 0; k < e.attributes.length; ++k) {
              const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[k]);
              node->attributes_.append({attributeName(*a), fromUtf8(a->value)});
            }
            Node* added = parent->appendChild(std::move(node));
            // The pointer stays valid while it waits: the node lives on the heap, and growing its
            // parent's child list moves only the owning pointers.
            if (e.children.length > 0) work.emplace_back(&e.children, added);
            break;
          }
          case GUMBO_NODE_TEXT:
          case GUMBO_NODE_WHITESPACE:
          case GUMBO_NODE_CDATA: {
            // Adjacent text runs (gumbo splits at whitespace and CDATA) become one text node.
            const QString text = fromUtf8(g->v.text.text);
            if (parent->childCount() > 0 && parent->childAt(parent->childCount() - 1)->isText())
              parent->childAt(parent->childCount() - 1)->data_ += text;
            else
              parent->appendChild(Node::createText(text));
            break;
          }
          case GUMBO_NODE_COMMENT:
            parent->appendChild(Node::createComment(fromUtf8(g->v.text.text)));
            break;
          case GUMBO_NODE_DOCUMENT:
            break;
        }
      }
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Node

Node::Node(NodeType type) : type_(type) {}

// Takes over grandchildren before their parent dies, so each node is destroyed with an empty child
// list and its own destructor has nothing left to do.
Node::~Node() {
  // Flatten the subtree before it is destroyed so that deep trees do not recurse.
  std::vector<std::unique_ptr<Node>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<Node> n = std::move(pending.back());
    pending.pop_back();
    for (auto& c : n->children_) pending.push_back(std::move(c));
    // Required, not just tidy: the moved-from entries are null pointers, and the destructor of n
    // would otherwise put them in its own pending list and dereference them.
    n->children_.clear();
  }
}

std::unique_ptr<Node> Node::createElement(const QString& tagName, Namespace ns) {
  auto n = std::make_unique<Node>(NodeType::Element);
  // Foreign names keep their case, because SVG names such as "foreignObject" depend on it. An HTML
  // name is folded here, so later comparisons can be exact.
  n->name_ = ns == Namespace::Html ? tagName.toLower() : tagName;
  n->ns_ = ns;
  return n;
}

std::unique_ptr<Node> Node::createText(const QString& data) {
  auto n = std::make_unique<Node>(NodeType::Text);
  n->data_ = data;
  return n;
}

std::unique_ptr<Node> Node::createComment(const QString& data) {
  auto n = std::make_unique<Node>(NodeType::Comment);
  n->data_ = data;
  return n;
}

bool Node::hasAttribute(const QString& name) const {
  for (const Attribute& a : attributes_)
    if (a.name == name) return true;
  return false;
}

// Names are compared exactly, case included. An attribute that is present but empty returns its
// empty value, not the fallback.
QString Node::attribute(const QString& name, const QString& fallback) const {
  for (const Attribute& a : attributes_)
    if (a.name == name) return a.value;
  return fallback;
}

// An existing attribute is changed in place and keeps its position in the output; a new one goes
// last.
void Node::setAttribute(const QString& name, const QString& value) {
  for (Attribute& a : attributes_) {
    if (a.name == name) {
      a.value = value;
      return;
    }
  }
  attributes_.append({name, value});
}

void Node::removeAttribute(const QString& name) {
  attributes_.removeIf([&](const Attribute& a) { return a.name == name; });
}

// Repeated names are kept and source order is preserved: "  a b a " gives a, b, a.
QStringList Node::classList() const {
  QStringList out;
  const QString v = attribute(QStringLiteral("class"));
  qsizetype i = 0;
  while (i < v.size()) {
    while (i < v.size() && isAsciiSpace(v[i])) ++i;
    const qsizetype start = i;
    while (i < v.size() && !isAsciiSpace(v[i])) ++i;
    // After trailing white space the run is empty, with i equal to start, and must not add an
    // empty name.
    if (i > start) out << v.mid(start, i - start);
  }
  return out;
}

// Compares whole names, so "btn" does not match an element whose only class is "btn-lg".
bool Node::hasClass(const QString& className) const { return classList().contains(className); }

// The list is a snapshot of borrowed pointers: it does not change when children are added or
// taken, but an entry dangles once its node is destroyed.
QList<Node*> Node::childNodes() const {
  QList<Node*> out;
  out.reserve(qsizetype(children_.size()));
  for (const auto& c : children_) out << c.get();
  return out;
}

int Node::indexInParent() const {
  if (!parent_) return -1;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return int(i);
  return -1;
}

Node* Node::appendChild(std::unique_ptr<Node> child) { return insertChild(childCount(), std::move(child)); }

// The index may run from 0 to childCount(), the latter meaning append; it is not checked. The
// returned pointer is borrowed, since the parent now owns the node.
Node* Node::insertChild(int index, std::unique_ptr<Node> child) {
  Q_ASSERT(!child->parent_);  // a node handed over is owned by nobody else
  child->parent_ = this;
  Node* raw = child.get();
  children_.insert(children_.begin() + index, std::move(child));
  return raw;
}

// The index must name an existing child. With children a, b, c, replacing index 1 by x, y leaves
// a, x, y, c and returns b. An empty list simply takes the child out.
std::unique_ptr<Node> Node::replaceChild(int index, std::vector<std::unique_ptr<Node>> nodes) {
  std::unique_ptr<Node> old = std::move(children_[size_t(index)]);
  old->parent_ = nullptr;
  children_.erase(children_.begin() + index);
  for (auto& n : nodes) {
    Q_ASSERT(!n->parent_);
    n->parent_ = this;
  }
  children_.insert(children_.begin() + index, std::make_move_iterator(nodes.begin()),
                   std::make_move_iterator(nodes.end()));
  return old;
}

// Ownership leaves the slot before erase, so erase drops an empty pointer and the subtree survives
// with the caller.
std::unique_ptr<Node> Node::takeChild(int index) {
  std::unique_ptr<Node> c = std::move(children_[size_t(index)]);
  children_.erase(children_.begin() + index);
  c->parent_ = nullptr;
  return c;
}

// A caller that ignores the result destroys the node and its subtree, which is how removeFirst and
// removeAll delete. The position is found by a linear search among the siblings.
std::unique_ptr<Node> Node::remove() {
  if (!parent_) return nullptr;
  return parent_->takeChild(indexInParent());
}

// A node does not count as its own ancestor.
bool Node::hasAncestor(const Node* ancestor) const {
  for (const Node* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

// The walk stops at the first match in document order. This node itself is not tested, only what
// lies below it.
Node* Node::querySelector(const QString& selector) const {
  const Selector* sel = cachedSelector(selector);
  if (!sel) return nullptr;
  const Node* found = nullptr;
  forEachDescendant(this, [&](const Node* n) {
    if (n->isElement() && sel->matches(n)) {
      found = n;
      return false;
    }
    return true;
  });
  return const_cast<Node*>(found);
}

QList<Node*> Node::querySelectorAll(const QString& selector) const {
  QList<Node*> out;
  const Selector* sel = cachedSelector(selector);
  if (!sel) return out;
  forEachDescendant(this, [&](const Node* n) {
    if (n->isElement() && sel->matches(n)) out << const_cast<Node*>(n);
    return true;
  });
  return out;
}

bool Node::removeFirst(const QString& selector) {
  Node* n = querySelector(selector);
  if (!n) return false;
  n->remove();
  return true;
}

// The count includes matches nested in other matches, so it can exceed the number of separate
// subtrees removed.
int Node::removeAll(const QString& selector) {
  const QList<Node*> found = querySelectorAll(selector);
  // Last first: a match inside another match goes before its ancestor, so no pointer dangles.
  for (qsizetype i = found.size() - 1; i >= 0; --i) found[i]->remove();
  return int(found.size());
}

// Comments below this node are left out, but text inside script and style elements is included.
QString Node::textContent() const {
  if (type_ == NodeType::Text || type_ == NodeType::Comment) return data_;
  QString out;
  forEachDescendant(this, [&](const Node* n) {
    if (n->isText()) out += n->data_;
    return true;
  });
  return out;
}

QString Node::outerHtml() const {
  QString out;
  switch (type_) {
    case NodeType::Document:
      serializeChildren(this, out);
      break;
    case NodeType::Element:
      writeStartTag(this, out);
      if (isVoidElement(this)) break;
      serializeChildren(this, out);
      out += QLatin1String("</");
      out += name_;
      out += u'>';
      break;
    default:
      writeLeaf(this, out);
  }
  return out;
}

// A void element yields an empty string even if children were appended to it, in agreement with
// outerHtml, which skips them too.
QString Node::innerHtml() const {
  QString out;
  if (type_ == NodeType::Element && isVoidElement(this)) return out;
  serializeChildren(this, out);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Document

Document::Document() : root_(std::make_unique<Node>(NodeType::Document)) {}

namespace {

// The output points into the bytes of utf8 (elementName reads tags from there), so the buffer must
// outlive the output.
GumboOutput* runGumbo(const GumboOptions& options, const QByteArray& utf8) {
  return gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
}

GumboOptions baseOptions() {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // parse errors are repaired; their list is never read
  return options;
}

}  // namespace

Document Document::parse(const QString& text) { return parse(text, nullptr); }

Document Document::parse(const QString& text, SourceOffsets* offsets) {
  Document doc;
  const QByteArray utf8 = text.toUtf8();
  const GumboOptions options = baseOptions();
  GumboOutput* output = runGumbo(options, utf8);
  const GumboDocument& gdoc = output->document->v.document;
  // Gumbo keeps the doctype as fields of the document, not among its children, so a node is made
  // for it and put first.
  if (gdoc.has_doctype) {
    auto doctype = std::make_unique<Node>(NodeType::Doctype);
    doctype->name_ = fromUtf8(gdoc.name);
    doc.root_->appendChild(std::move(doctype));
  }
  TreeBuilder::copyChildren(gdoc.children, doc.root_.get());
  // Must come before the output is destroyed, as it walks the gumbo tree and not the copy.
  if (offsets) *offsets = detail::sourceOffsetsOf(output, utf8);
  gumbo_destroy_output(&options, output);
  return doc;
}

// The context sets the parsing rules: a td tag survives with context "tr", whereas with the
// default div the parser drops the tag and keeps its text.
Document Document::parseFragment(const QString& text, const QString& context) {
  Document doc;
  doc.fragment_ = true;
  const QByteArray utf8 = text.toUtf8();
  GumboOptions options = baseOptions();
  const QByteArray ctx = context.toLower().toUtf8();
  options.fragment_context = gumbo_tag_enum(ctx.constData());
  // Without a known tag gumbo would not parse by these fragment rules, so unrecognised names are
  // treated as a div.
  if (options.fragment_context == GUMBO_TAG_UNKNOWN) options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  GumboOutput* output = runGumbo(options, utf8);
  // The fragment's nodes are the children of the html element the parser puts around them.
  if (output->root && output->root->type == GUMBO_NODE_ELEMENT)
    TreeBuilder::copyChildren(output->root->v.element.children, doc.root_.get());
  gumbo_destroy_output(&options, output);
  return doc;
}

Node* Document::documentElement() const {
  if (fragment_) return nullptr;
  // Searches instead of taking the first child, because a doctype or comments can stand before the
  // html element.
  for (int i = 0; i < root_->childCount(); ++i) {
    Node* c = root_->childAt(i);
    if (c->isElement() && c->tagName() == QLatin1String("html")) return c;
  }
  return nullptr;
}

// Looks at direct children only. A null parent is accepted, so head() and body() return nullptr
// for fragments without a check of their own.
static Node* childElement(const Node* parent, QLatin1String name) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->childCount(); ++i) {
    Node* c = parent->childAt(i);
    if (c->isElement() && c->tagName() == name) return c;
  }
  return nullptr;
}

Node* Document::head() const { return childElement(documentElement(), QLatin1String("head")); }
Node* Document::body() const { return childElement(documentElement(), QLatin1String("body")); }

// ---------------------------------------------------------------------------------------------
// Escaping

QString escapeText(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  const QChar* s = text.constData();
  while (i < n && s[i] != u'&' && s[i] != u'<' && s[i] != u'>' && s[i] != QChar(0xA0)) ++i;
  if (i == n) return text;
  QString out;
  out.reserve(n + 16);
  out.append(s, i);
  for (; i < n; ++i) {
    switch (s[i].unicode()) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'<':
        out += QLatin1String("&lt;");
        break;
      case u'>':
        out += QLatin1String("&gt;");
        break;
      case 0xA0:
        out += QLatin1String("&nbsp;");
        break;
      default:
        out += s[i];
    }
  }
  return out;
}

// Angle brackets stay as they are, since they cannot end a quoted value. Single quotes need no
// escape because writeStartTag always puts double quotes around the value.
QString escapeAttribute(const QString& value) {
  qsizetype i = 0;
  const qsizetype n = value.size();
  const QChar* s = value.constData();
  while (i < n && s[i] != u'&' && s[i] != u'"' && s[i] != QChar(0xA0)) ++i;
  if (i == n) return value;
  QString out;
  out.reserve(n + 16);
  out.append(s, i);
  for (; i < n; ++i) {
    switch (s[i].unicode()) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'"':
        out += QLatin1String("&quot;");
        break;
      case 0xA0:
        out += QLatin1String("&nbsp;");
        break;
      default:
        out += s[i];
    }
  }
  return out;
}

}  // namespace html
