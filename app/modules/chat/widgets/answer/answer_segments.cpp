#include "app/modules/chat/widgets/answer/answer_segments.h"

#include <QHash>
#include <QSet>
#include <array>
#include <utility>

#include "app/modules/chat/widgets/answer/answer_html.h"
#include "platform/html/dom.h"
#include "platform/html/segments.h"

namespace {

bool isBlockElement(const html::Node* n) {
  if (!n->isElement()) return false;
  static const QSet<QString> kBlocks = {
      "address", "article", "aside",    "blockquote", "center",  "details", "dialog", "dd", "div",
      "dl",      "dt",      "fieldset", "figcaption", "figure",  "footer",  "form",   "h1", "h2",
      "h3",      "h4",      "h5",       "h6",         "header",  "hgroup",  "hr",     "li", "main",
      "nav",     "ol",      "p",        "pre",        "section", "summary", "table",  "ul", "tbody",
      "thead",   "tfoot",   "tr",       "td",         "th",      "caption", "menu"};
  return kBlocks.contains(n->tagName());
}

// Containers followed into: they draw nothing of their own, so cutting them apart shows the same.
bool isTransparentContainer(const html::Node* n) {
  static const QSet<QString> kContainers = {"div",    "section", "article", "main",   "header",
                                            "footer", "aside",   "nav",     "center", "figure"};
  return n->isElement() && n->elementNamespace() == html::Namespace::Html && kContainers.contains(n->tagName());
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

QString startTag(const html::Node* e) {
  QString t = u'<' + e->tagName();
  for (const html::Attribute& a : e->attributes())
    t += u' ' + a.name + QStringLiteral("=\"") + html::escapeAttribute(a.value) + u'"';
  return t + u'>';
}

// Cut points of a long block: spaces, not the no-break kind.
bool isCutSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Characters a text takes as HTML (as escapeText writes it, near enough to size pieces by).
int escapedLength(QChar c) {
  switch (c.unicode()) {
    case '&':
      return 5;
    case '<':
    case '>':
      return 4;
    case 0xa0:
      return 6;
    default:
      return 1;
  }
}

// The start tag of a piece of a cut block: the block's own, with the margins that would stand
// between two pieces taken away.
QString pieceStartTag(const html::Node* e, bool first, bool last) {
  QString extra;
  if (!first) extra += QStringLiteral("margin-top: 0px;");
  if (!last) extra += QStringLiteral("margin-bottom: 0px;");
  QString t = u'<' + e->tagName();
  bool styled = false;
  for (const html::Attribute& a : e->attributes()) {
    QString value = a.value;
    if (a.name == QLatin1String("style")) {
      styled = true;
      if (!extra.isEmpty()) value = value.trimmed().isEmpty() ? extra : value.trimmed() + u';' + extra;
    }
    t += u' ' + a.name + QStringLiteral("=\"") + html::escapeAttribute(value) + u'"';
  }
  if (!styled && !extra.isEmpty()) t += QStringLiteral(" style=\"") + extra + u'"';
  return t + u'>';
}

// What a piece weighs in a run: the characters of its text, not of its markup, so that links or
// emphasis put into an answer when it ends (the keyword links) leave its runs where they were and
// only the runs they are in are rendered again.
int textWeight(const QString& html) {
  int n = 0;
  bool inTag = false;
  for (const QChar c : html) {
    if (inTag) {
      inTag = c != u'>';
    } else if (c == u'<') {
      inTag = true;
    } else {
      ++n;
    }
  }
  return n;
}

// One piece of a long block: its HTML, and where it starts in the block (piece 0 at its start): before
// the child `child`, at `offset` in it when that is a text.
struct BlockPiece {
  QString html;
  int child = -1;
  qsizetype offset = 0;
};

// The pieces a long block is laid out in, each about `pieceSize` characters of text (as
// `textWeight` counts them): the block is cut after a run of spaces of the text directly in it,
// so no word, entity, link or other inline element is cut, at the last such place that keeps the
// piece within its size (failing that, the first one). The markup of links and emphasis weighs
// nothing, so the keyword links put in when an answer ends leave the cuts where they were. Fewer
// than two pieces (nowhere to cut): the block stays whole. Each cut depends only on what follows
// the cut before it, so the rest of a block after one of its cuts is cut as the whole block is
// there: `rest` says `e` is such a rest (its first piece goes on with the piece before, and it is
// one piece when it is short).
QList<BlockPiece> cutLongBlock(const html::Node* e, int pieceSize, bool rest = false) {
  struct Place {
    int child;  // the cut comes before this child's text at `offset` (0 for an element)
    qsizetype offset;
    qsizetype runWeight;  // the weight before the run of spaces it follows
    qsizetype weight;     // and after it
    qsizetype contents;   // characters and elements that show, before it
  };
  QList<Place> places;
  qsizetype weight = 0, contents = 0;
  bool inRun = false;
  qsizetype runWeight = 0;
  for (int i = 0; i < e->childCount(); ++i) {
    const html::Node* c = e->childAt(i);
    if (c->type() == html::NodeType::Comment) continue;
    if (!c->isText()) {
      if (inRun) places.append({i, 0, runWeight, weight, contents});
      inRun = false;
      ++contents;
      weight += textWeight(c->outerHtml());
      continue;
    }
    const QString t = c->data();
    for (qsizetype k = 0; k < t.size(); ++k) {
      if (isCutSpace(t[k])) {
        if (!inRun) runWeight = weight;
        inRun = true;
      } else {
        if (inRun) places.append({i, k, runWeight, weight, contents});
        inRun = false;
        ++contents;
      }
      weight += escapedLength(t[k]);
    }
  }
  // The places cut at, picked from the start.
  QList<const Place*> cuts;
  qsizetype startWeight = 0, startContents = 0;
  for (qsizetype j = 0; j < places.size() && weight - startWeight > pieceSize;) {
    qsizetype best = -1;
    for (; j < places.size(); ++j) {
      const Place& pl = places[j];
      if (pl.contents <= startContents) continue;  // a piece is not cut off before it shows anything
      if (pl.runWeight - startWeight > pieceSize) {
        if (best < 0) best = j;
        break;
      }
      best = j;
    }
    if (best < 0) break;
    cuts.append(&places[best]);
    startWeight = places[best].weight;
    startContents = places[best].contents;
    j = best + 1;
  }
  if (cuts.isEmpty() && !rest) return {};
  QList<BlockPiece> out{BlockPiece{}};
  QString cur;
  qsizetype next = 0;  // the next cut
  auto cutHere = [&](int child, qsizetype offset) {
    out.last().html = std::exchange(cur, QString());
    out.append({QString(), child, offset});
    ++next;
  };
  for (int i = 0; i < e->childCount(); ++i) {
    const html::Node* c = e->childAt(i);
    if (c->type() == html::NodeType::Comment) continue;
    if (!c->isText()) {
      if (next < cuts.size() && cuts[next]->child == i) cutHere(i, 0);
      cur += c->outerHtml();
      continue;
    }
    const QString t = c->data();
    qsizetype from = 0;
    while (next < cuts.size() && cuts[next]->child == i) {
      cur += html::escapeText(t.mid(from, cuts[next]->offset - from));
      from = cuts[next]->offset;
      cutHere(i, from);
    }
    cur += html::escapeText(t.mid(from));
  }
  out.last().html = std::move(cur);
  const QString end = QStringLiteral("</") + e->tagName() + u'>';
  for (qsizetype i = 0; i < out.size(); ++i)
    out[i].html = pieceStartTag(e, i == 0 && !rest, i == out.size() - 1) + out[i].html + end;
  return out;
}

// Where the pieces of a long text (one text node standing directly in the answer's containers,
// outside any block) start, the first at 0: it is cut as cutLongBlock cuts a block, after a run of
// spaces, each piece about `pieceSize` characters as they weigh in HTML. A cut stays where it is
// whatever text is appended once a piece follows the one it starts (the piece before it then ends
// at the last place that keeps it within its size, or at the first place when none does).
QList<qsizetype> longTextCuts(const QString& t, int pieceSize) {
  struct Place {
    qsizetype offset;     // the cut comes before this character
    qsizetype runWeight;  // the weight before the run of spaces it follows
    qsizetype weight;     // and after it
  };
  QList<Place> places;
  qsizetype weight = 0, runWeight = 0;
  bool inRun = false, shown = false;
  for (qsizetype k = 0; k < t.size(); ++k) {
    if (isCutSpace(t[k])) {
      if (!inRun) runWeight = weight;
      inRun = true;
    } else {
      // A piece is not cut off before it shows anything.
      if (inRun && shown) places.append({k, runWeight, weight});
      inRun = false;
      shown = true;
    }
    weight += escapedLength(t[k]);
  }
  QList<qsizetype> starts{0};
  qsizetype startWeight = 0;
  for (qsizetype j = 0; j < places.size() && weight - startWeight > pieceSize;) {
    qsizetype best = -1;
    for (; j < places.size(); ++j) {
      if (places[j].runWeight - startWeight > pieceSize) {
        if (best < 0) best = j;
        break;
      }
      best = j;
    }
    if (best < 0) break;
    starts.append(places[best].offset);
    startWeight = places[best].weight;
    j = best + 1;
  }
  return starts;
}

// A block laid out in pieces when it is long: a paragraph of inline content only (other blocks may
// draw a box or a marker that would show once per piece).
bool isCuttableBlock(const html::Node* n) {
  if (!n->isElement() || n->elementNamespace() != html::Namespace::Html) return false;
  if (n->tagName() != QLatin1String("p")) return false;
  for (int i = 0; i < n->childCount(); ++i)
    if (isBlockElement(n->childAt(i)) || isExtension(n->childAt(i))) return false;
  return true;
}

// Deeper than this, a container is kept whole (its tables and images are then not taken out).
constexpr int kMaxDepth = 48;

// One container a piece stands in. The id tells two containers with the same tag apart.
struct Link {
  int id;
  QString name;
  QString startTag;
  bool transparent;
  bool operator==(const Link& o) const { return id == o.id; }
};
using Chain = QList<Link>;

// One unit of the answer: a node that is not followed into (with the containers around it), or a
// table or image.
struct Piece {
  Chain chain;
  bool isInline = false;
  bool blank = false;  // whitespace-only text
  // A piece of a long block cut in several: its number (0 the first), -1 for a whole node. Each
  // piece is a segment of its own, except that the pieces of a long text outside any block go on
  // the line of what stands before and after the text: its first piece may join the run before
  // it (`joinsBefore`), and what follows its last piece may join that one (`joinsAfter`).
  int part = -1;
  bool joinsBefore = false;
  bool joinsAfter = false;
  bool lastPart = false;     // a piece of a long block: the last one
  qsizetype textOffset = 0;  // a piece of a long text: where it starts in the text
  // A piece of a long block: where it starts in the block (BlockPiece).
  int blockChild = -1;
  qsizetype blockOffset = 0;
  QString html;
  std::optional<AnswerSegment> extension;
  const html::Node* node = nullptr;  // in the tree it was made from (valid while that tree lives)
};

// Walks a prepared tree into pieces.
class Walker {
 public:
  Walker(const html::Node* root, int* nextId) : nextId_(nextId) {
    // Every element that holds a table or an image is cut around it.
    for (const html::Node* ext : root->querySelectorAll(QStringLiteral("table, img"))) {
      for (const html::Node* p = ext->parent(); p && p != root && !holders_.contains(p); p = p->parent())
        holders_.insert(p);
    }
  }

  // `forced`: elements followed into whatever they hold, with the link each stands for.
  // `continuedPart`: the text the walk starts with goes on with a long text cut in pieces, of which
  // it is the piece of this number (-1: it does not). `continuedBlock`: the block the walk starts
  // in is the rest of a long block cut in pieces, from its piece `continuedPart` on.
  QList<Piece> run(const html::Node* root, const QHash<const html::Node*, Link>& forced = {}, int continuedPart = -1,
                   const html::Node* continuedBlock = nullptr) {
    forced_ = forced;
    continuedBlock_ = continuedBlock;
    continuedPart_ = continuedBlock ? -1 : continuedPart;
    blockPart_ = continuedBlock ? continuedPart : 0;
    continuationFailed_ = continuedBlock != nullptr;  // until the walk meets it
    Chain chain;
    walk(root, chain, 0);
    return std::move(out_);
  }
  // The block the walk was to go on with was not there, or could not be cut as the rest of one
  // (what came into it since has it laid out otherwise).
  bool continuationFailed() const { return continuationFailed_; }

 private:
  static bool hasBlockChild(const html::Node* n) {
    for (int i = 0; i < n->childCount(); ++i)
      if (isBlockElement(n->childAt(i))) return true;
    return false;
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

  void walk(const html::Node* parent, Chain& chain, int depth) {
    const int count = parent->childCount();
    for (int i = 0; i < count; ++i) {
      const html::Node* c = parent->childAt(i);
      if (c->type() == html::NodeType::Comment || c->type() == html::NodeType::Doctype) continue;
      if (c->isText()) {
        const bool blank = isBlank(c->data());
        if (blank && blankBetweenBlocks(parent, i)) continue;
        Piece p;
        p.chain = chain;
        p.isInline = true;
        p.blank = blank;
        p.node = c;
        // A long text outside any block (an answer of bare text) is laid out in pieces, as a long
        // paragraph is; so is the rest of one that a streamed parse starts in.
        const int firstPart = std::exchange(continuedPart_, -1);
        if (!blank && (firstPart >= 0 || c->data().size() > kAnswerBlockSplitLimit)) {
          const QString t = c->data();
          const QList<qsizetype> starts = longTextCuts(t, kAnswerBlockPieceSize);
          if (firstPart >= 0 || starts.size() > 1) {
            for (qsizetype k = 0; k < starts.size(); ++k) {
              const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : t.size();
              Piece part = p;
              part.html = html::escapeText(t.mid(starts[k], end - starts[k]));
              part.part = std::max(0, firstPart) + int(k);
              part.joinsBefore = part.part == 0;
              part.joinsAfter = k == starts.size() - 1;
              part.textOffset = starts[k];
              out_.append(std::move(part));
            }
            continue;
          }
        }
        p.html = c->outerHtml();
        out_.append(std::move(p));
        continue;
      }
      if (!c->isElement()) continue;
      if (isExtension(c)) {
        continuedPart_ = -1;
        AnswerSegment s;
        s.kind = c->tagName() == QLatin1String("table") ? AnswerSegment::Kind::table : AnswerSegment::Kind::image;
        s.html = c->outerHtml();
        if (s.kind == AnswerSegment::Kind::image) s.src = c->attribute(QStringLiteral("src")).trimmed();
        s.element = c;
        Piece p;
        p.chain = chain;
        p.extension = std::move(s);
        p.node = c;
        out_.append(std::move(p));
        continue;
      }
      if (c == continuedBlock_) {
        continuedPart_ = -1;
        if (holders_.contains(c) || !isCuttableBlock(c)) {
          continuationFailed_ = true;
          continue;
        }
        continuationFailed_ = false;
        Piece p;
        p.chain = chain;
        p.node = c;
        appendBlockPieces(p, cutLongBlock(c, kAnswerBlockPieceSize, true), blockPart_);
        continue;
      }
      const auto forced = forced_.constFind(c);
      const bool follow =
          forced != forced_.constEnd() || (depth < kMaxDepth && c->childCount() > 0 &&
                                           (holders_.contains(c) || (isTransparentContainer(c) && hasBlockChild(c))));
      if (follow) {
        chain.append(forced != forced_.constEnd()
                         ? *forced
                         : Link{(*nextId_)++, c->tagName(), startTag(c), isTransparentContainer(c)});
        walk(c, chain, depth + 1);
        chain.removeLast();
      } else {
        continuedPart_ = -1;
        Piece p;
        p.chain = chain;
        p.isInline = !isBlockElement(c);
        p.html = c->outerHtml();
        p.node = c;
        if (p.html.size() > kAnswerBlockSplitLimit && textWeight(p.html) > kAnswerBlockSplitLimit &&
            isCuttableBlock(c)) {
          const QList<BlockPiece> parts = cutLongBlock(c, kAnswerBlockPieceSize);
          if (!parts.isEmpty()) {
            appendBlockPieces(p, parts, 0);
            continue;
          }
        }
        out_.append(std::move(p));
      }
    }
  }

  void appendBlockPieces(const Piece& whole, const QList<BlockPiece>& parts, int firstPart) {
    for (qsizetype k = 0; k < parts.size(); ++k) {
      Piece part = whole;
      part.html = parts[k].html;
      part.part = firstPart + int(k);
      part.lastPart = k == parts.size() - 1;
      part.blockChild = parts[k].child;
      part.blockOffset = parts[k].offset;
      out_.append(std::move(part));
    }
  }

  int* nextId_;
  int continuedPart_ = -1;
  const html::Node* continuedBlock_ = nullptr;
  int blockPart_ = 0;
  bool continuationFailed_ = false;
  QSet<const html::Node*> holders_;
  QHash<const html::Node*, Link> forced_;
  QList<Piece> out_;
};

// Groups pieces into segments: runs of text up to the soft limit, cut only between blocks, and
// the tables and images on their own. A run is closed by the piece after it (or a table or image),
// so the segments before the last run stay what they are whatever pieces follow: `lastRunAt` gets
// the index of the last run's first piece (the count of pieces when there is no open run) and
// `beforeLastRun` the count of segments before it.
QList<AnswerSegment> groupPieces(const QList<const Piece*>& pieces, int limit, qsizetype* lastRunAt = nullptr,
                                 qsizetype* beforeLastRun = nullptr) {
  QList<AnswerSegment> out;
  QList<const Piece*> run;
  qsizetype runAt = 0;
  int runSize = 0;   // text characters
  int htmlSize = 0;  // and the HTML they come with
  auto closeRun = [&] {
    if (run.isEmpty()) return;
    bool visible = false;
    for (const Piece* p : run)
      if (!p->blank) visible = true;
    if (visible) {
      QString html;
      html.reserve(htmlSize + 64);
      Chain open;
      for (const Piece* p : run) {
        qsizetype common = 0;
        while (common < open.size() && common < p->chain.size() && open[common] == p->chain[common]) ++common;
        while (open.size() > common) html += QStringLiteral("</") + open.takeLast().name + u'>';
        for (qsizetype k = common; k < p->chain.size(); ++k) {
          html += p->chain[k].startTag;
          open.append(p->chain[k]);
        }
        html += p->html;
      }
      while (!open.isEmpty()) html += QStringLiteral("</") + open.takeLast().name + u'>';
      AnswerSegment s;
      s.html = std::move(html);
      s.continued = run.first()->part > 0;
      out.append(std::move(s));
    }
    run.clear();
    runSize = 0;
    htmlSize = 0;
  };
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const Piece& p = *pieces[i];
    if (p.extension) {
      closeRun();
      out.append(*p.extension);
      continue;
    }
    // A run ends only between blocks: two inline neighbours stay in one line box. A piece of a cut
    // block is a run of its own (a long text's first piece may go on the run before it, and what
    // follows its last piece on that one).
    if (!run.isEmpty() && ((runSize >= limit && !(run.last()->isInline && p.isInline)) ||
                           (p.part >= 0 && !p.joinsBefore) || (run.last()->part >= 0 && !run.last()->joinsAfter)))
      closeRun();
    if (run.isEmpty()) runAt = i;
    runSize += textWeight(p.html);
    htmlSize += int(p.html.size());
    run.append(&p);
  }
  if (lastRunAt) *lastRunAt = run.isEmpty() ? pieces.size() : runAt;
  if (beforeLastRun) *beforeLastRun = out.size();
  closeRun();
  return out;
}

QList<const Piece*> pointersTo(const QList<Piece>& pieces, qsizetype from = 0) {
  QList<const Piece*> out;
  out.reserve(pieces.size() - from);
  for (qsizetype i = from; i < pieces.size(); ++i) out.append(&pieces[i]);
  return out;
}

// The elements and the text nodes under `root`, each in document order.
void nodesInOrder(const html::Node* root, QList<const html::Node*>* elements, QList<const html::Node*>* texts) {
  std::vector<std::pair<const html::Node*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next >= node->childCount()) {
      stack.pop_back();
      continue;
    }
    const html::Node* c = node->childAt(next++);
    if (c->isText()) texts->append(c);
    if (!c->isElement()) continue;
    elements->append(c);
    if (c->childCount() > 0) stack.emplace_back(c, 0);
  }
}

// What a character reference (or a `&` that is none), as it stands in a text, decodes to there.
QString decodedReference(const QString& reference) {
  static thread_local QHash<QString, QString> known;
  if (const auto it = known.constFind(reference); it != known.constEnd()) return *it;
  if (known.size() > 512) known.clear();
  const QString decoded = html::Document::parseFragment(reference).root()->textContent();
  known.insert(reference, decoded);
  return decoded;
}

bool isAsciiAlnum(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// Where the character `k` of a text node's data comes from in `source`, the node's first
// character coming from `start`: the source is read along with the data, each character
// reference as what it decodes to. -1 when the two part ways before (the text was changed, or it
// does not come from there alone), or when `k` falls inside a reference.
qsizetype sourceOffsetIn(const QString& source, qsizetype start, const QString& data, qsizetype k) {
  qsizetype i = start;
  qsizetype j = 0;
  while (j < k) {
    if (i >= source.size() || j >= data.size()) return -1;
    const QChar c = source[i];
    if (c == u'&') {
      // A reference is a name or number and may end in ';': nothing after it changes what it
      // decodes to.
      qsizetype end = i + 1;
      while (end < source.size() && end - i < 64 && (isAsciiAlnum(source[end]) || source[end] == u'#')) ++end;
      if (end >= source.size() || end - i >= 64) return -1;
      if (source[end] == u';') ++end;
      const QString decoded = decodedReference(source.mid(i, end - i));
      if (decoded.isEmpty() || QStringView(data).mid(j, decoded.size()) != decoded) return -1;
      i = end;
      j += decoded.size();
    } else if (c == u'\r') {
      // The parser reads a line end as one \n.
      if (data[j] != u'\n') return -1;
      i += i + 1 < source.size() && source[i + 1] == u'\n' ? 2 : 1;
      ++j;
    } else {
      // A tag (a '<' is one before a letter, '!', '/' or '?'), or a character the parser drops.
      const bool tag = c == u'<' && (i + 1 >= source.size() || source[i + 1].isLetter() || source[i + 1] == u'!' ||
                                     source[i + 1] == u'/' || source[i + 1] == u'?');
      if (tag || c == QChar(0) || data[j] != c) return -1;
      ++i;
      ++j;
    }
  }
  return j == k ? i : -1;
}

}  // namespace

QList<AnswerSegment> splitAnswer(const html::Node* root, int softLimit) {
  if (!root) return {};
  int ids = 0;
  const QList<Piece> pieces = Walker(root, &ids).run(root);
  return groupPieces(pointersTo(pieces), softLimit);
}

QList<QStringList> parseTableRows(const html::Node* table) {
  QList<QStringList> rows;
  if (!table) return rows;
  qsizetype widest = 0;
  for (const html::Node* tr : table->querySelectorAll(QStringLiteral("tr"))) {
    QStringList cells;
    for (const html::Node* cell : tr->querySelectorAll(QStringLiteral("td, th")))
      cells << cell->textContent().trimmed();
    if (cells.isEmpty()) continue;
    widest = std::max(widest, cells.size());
    rows << cells;
  }
  for (QStringList& r : rows)
    while (r.size() < widest) r << QString();
  return rows;
}

// --- splitter ---

struct AnswerSplitter::State {
  int nextId = 0;
  // The kept part: the text before the point the next parse starts at (the first keptLength
  // characters of keptSource), its pieces, and the containers open at that point.
  QString keptSource;
  qsizetype keptLength = 0;
  QList<Piece> keptPieces;
  // The segments of the kept pieces before their last run (final), and where that run starts.
  QList<AnswerSegment> keptSegments;
  qsizetype lastRunAt = 0;
  int softLimit = -1;
  Chain chain;
  // The kept part ends inside a long text or a long block cut in pieces, where this piece of it
  // starts (-1: at a tag).
  int continuedPart = -1;
  // The start tag of that block, as the text had it (empty: the kept part ends in no block).
  QString blockTag;
  // Which of the blocks removed only once (source list, ads, banner) the kept part already lost.
  std::array<bool, 3> removed{false, false, false};
};

AnswerSplitter::AnswerSplitter() : d(std::make_unique<State>()) {}
AnswerSplitter::~AnswerSplitter() = default;

void AnswerSplitter::reset() {
  d->keptSource.clear();
  d->keptLength = 0;
  d->keptPieces.clear();
  d->keptSegments.clear();
  d->lastRunAt = 0;
  d->chain.clear();
  d->continuedPart = -1;
  d->blockTag.clear();
  d->removed = {false, false, false};
}

qsizetype AnswerSplitter::keptLength() const { return d->keptLength; }

AnswerSplitter::Result AnswerSplitter::split(const QString& answerHtml, bool streaming, int softLimit) {
  const qsizetype kept = d->keptLength;
  if (!streaming || softLimit != d->softLimit || answerHtml.size() < kept ||
      QStringView(answerHtml).left(kept) != QStringView(d->keptSource).left(kept))
    reset();
  d->softLimit = softLimit;

  // The rest of the text, inside copies of the containers open where it starts (and of the block
  // it starts in).
  QString prefix;
  for (const Link& l : d->chain) prefix += l.startTag;
  prefix += d->blockTag;
  const QString input = prefix + answerHtml.mid(d->keptLength);
  html::SourceOffsets offsets;
  auto tree = std::make_shared<html::Document>(html::Document::parse(input, streaming ? &offsets : nullptr));
  html::Node* root = tree->root();

  // Elements and texts in order, before anything is removed, and where they stand in the text.
  QList<const html::Node*> elements, texts;
  nodesInOrder(root, &elements, &texts);
  QHash<const html::Node*, qsizetype> offsetOf;
  QHash<const html::Node*, qsizetype> textOffsetOf;
  // The start tags of the paragraphs as the text has them (the clean-up changes their styles).
  QHash<const html::Node*, QString> sourceTagOf;
  if (streaming) {
    if (offsets.elements.size() == elements.size())
      for (qsizetype i = 0; i < elements.size(); ++i) {
        offsetOf.insert(elements[i], offsets.elements[i]);
        if (elements[i]->tagName() == QLatin1String("p")) sourceTagOf.insert(elements[i], startTag(elements[i]));
      }
    if (offsets.texts.size() == texts.size())
      for (qsizetype i = 0; i < texts.size(); ++i) textOffsetOf.insert(texts[i], offsets.texts[i]);
  }

  // The copies of the open containers: body > first > first ...; and inside them the copy of the
  // block the text goes on in.
  QHash<const html::Node*, Link> forced;
  const html::Node* body = tree->body();
  const html::Node* continuedBlock = nullptr;
  bool chainFound = body != nullptr;
  {
    auto firstElement = [](const html::Node* at) -> const html::Node* {
      for (int i = 0; at && i < at->childCount(); ++i)
        if (at->childAt(i)->isElement()) return at->childAt(i);
      return nullptr;
    };
    const html::Node* at = body;
    for (const Link& l : d->chain) {
      const html::Node* next = firstElement(at);
      if (!next || next->tagName() != l.name) {
        chainFound = false;
        break;
      }
      forced.insert(next, l);
      at = next;
    }
    if (chainFound && !d->blockTag.isEmpty()) {
      continuedBlock = firstElement(at);
      chainFound = continuedBlock && continuedBlock->tagName() == QLatin1String("p");
    }
  }
  if (!chainFound) {
    // Cannot happen with containers as they are parsed; start over on the whole text.
    reset();
    return split(answerHtml, false, softLimit);
  }

  std::array<qsizetype, 3> removedAt{-1, -1, -1};
  const auto& selectors = AnswerHtml::_firstBlockSelectors();
  for (size_t k = 0; k < selectors.size(); ++k) {
    if (d->removed[k]) continue;
    if (html::Node* block = root->querySelector(selectors[k])) {
      removedAt[k] = offsetOf.value(block, -1);
      block->remove();
    }
  }
  AnswerHtml::_cleanForRendering(root);

  Walker walker(body, &d->nextId);
  QList<Piece> pieces = walker.run(body, forced, d->continuedPart, continuedBlock);
  if (walker.continuationFailed()) {
    // The block the kept part ends in is no longer laid out in pieces: the whole text again.
    reset();
    return split(answerHtml, false, softLimit);
  }
  // The kept segments as they are, then the last run of the kept pieces and the new ones grouped.
  QList<const Piece*> rest = pointersTo(d->keptPieces, d->lastRunAt);
  rest.append(pointersTo(pieces));
  QList<AnswerSegment> segments = d->keptSegments;
  segments.append(groupPieces(rest, softLimit));
  Result result{std::move(segments), tree, input.size()};

  // Move the starting point of the next parse to the last piece that stands where its own tag is,
  // directly in the answer's containers: everything before it is final.
  if (streaming && !offsetOf.isEmpty()) {
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
      const Piece& p = pieces[i];
      if (!p.node) continue;
      bool plainChain = true;
      for (const Link& l : p.chain) plainChain = plainChain && l.transparent;
      if (!plainChain) continue;
      qsizetype at = -1;
      QString blockTag;
      if (p.node->isText()) {
        // A piece of a long text that another piece follows starts where it stays: the text
        // before it is final. Its place in the source is known when the text is the end of the
        // source as it stands there (no character reference in it, nothing after it).
        if (p.part < 1 || p.joinsAfter) continue;
        const QString t = p.node->data();
        const qsizetype start = input.size() - t.size();
        if (start < prefix.size() || QStringView(input).mid(start) != t) continue;
        at = start + p.textOffset;
      } else if (p.part >= 1) {
        // So does a piece of a long block that another piece follows: the next parse starts
        // where it does, inside a copy of the block.
        if (p.lastPart || p.blockChild < 0 || p.blockChild >= p.node->childCount()) continue;
        // A block of its own tag (not one the parser made up or moved), or the copy.
        if (p.node != continuedBlock && offsetOf.value(p.node, -1) < prefix.size()) continue;
        blockTag = p.node == continuedBlock ? d->blockTag : sourceTagOf.value(p.node);
        if (blockTag.isEmpty()) continue;
        const html::Node* child = p.node->childAt(p.blockChild);
        if (child->isText()) {
          const qsizetype start = textOffsetOf.value(child, -1);
          if (start < prefix.size()) continue;
          at = sourceOffsetIn(input, start, child->data(), p.blockOffset);
        } else {
          at = offsetOf.value(child, -1);
          if (at >= 0 && !QStringView(input).mid(at + 1).startsWith(child->tagName(), Qt::CaseInsensitive)) continue;
        }
        if (at < prefix.size()) continue;
      } else {
        if (!p.node->isElement()) continue;
        if (p.part > 0) continue;  // a cut block starts over at its first piece
        at = offsetOf.value(p.node, -1);
        if (at < prefix.size()) continue;  // not a tag of its own, or one of the copies
        if (!QStringView(input).mid(at + 1).startsWith(p.node->tagName(), Qt::CaseInsensitive)) continue;
      }
      // Already the starting point.
      if (i == 0 && p.chain == d->chain && (p.node->isElement() || at == prefix.size())) break;
      for (size_t k = 0; k < removedAt.size(); ++k)
        if (removedAt[k] >= 0 && removedAt[k] < at) d->removed[k] = true;
      d->keptLength += at - prefix.size();
      d->keptSource = answerHtml;
      for (qsizetype j = 0; j < i; ++j) {
        Piece keptPiece = pieces[j];
        keptPiece.node = nullptr;
        if (keptPiece.extension) keptPiece.extension->element = nullptr;
        d->keptPieces.append(std::move(keptPiece));
      }
      d->chain = p.chain;
      d->continuedPart = p.node->isText() || !blockTag.isEmpty() ? p.part : -1;
      d->blockTag = blockTag;
      // The runs of the kept pieces that are closed now are final.
      qsizetype lastRunAt = 0, before = 0;
      const QList<AnswerSegment> grouped =
          groupPieces(pointersTo(d->keptPieces, d->lastRunAt), softLimit, &lastRunAt, &before);
      for (qsizetype k = 0; k < before; ++k) {
        AnswerSegment seg = grouped[k];
        seg.element = nullptr;
        d->keptSegments.append(std::move(seg));
      }
      d->lastRunAt += lastRunAt;
      break;
    }
  }
  return result;
}
