#include "app/modules/chat/controllers/keyword_linking.h"

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/html/dom.h"

// The keyword pattern is \b(?:k1|k2|...)\b, case-insensitive, with ECMAScript semantics (word
// characters are ASCII, case folding is ECMAScript's); it is carried out by a linear scan.

namespace {

bool isAsciiWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// ECMAScript case-insensitive matching compares code units after Canonicalize: the upper case of
// the single unit when that is a single unit, unless it would map a non-ASCII unit to ASCII.
const std::array<char16_t, 65536>& canonicalTable() {
  static const auto* table = [] {
    auto* t = new std::array<char16_t, 65536>;
    for (uint c = 0; c < 128; ++c) (*t)[c] = char16_t(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (uint c = 128; c < 65536; ++c) {
      const QChar ch{char16_t(c)};
      char16_t canon = char16_t(c);
      if (!ch.isSurrogate()) {
        const QString up = QString(ch).toUpper();
        if (up.size() == 1 && up[0].unicode() >= 128) canon = up[0].unicode();
      }
      (*t)[c] = canon;
    }
    return t;
  }();
  return *table;
}

struct Keyword {
  QString canonical;
};

class KeywordMatcher {
 public:
  explicit KeywordMatcher(const QList<KeywordLink>& sortedLinks) : canon_(canonicalTable()) {
    for (const KeywordLink& link : sortedLinks) {
      if (link.keyword.isEmpty()) continue;
      QString c = link.keyword;
      for (QChar& ch : c) ch = QChar(canon_[ch.unicode()]);
      const int index = int(keywords_.size());
      keywords_.push_back(c);
      byFirst_[c[0].unicode()].push_back(index);
    }
  }
  bool isEmpty() const { return keywords_.empty(); }

  // The next match at or after `from`: \b(?:k1|k2|...)\b, alternatives in order.
  bool find(const QString& text, qsizetype from, qsizetype* start, qsizetype* length) const {
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    auto word = [&](qsizetype i) { return i >= 0 && i < n && isAsciiWordChar(s[i].unicode()); };
    for (qsizetype i = from; i < n; ++i) {
      if (word(i - 1) == word(i)) continue;
      auto it = byFirst_.constFind(canon_[s[i].unicode()]);
      if (it == byFirst_.constEnd()) continue;
      for (int k : *it) {
        const QString& kw = keywords_[size_t(k)];
        const qsizetype len = kw.size();
        if (i + len > n || word(i + len - 1) == word(i + len)) continue;
        bool same = true;
        for (qsizetype m = 1; m < len && same; ++m) same = canon_[s[i + m].unicode()] == kw[m].unicode();
        if (same) {
          *start = i;
          *length = len;
          return true;
        }
      }
    }
    return false;
  }

 private:
  const std::array<char16_t, 65536>& canon_;
  std::vector<QString> keywords_;
  QHash<char16_t, std::vector<int>> byFirst_;
};

// Uri.encodeComponent: UTF-8, unreserved A-Z a-z 0-9 - _ . ! ~ * ' ( ) kept.
QString encodeUriComponent(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

// The nodes that replace a text node, or an empty list when nothing in it is linked.
std::vector<std::unique_ptr<html::Node>> linkText(const QString& text, const KeywordMatcher& matcher,
                                                  const QHash<QString, QString>& urls) {
  std::vector<std::unique_ptr<html::Node>> nodes;
  QString pending;  // plain text not yet emitted
  qsizetype pos = 0, start = 0, length = 0;
  bool linked = false;
  while (matcher.find(text, pos, &start, &length)) {
    const QString matched = text.mid(start, length);
    pending += QStringView(text).mid(pos, start - pos);
    pos = start + length;
    const auto url = urls.constFind(matched.toLower());
    if (url == urls.constEnd()) {
      pending += matched;  // no entry for its lower case: stays plain text
      continue;
    }
    if (!pending.isEmpty()) nodes.push_back(html::Node::createText(pending));
    pending.clear();
    auto a = html::Node::createElement(QStringLiteral("a"));
    QString href = *url;
    href.replace(QLatin1String("__KEYWORD__"), encodeUriComponent(matched));
    a->setAttribute(QStringLiteral("href"), href);
    a->setAttribute(QStringLiteral("target"), QStringLiteral("_blank"));
    a->appendChild(html::Node::createText(matched));
    nodes.push_back(std::move(a));
    linked = true;
  }
  if (!linked) return {};
  pending += QStringView(text).mid(pos);
  if (!pending.isEmpty()) nodes.push_back(html::Node::createText(pending));
  return nodes;
}

}  // namespace

QString hyperlinkKeywordsInHtml(const QString& html, const QList<KeywordLink>& links) {
  if (html.isEmpty() || links.isEmpty()) return html;
  QList<KeywordLink> sorted = links;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const KeywordLink& a, const KeywordLink& b) { return a.keyword.size() > b.keyword.size(); });
  QHash<QString, QString> urls;
  for (const KeywordLink& link : sorted) urls.insert(link.keyword.toLower(), link.url);
  const KeywordMatcher matcher(sorted);
  if (matcher.isEmpty()) return html;

  html::Document doc = html::Document::parseFragment(html);
  // Walk without recursion; existing links are skipped with everything inside. New link nodes
  // are stepped over, so they are not searched again.
  struct Frame {
    html::Node* node;
    int next;
  };
  std::vector<Frame> stack{{doc.root(), 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.node->childCount()) {
      stack.pop_back();
      continue;
    }
    const int index = f.next++;
    html::Node* child = f.node->childAt(index);
    if (child->isText()) {
      auto nodes = linkText(child->data(), matcher, urls);
      if (!nodes.empty()) {
        f.next = index + int(nodes.size());
        f.node->replaceChild(index, std::move(nodes));
      }
    } else if (child->isElement() && child->tagName() != QLatin1String("a") && child->childCount() > 0) {
      stack.push_back({child, 0});
    }
  }
  return doc.outerHtml();
}
