#include "app/modules/chat/widgets/answer/answer_html.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "app/data/config/app_themes.h"
#include "app/data/config/theme_service.h"
#include "app/modules/chat/widgets/answer/html_style.h"
#include "app/utils/html_cleaner.h"

namespace {

// A style attribute with a double-quoted value (not the tail of a longer name such as data-style).
const QRegularExpression& styleAttributeRe() {
  static thread_local const QRegularExpression re(QStringLiteral(R"re((?<![\w-])style\s*=\s*"([^"]*)")re"),
                                                  QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Declarations of one property: the name, blanks, a colon, blanks, the value up to the next ";" and
// that ";". The name must stand alone, so border-color or text-decoration-color stay whole.
const QRegularExpression& backgroundColorRe() {
  static thread_local const QRegularExpression re(QStringLiteral(R"((?<![\w-])background-color\s*:\s*[^;]*;?)"),
                                                  QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& colorRe() {
  static thread_local const QRegularExpression re(QStringLiteral(R"((?<![\w-])color\s*:\s*[^;]*;?)"),
                                                  QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& backgroundRe() {
  static thread_local const QRegularExpression re(QStringLiteral(R"((?<![\w-])background(-image)?\s*:\s*[^;]*;?)"),
                                                  QRegularExpression::CaseInsensitiveOption);
  return re;
}

QString removeFirstXmlDeclaration(const QString& html) {
  const qsizetype start = html.indexOf(QLatin1String("<?xml"));
  if (start < 0) return html;
  const qsizetype end = html.indexOf(QLatin1String("?>"), start + 5);
  if (end < 0) return html;
  QString out = html;
  out.remove(start, end + 2 - start);
  return out;
}

// Keeps the declarations that have a property and a value; empty when none has.
QString keptDeclarations(const QString& value) {
  QStringList kept;
  const QStringList pieces = value.split(u';');
  for (const QString& piece : pieces) {
    const QString t = piece.trimmed();
    if (!t.contains(u':')) continue;
    if (t.section(u':', 1, 1).trimmed().isEmpty()) continue;
    kept << t;
  }
  return kept.join(u';');
}

void removeAnswerBlocks(html::Document& doc) {
  for (const QString& selector : AnswerHtml::_firstBlockSelectors()) doc.root()->removeFirst(selector);
  doc.root()->removeAll(QStringLiteral(
      ".ai-source-link-block, .ai-sourcelink-card, .ai-sourcelink-card-header, .ai-sourcelink-card-title, "
      ".source-link-end, .scard"));
}

}  // namespace

QString AnswerHtml::_fixStyleAttributes(const QString& html) {
  const QString text = removeFirstXmlDeclaration(html);
  QString out;
  out.reserve(text.size());
  qsizetype last = 0;
  auto it = styleAttributeRe().globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    const QString kept = keptDeclarations(m.captured(1));
    if (!kept.isEmpty()) out += QStringLiteral("style=\"") + kept + u'"';
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

QString AnswerHtml::fixMalformedHtml(const QString& html) {
  html::Document doc = html::Document::parse(_fixStyleAttributes(html));
  removeAnswerBlocks(doc);
  return doc.outerHtml();
}

QString AnswerHtml::_stripColourDeclarations(const QString& style) {
  QString out = style;
  out.remove(backgroundColorRe());
  out.remove(colorRe());
  return out.trimmed();
}

QString AnswerHtml::_applyThemeStyles(const QString& html, Brightness brightness) {
  static thread_local const QRegularExpression xmlRe(QStringLiteral(R"(<\?xml[\s\S]*?\?>)"),
                                                     QRegularExpression::CaseInsensitiveOption);
  QString text = html;
  text.remove(xmlRe);
  QString out;
  out.reserve(text.size() + 400);
  out += QStringLiteral("<style>") + HtmlStyle::themeCss(brightness == Brightness::dark) + QStringLiteral("</style>");
  qsizetype last = 0;
  auto it = styleAttributeRe().globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart(1) - last);
    out += _stripColourDeclarations(m.captured(1));
    last = m.capturedEnd(1);
  }
  out += QStringView(text).mid(last);
  return out;
}

bool AnswerHtml::containsImageTag(const QString& html) {
  if (html.isEmpty()) return false;
  html::Document doc = html::Document::parse(html);
  for (const char* sel : {".ai-source-link-block", ".source-link-list", ".ai-ads-block", ".shoppingBannerHtml"})
    doc.root()->removeFirst(QLatin1String(sel));
  return doc.querySelector(QStringLiteral("img")) != nullptr;
}

QString AnswerHtml::htmlToText(const QString& html) {
  html::Document doc = html::Document::parse(html);
  const html::Node* body = doc.body();
  return body ? body->textContent().trimmed() : QString();
}

namespace {

// The text of a tree as it reads on the page: white space collapsed as the renderer collapses it,
// blocks on lines of their own (a paragraph with a blank line around it), table rows on lines of
// their own with their cells split by tabs, and the text of pre blocks as it stands.
class ReadableText {
 public:
  void walk(const html::Node* n, bool pre) {
    if (n->isText()) {
      pre ? literal(n->data()) : words(n->data());
      return;
    }
    if (!n->isElement() && n->type() != html::NodeType::Document) return;
    const QString& tag = n->tagName();
    static const QSet<QString> skipped{QStringLiteral("script"),   QStringLiteral("style"),
                                       QStringLiteral("head"),     QStringLiteral("title"),
                                       QStringLiteral("template"), QStringLiteral("noscript")};
    if (n->isElement() && skipped.contains(tag)) return;
    if (tag == QLatin1String("br")) {
      literal(QStringLiteral("\n"));
      return;
    }
    const int around = breaksAround(n);
    breaks(around);
    const bool inPre = pre || tag == QLatin1String("pre") || tag == QLatin1String("textarea");
    for (int i = 0; i < n->childCount(); ++i) walk(n->childAt(i), inPre);
    breaks(around);
    if ((tag == QLatin1String("td") || tag == QLatin1String("th")) && !isLastCell(n)) literal(QStringLiteral("\t"));
  }

  QString result() const { return text_.trimmed(); }

 private:
  static int breaksAround(const html::Node* n) {
    if (!n->isElement()) return 0;
    static const QSet<QString> blocks{
        QStringLiteral("address"), QStringLiteral("article"), QStringLiteral("aside"),    QStringLiteral("blockquote"),
        QStringLiteral("caption"), QStringLiteral("dd"),      QStringLiteral("details"),  QStringLiteral("div"),
        QStringLiteral("dl"),      QStringLiteral("dt"),      QStringLiteral("fieldset"), QStringLiteral("figcaption"),
        QStringLiteral("figure"),  QStringLiteral("footer"),  QStringLiteral("form"),     QStringLiteral("h1"),
        QStringLiteral("h2"),      QStringLiteral("h3"),      QStringLiteral("h4"),       QStringLiteral("h5"),
        QStringLiteral("h6"),      QStringLiteral("header"),  QStringLiteral("hr"),       QStringLiteral("li"),
        QStringLiteral("main"),    QStringLiteral("nav"),     QStringLiteral("ol"),       QStringLiteral("pre"),
        QStringLiteral("section"), QStringLiteral("summary"), QStringLiteral("table"),    QStringLiteral("tbody"),
        QStringLiteral("thead"),   QStringLiteral("tfoot"),   QStringLiteral("tr"),       QStringLiteral("ul")};
    if (n->tagName() == QLatin1String("p")) return 2;
    return blocks.contains(n->tagName()) ? 1 : 0;
  }
  static bool isLastCell(const html::Node* cell) {
    const html::Node* row = cell->parent();
    if (!row) return true;
    for (int i = cell->indexInParent() + 1; i < row->childCount(); ++i) {
      const html::Node* next = row->childAt(i);
      if (next->isElement() && (next->tagName() == QLatin1String("td") || next->tagName() == QLatin1String("th")))
        return false;
    }
    return true;
  }
  // A required line break count at this point (the largest asked for wins); none at the start.
  void breaks(int n) {
    if (n == 0 || text_.isEmpty()) return;
    pendingBreaks_ = std::max(pendingBreaks_, n);
    space_ = false;
  }
  void flushBreaks() {
    if (pendingBreaks_ == 0) return;
    while (!text_.isEmpty() && text_.back() == u' ') text_.chop(1);
    text_ += QString(pendingBreaks_, u'\n');
    pendingBreaks_ = 0;
  }
  bool atLineStart() const { return text_.isEmpty() || text_.back() == u'\n' || text_.back() == u'\t'; }
  void words(const QString& data) {
    for (const QChar c : data) {
      if (c.isSpace()) {
        space_ = true;
        continue;
      }
      flushBreaks();
      if (space_ && !atLineStart()) text_ += u' ';
      space_ = false;
      text_ += c == QChar::Nbsp ? QChar(u' ') : c;
    }
  }
  void literal(const QString& data) {
    if (data.isEmpty()) return;
    flushBreaks();
    space_ = false;
    if (data.front() == u'\n' || data.front() == u'\t')
      while (!text_.isEmpty() && text_.back() == u' ') text_.chop(1);
    text_ += data;
  }

  QString text_;
  int pendingBreaks_ = 0;
  bool space_ = false;  // white space was seen since the last word
};

}  // namespace

QString AnswerHtml::readableText(const QString& html) {
  html::Document doc = html::Document::parse(html);
  const html::Node* body = doc.body();
  if (!body) return QString();
  ReadableText out;
  out.walk(body, false);
  return out.result();
}

QString AnswerHtml::errorHtml() {
  const AppTheme& theme = appTheme();
  return QStringLiteral(
             "<div style=\"padding: 16px; border: 1px solid %1; background-color: %2; color: %3; "
             "border-radius: 8px; font-family: Arial, sans-serif;\"><b>Error loading content.</b><br>Please try "
             "again.</div>")
      .arg(theme.answerErrorBorder.name(), theme.answerErrorBackground.name(), theme.answerErrorText.name());
}

const std::array<QString, 3>& AnswerHtml::_firstBlockSelectors() {
  static const std::array<QString, 3> selectors{QStringLiteral(".source-link-list"), QStringLiteral(".ai-ads-block"),
                                                QStringLiteral(".shoppingBannerHtml")};
  return selectors;
}

namespace {

// A <div> without attributes: it draws nothing of its own.
bool isBareDiv(const html::Node* n) {
  return n->isElement() && n->tagName() == QLatin1String("div") && n->attributes().isEmpty();
}

// The bare <div> that is the only thing in `n` (beside blank text), if any.
html::Node* onlyBareDiv(const html::Node* n) {
  html::Node* only = nullptr;
  for (int i = 0; i < n->childCount(); ++i) {
    html::Node* c = n->childAt(i);
    if (c->isText() && c->data().trimmed().isEmpty()) continue;
    if (only || !isBareDiv(c)) return nullptr;
    only = c;
  }
  return only;
}

// Bare <div> wrappers, each the only thing in the one around it, are one block as much as a single
// one is; the text engine matches its style sheet against every ancestor of every element, so
// that a long chain of them costs about its length squared to lay out. Chains that start this
// deep (past the containers the splitter follows into, 48 below the body) and are longer than
// kMaxWrapperChain are replaced by their outermost wrapper.
constexpr int kCollapseFromDepth = 56;
constexpr int kMaxWrapperChain = 32;

void collapseWrapperChains(html::Node* root) {
  std::vector<std::pair<html::Node*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    const auto [n, depth] = stack.back();
    stack.pop_back();
    if (depth >= kCollapseFromDepth && isBareDiv(n)) {
      int chain = 0;
      html::Node* bottom = n;
      while (html::Node* inner = onlyBareDiv(bottom)) {
        bottom = inner;
        ++chain;
      }
      if (chain > kMaxWrapperChain) {
        std::vector<std::unique_ptr<html::Node>> content;
        while (bottom->childCount() > 0) content.push_back(bottom->takeChild(0));
        while (n->childCount() > 0) n->takeChild(0);  // the emptied chain
        for (auto& c : content) n->appendChild(std::move(c));
      }
    }
    for (int i = n->childCount() - 1; i >= 0; --i)
      if (n->childAt(i)->isElement()) stack.emplace_back(n->childAt(i), depth + 1);
  }
}

}  // namespace

void AnswerHtml::_cleanForRendering(html::Node* root) {
  root->removeAll(QStringLiteral(
      ".ai-source-link-block, .ai-sourcelink-card, .ai-sourcelink-card-header, .ai-sourcelink-card-title, "
      ".source-link-end, .scard"));
  // Not content: nothing of these is drawn, and a style block could colour text against the theme.
  root->removeAll(QStringLiteral("script, style, template, title, meta, link, noscript, iframe, object, embed"));
  // Colours: the theme decides them.
  const QList<html::Node*> elements = root->querySelectorAll(QStringLiteral("*"));
  for (html::Node* e : elements) {
    if (e->hasAttribute(QStringLiteral("style"))) {
      QString style = _stripColourDeclarations(keptDeclarations(e->attribute(QStringLiteral("style"))));
      style.remove(backgroundRe());
      style = style.trimmed();
      if (style.isEmpty())
        e->removeAttribute(QStringLiteral("style"));
      else
        e->setAttribute(QStringLiteral("style"), style);
    }
    if (e->hasAttribute(QStringLiteral("bgcolor"))) e->removeAttribute(QStringLiteral("bgcolor"));
    if (e->tagName() == QLatin1String("font") && e->hasAttribute(QStringLiteral("color")))
      e->removeAttribute(QStringLiteral("color"));
  }
  collapseWrapperChains(root);
}

html::Document AnswerHtml::prepareForRendering(const QString& html) {
  // The XML declaration parses as a comment, which draws nothing.
  html::Document doc = html::Document::parse(html);
  for (const QString& selector : _firstBlockSelectors()) doc.root()->removeFirst(selector);
  _cleanForRendering(doc.root());
  return doc;
}

namespace {

// True when the text has a character outside every tag, comment and raw-text element (script,
// style, title, textarea) that is neither white space nor the start of a character reference:
// such a character is body text whatever the parser makes of the rest. False says nothing (the
// answer is then parsed). Stops at a template, whose content is no text of the document.
bool hasPlainTextOutsideTags(const QString& html) {
  const qsizetype n = html.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = html[i];
    if (c != u'<') {
      if (!c.isSpace() && c != u'&' && c != QChar::Nbsp && c != QChar(0)) return true;
      ++i;
      continue;
    }
    if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
      const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
      if (end < 0) return false;
      i = end + 3;
      continue;
    }
    // The end of the tag, past quoted attribute values.
    qsizetype gt = i + 1;
    for (QChar quote; gt < n; ++gt) {
      const QChar t = html[gt];
      if (!quote.isNull()) {
        if (t == quote) quote = QChar();
      } else if (t == u'"' || t == u'\'') {
        quote = t;
      } else if (t == u'>') {
        break;
      }
    }
    if (gt >= n) return false;
    QStringView tag = QStringView(html).mid(i + 1, gt - i - 1);
    qsizetype nameEnd = 0;
    while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber()) ++nameEnd;
    const QString name = tag.left(nameEnd).toString().toLower();
    if (name == u"template") return false;
    i = gt + 1;
    if (name == u"script" || name == u"style" || name == u"title" || name == u"textarea") {
      const qsizetype close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
      if (close < 0) return false;
      i = close;
    }
  }
  return false;
}

// Whether the text holds "<im" in any letter case (a search for "<" and a look at what follows is
// much faster than a case-insensitive search).
bool hasImageTagStart(QStringView text) {
  for (qsizetype lt = text.indexOf(u'<'); lt >= 0 && lt + 2 < text.size(); lt = text.indexOf(u'<', lt + 1))
    if (text[lt + 1].toLower() == u'i' && text[lt + 2].toLower() == u'm') return true;
  return false;
}

}  // namespace

void AnswerFacts::update(const QString& html) {
  if (known_ && html.size() == html_.size() && (html.isSharedWith(html_) || html == html_)) return;
  const bool grows = known_ && html.size() > html_.size() && QStringView(html).left(html_.size()) == html_;
  const bool text = grows && textStays_;
  const bool image = grows && image_;
  // An img element needs an "<im" tag ("<img", or "<image", which the parser turns into one). A
  // growing answer that had none is searched only where it grew (and across the seam).
  if (!image) {
    if (grows && !imageTag_)
      imageTag_ = hasImageTagStart(QStringView(html).mid(std::max<qsizetype>(0, html_.size() - 2)));
    else
      imageTag_ = hasImageTagStart(html);
  }
  // Held to the answer bounds before it is parsed; made only when something is parsed.
  std::optional<QString> bounded;
  auto boundedHtml = [&]() -> const QString& {
    if (!bounded) bounded = AnswerBounds::limit(html);
    return *bounded;
  };
  auto visible = [this](const QString& h) {
    ++parses_;
    return !AnswerHtml::htmlToText(h.trimmed()).trimmed().isEmpty();
  };
  if (text) {
    text_ = true;
  } else if (hasPlainTextOutsideTags(html)) {
    // Text for certain, without parsing (a finished answer is not parsed on the UI thread for it):
    // within the bounds it is text of the answer, past them the answer ends with the bound's notice.
    text_ = true;
    const qsizetype lt = html.lastIndexOf(u'<');
    textStays_ = lt < 0 || html.indexOf(u'>', lt) >= 0 || hasPlainTextOutsideTags(html.left(lt));
  } else {
    text_ = visible(boundedHtml());
    // A "<" at the end reads as text until its tag is complete: what stays is the text before it.
    const QString& b = boundedHtml();
    const qsizetype lt = b.lastIndexOf(u'<');
    textStays_ = text_ && (lt < 0 || b.indexOf(u'>', lt) >= 0 || visible(b.left(lt)));
  }
  if (!image) {
    if (imageTag_) {
      ++parses_;
      image_ = AnswerHtml::containsImageTag(boundedHtml());
    } else {
      image_ = false;
    }
  }
  html_ = html;
  known_ = true;
}
