// A small HTML DOM over gumbo: parse whole documents or fragments, query with simple CSS
// selectors, change the tree, and serialise it back as HTML.
//
// Nodes own their children. Parsing never fails: like a browser, the parser repairs whatever it
// is given. Serialising follows the HTML fragment serialisation rules, so a fragment comes back
// without any html, head or body element that it did not have.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace html {

struct SourceOffsets;

enum class NodeType { Document, Element, Text, Comment, Doctype };

// Element namespaces; foreign content (inline SVG, MathML) keeps its own element names.
enum class Namespace { Html, Svg, MathMl };

struct Attribute {
  QString name;  // qualified name as written in HTML ("class", "xlink:href")
  QString value;
  bool operator==(const Attribute&) const = default;
};

class Node {
 public:
  explicit Node(NodeType type);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  static std::unique_ptr<Node> createElement(const QString& tagName, Namespace ns = Namespace::Html);
  static std::unique_ptr<Node> createText(const QString& data);
  static std::unique_ptr<Node> createComment(const QString& data);

  NodeType type() const { return type_; }
  bool isElement() const { return type_ == NodeType::Element; }
  bool isText() const { return type_ == NodeType::Text; }

  // Element name: lower case for HTML elements, the adjusted case for SVG ("foreignObject").
  // For a doctype its name ("html"); empty for other nodes.
  const QString& tagName() const { return name_; }
  Namespace elementNamespace() const { return ns_; }

  // Character data of text and comment nodes.
  const QString& data() const { return data_; }
  void setData(const QString& data) { data_ = data; }

  // Attributes, in source order.
  const QList<Attribute>& attributes() const { return attributes_; }
  bool hasAttribute(const QString& name) const;
  QString attribute(const QString& name, const QString& fallback = {}) const;
  void setAttribute(const QString& name, const QString& value);
  void removeAttribute(const QString& name);
  // The class attribute split at ASCII white space.
  QStringList classList() const;
  bool hasClass(const QString& className) const;

  // Tree.
  Node* parent() const { return parent_; }
  int childCount() const { return int(children_.size()); }
  Node* childAt(int index) const { return children_[size_t(index)].get(); }
  QList<Node*> childNodes() const;
  int indexInParent() const;  // -1 without a parent
  Node* appendChild(std::unique_ptr<Node> child);
  Node* insertChild(int index, std::unique_ptr<Node> child);
  // Replaces the child at `index` with `nodes` (in order); returns the replaced child.
  std::unique_ptr<Node> replaceChild(int index, std::vector<std::unique_ptr<Node>> nodes);
  std::unique_ptr<Node> takeChild(int index);
  // Detaches this node from its parent and hands it over (nullptr when it has no parent).
  std::unique_ptr<Node> remove();
  // True when `ancestor` is this node's parent, grandparent, ...
  bool hasAncestor(const Node* ancestor) const;

  // Selector queries over the descendants of this node, in document order. An invalid selector
  // matches nothing (and says so once on the warning output).
  Node* querySelector(const QString& selector) const;
  QList<Node*> querySelectorAll(const QString& selector) const;
  // Removes the first matching descendant; false when there is none.
  bool removeFirst(const QString& selector);
  // Removes every matching descendant (with everything inside); returns how many matched.
  int removeAll(const QString& selector);

  // The concatenated text of all descendant text nodes (the node's own data for text/comment).
  QString textContent() const;
  // HTML of the node itself, and of its children.
  QString outerHtml() const;
  QString innerHtml() const;

 private:
  friend class Document;
  friend class TreeBuilder;

  NodeType type_;
  Namespace ns_ = Namespace::Html;
  QString name_;
  QString data_;
  QList<Attribute> attributes_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
};

// A parsed tree: a whole document (html, head and body always present) or a fragment (only what
// the text held). The root is a node of type Document whose children are the top-level nodes.
class Document {
 public:
  Document();
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;

  // Parses `html` as a complete document.
  static Document parse(const QString& html);
  // The same, and where its nodes stand in `html` (sourceOffsets, segments.h) from the same parse.
  static Document parse(const QString& html, SourceOffsets* offsets);
  // Parses `html` as the content of an element named `context` (a div by default): nothing is
  // added around it.
  static Document parseFragment(const QString& html, const QString& context = QStringLiteral("div"));

  Node* root() const { return root_.get(); }
  bool isFragment() const { return fragment_; }
  // The html, head and body elements of a document; nullptr when absent (always for fragments).
  Node* documentElement() const;
  Node* head() const;
  Node* body() const;

  Node* querySelector(const QString& selector) const { return root_->querySelector(selector); }
  QList<Node*> querySelectorAll(const QString& selector) const { return root_->querySelectorAll(selector); }

  // The whole tree as HTML: doctype (when the text had one) and the html element for a
  // document, the top-level nodes for a fragment.
  QString outerHtml() const { return root_->innerHtml(); }

 private:
  std::unique_ptr<Node> root_;
  bool fragment_ = false;
};

// Escaping used by the serialiser: text content, and attribute values in double quotes.
QString escapeText(const QString& text);
QString escapeAttribute(const QString& value);

}  // namespace html
