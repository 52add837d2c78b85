#include "app/modules/chat/widgets/answer/answer_segments.h"

#include <QSet>

#include "platform/html/dom.h"

namespace {

bool isBlockElement(const html::Node* n) {
  if (!n->isElement()) return false;
  static const QSet<QString> kBlocks = {
      "address", "article", "aside",  "blockquote", "center", "details", "dialog", "dd",     "div",
      "dl",      "dt",      "fieldset", "figcaption", "figure", "footer", "form",   "h1",     "h2",
      "h3",      "h4",      "h5",     "h6",         "header", "hgroup",  "hr",     "li",     "main",
      "nav",     "ol",      "p",      "pre",        "section", "summary", "table", "ul",     "tbody",
      "thead",   "tfoot",   "tr",     "td",         "th",     "caption", "menu"};
  return kBlocks.contains(n->tagName());
}

// Containers followed into: they draw nothing of their own, so cutting them apart shows the same.
bool isTransparentContainer(const html::Node* n) {
  static const QSet<QString> kContainers = {"div", "section", "article", "main", "header", "footer", "aside",
                                            "nav", "center", "figure", "body", "html"};
  return n->isElement() && kContainers.contains(n->tagName());
}

bool isExtension(const html::Node* n) {
  return n->isElement() && n->elementNamespace() == html::Namespace::Html &&
         (n->tagName() == QLatin1String("table") || n->tagName() == QLatin1String("img"));
}

bool isBlank(const QString& s) {
  for (QChar c : s)
    if (!c.isSpace()) return false;
  return true;
}

// Deeper than this, a container is kept whole (its tables and images are then not taken out).
constexpr int kMaxDepth = 48;

struct Piece {
  const html::Node* node;
  QList<const html::Node*> chain;  // the containers around it, outermost first
  bool isInline;
  QString html;
};

class Splitter {
 public:
  Splitter(const html::Node* root, int softLimit) : limit_(softLimit) {
    // Every element that holds a table or an image is cut around it.
    for (const html::Node* ext : root->querySelectorAll(QStringLiteral("table, img"))) {
      for (const html::Node* p = ext->parent(); p && p != root && !holders_.contains(p); p = p->parent())
        holders_.insert(p);
    }
  }

  QList<AnswerSegment> run(const html::Node* root) {
    QList<const html::Node*> chain;
    walk(root, chain, 0);
    closeRun();
    return out_;
  }

 private:
  bool hasBlockChild(const html::Node* n) const {
    for (int i = 0; i < n->childCount(); ++i)
      if (isBlockElement(n->childAt(i))) return true;
    return false;
  }

  void walk(const html::Node* parent, QList<const html::Node*>& chain, int depth) {
    const int count = parent->childCount();
    for (int i = 0; i < count; ++i) {
      const html::Node* c = parent->childAt(i);
      if (c->type() == html::NodeType::Comment || c->type() == html::NodeType::Doctype) continue;
      if (c->isText()) {
        if (isBlank(c->data()) && blankBetweenBlocks(parent, i)) continue;
        addPiece({c, chain, true, c->outerHtml()});
        continue;
      }
      if (!c->isElement()) continue;
      if (isExtension(c)) {
        addExtension(c);
        continue;
      }
      const bool follow = depth < kMaxDepth && c->childCount() > 0 &&
                          (holders_.contains(c) || (isTransparentContainer(c) && hasBlockChild(c)));
      if (follow) {
        chain.append(c);
        walk(c, chain, depth + 1);
        chain.removeLast();
      } else {
        addPiece({c, chain, !isBlockElement(c), c->outerHtml()});
      }
    }
  }

  // Blank text beside a block (or at either end) shows nothing.
  static bool blankBetweenBlocks(const html::Node* parent, int index) {
    auto neighbour = [parent](int i, int step) -> const html::Node* {
      for (i += step; i >= 0 && i < parent->childCount(); i += step) {
        const html::Node* n = parent->childAt(i);
        if (n->type() != html::NodeType::Comment) return n;
      }
      return nullptr;
    };
    const html::Node* before = neighbour(index, -1);
    const html::Node* after = neighbour(index, +1);
    return !before || !after || isBlockElement(before) || isBlockElement(after) || isExtension(before) ||
           isExtension(after);
  }

  void addPiece(Piece p) {
    // A run ends only between blocks: two inline neighbours stay in one line box.
    if (!run_.isEmpty() && runSize_ >= limit_ && !(run_.last().isInline && p.isInline)) closeRun();
    runSize_ += int(p.html.size());
    run_.append(std::move(p));
  }

  void addExtension(const html::Node* e) {
    closeRun();
    AnswerSegment s;
    s.kind = e->tagName() == QLatin1String("table") ? AnswerSegment::Kind::table : AnswerSegment::Kind::image;
    s.html = e->outerHtml();
    if (s.kind == AnswerSegment::Kind::image) s.src = e->attribute(QStringLiteral("src")).trimmed();
    s.element = e;
    out_.append(std::move(s));
  }

  static QString startTag(const html::Node* e) {
    QString t = u'<' + e->tagName();
    for (const html::Attribute& a : e->attributes())
      t += u' ' + a.name + QStringLiteral("=\"") + html::escapeAttribute(a.value) + u'"';
    return t + u'>';
  }

  void closeRun() {
    if (run_.isEmpty()) return;
    bool visible = false;
    for (const Piece& p : run_)
      if (!(p.node->isText() && isBlank(p.node->data()))) visible = true;
    if (visible) {
      QString html;
      html.reserve(runSize_ + 64);
      QList<const html::Node*> open;
      for (const Piece& p : run_) {
        qsizetype common = 0;
        while (common < open.size() && common < p.chain.size() && open[common] == p.chain[common]) ++common;
        while (open.size() > common) html += QStringLiteral("</") + open.takeLast()->tagName() + u'>';
        for (qsizetype k = common; k < p.chain.size(); ++k) {
          html += startTag(p.chain[k]);
          open.append(p.chain[k]);
        }
        html += p.html;
      }
      while (!open.isEmpty()) html += QStringLiteral("</") + open.takeLast()->tagName() + u'>';
      AnswerSegment s;
      s.kind = AnswerSegment::Kind::text;
      s.html = std::move(html);
      out_.append(std::move(s));
    }
    run_.clear();
    runSize_ = 0;
  }

  int limit_;
  QSet<const html::Node*> holders_;
  QList<Piece> run_;
  int runSize_ = 0;
  QList<AnswerSegment> out_;
};

}  // namespace

QList<AnswerSegment> splitAnswer(const html::Node* root, int softLimit) {
  if (!root) return {};
  return Splitter(root, softLimit).run(root);
}

QList<QStringList> parseTableRows(const html::Node* table) {
  QList<QStringList> rows;
  if (!table) return rows;
  qsizetype widest = 0;
  for (const html::Node* tr : table->querySelectorAll(QStringLiteral("tr"))) {
    QStringList cells;
    for (const html::Node* cell : tr->querySelectorAll(QStringLiteral("td, th"))) cells << cell->textContent().trimmed();
    if (cells.isEmpty()) continue;
    widest = std::max(widest, cells.size());
    rows << cells;
  }
  for (QStringList& r : rows)
    while (r.size() < widest) r << QString();
  return rows;
}
