#include "app/utils/html_cleaner.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "app/data/config/app_settings.h"
#include "platform/html/dom.h"

// The rules below are written as regular expressions with ECMAScript semantics (white space is
// ECMAScript's \s, word characters are ASCII, case folding is ECMAScript's). Each is carried out
// by a linear scan that gives the same result: answers reach tens of kilobytes, the streamed one
// is cleaned over and over, and a backtracking engine can exhaust the stack on long runs.

namespace {

// ECMAScript \s: WhiteSpace and LineTerminator.
bool isJsSpace(char16_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// ECMAScript LineTerminator: what "." does not match.
bool isLineTerminator(char16_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }

bool isTrimSpace(char16_t c) { return isJsSpace(c) || c == 0x85; }

QString trimmed(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isTrimSpace(s[b].unicode())) ++b;
  while (e > b && isTrimSpace(s[e - 1].unicode())) --e;
  return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Decodes a text that must be exactly one JSON string literal (strict JSON: no raw control
// characters, only the JSON escapes).
std::optional<QString> decodeJsonString(const QString& s, QString* error) {
  auto fail = [&](const char* why, qsizetype at) -> std::optional<QString> {
    *error = QStringLiteral("FormatException: %1 (at character %2)").arg(QLatin1String(why)).arg(at + 1);
    return std::nullopt;
  };
  const qsizetype n = s.size();
  const QChar* d = s.constData();
  if (n == 0 || d[0] != u'"') return fail("Unexpected character", 0);
  QString out;
  out.reserve(n);
  qsizetype i = 1, run = 1;  // [run, i) is plain text not yet copied
  for (;;) {
    if (i >= n) return fail("Unterminated string", n - 1);
    const char16_t c = d[i].unicode();
    if (c != u'"' && c != u'\\') {
      if (c < 0x20) return fail("Control character in string", i);
      ++i;
      continue;
    }
    out.append(d + run, i - run);
    if (c == u'"') break;
    if (i + 1 >= n) return fail("Unterminated string", i);
    const char16_t e = d[i + 1].unicode();
    i += 2;
    switch (e) {
      case u'"':
        out += u'"';
        break;
      case u'\\':
        out += u'\\';
        break;
      case u'/':
        out += u'/';
        break;
      case u'b':
        out += QChar(0x08);
        break;
      case u'f':
        out += QChar(0x0C);
        break;
      case u'n':
        out += QChar(0x0A);
        break;
      case u'r':
        out += QChar(0x0D);
        break;
      case u't':
        out += QChar(0x09);
        break;
      case u'u': {
        int code = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
          const int h = k < n ? hexValue(d[k].unicode()) : -1;
          if (h < 0) return fail("Invalid unicode escape", i - 2);
          code = code * 16 + h;
        }
        out += QChar(char16_t(code));
        i += 4;
        break;
      }
      default:
        return fail("Unrecognized string escape", i - 1);
    }
    run = i;
  }
  if (i != n - 1) return fail("Unexpected character", i + 1);
  return out;
}

bool startsAndEndsWith(const QString& s, QChar c) { return !s.isEmpty() && s.front() == c && s.back() == c; }

// Removes every backslash that is not followed by n, t or a double quote.
QString dropStrayBackslashes(const QString& s) {
  if (!s.contains(u'\\')) return s;
  QString out;
  out.reserve(s.size());
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = s[i];
    if (c == u'\\') {
      const QChar next = i + 1 < n ? s[i + 1] : QChar();
      if (next != u'n' && next != u't' && next != u'"') continue;
    }
    out += c;
  }
  return out;
}

// Quotes unquoted style values: style=VALUE -> style="VALUE". With `upToSemicolon` the pattern
// is style=([^\s"<>;]+(?:\s[^\s"<>;]+)*);? (a value of words ending before a semicolon, which
// is dropped); without it, style=([^\s"<>]+).
QString quoteStyleValues(const QString& s, bool upToSemicolon) {
  auto isValueChar = [upToSemicolon](QChar c) {
    const char16_t u = c.unicode();
    return !isJsSpace(u) && u != u'"' && u != u'<' && u != u'>' && !(upToSemicolon && u == u';');
  };
  const QLatin1String key("style=");
  qsizetype p = s.indexOf(key);
  if (p < 0) return s;
  const qsizetype n = s.size();
  QString out;
  qsizetype last = 0;
  while (p >= 0) {
    qsizetype j = p + key.size();
    if (j >= n || !isValueChar(s[j])) {
      p = s.indexOf(key, p + 1);
      continue;
    }
    const qsizetype valueStart = j;
    while (j < n && isValueChar(s[j])) ++j;
    if (upToSemicolon) {
      while (j + 1 < n && isJsSpace(s[j].unicode()) && isValueChar(s[j + 1])) {
        j += 1;
        while (j < n && isValueChar(s[j])) ++j;
      }
    }
    const qsizetype valueEnd = j;
    if (upToSemicolon && j < n && s[j] == u';') ++j;
    if (out.isEmpty()) out.reserve(n + 64);
    out += QStringView(s).mid(last, p - last);
    out += QLatin1String("style=\"");
    out += QStringView(s).mid(valueStart, valueEnd - valueStart);
    out += u'"';
    last = j;
    p = s.indexOf(key, j);
  }
  if (last == 0) return s;
  out += QStringView(s).mid(last);
  return out;
}

// Pattern \.(?=[A-Z])  ->  ". "
QString spaceSentenceStops(const QString& s) {
  const qsizetype n = s.size();
  qsizetype p = s.indexOf(u'.');
  QString out;
  qsizetype last = 0;
  while (p >= 0) {
    if (p + 1 < n && s[p + 1] >= u'A' && s[p + 1] <= u'Z') {
      if (out.isEmpty()) out.reserve(n + 64);
      out += QStringView(s).mid(last, p + 1 - last);
      out += u' ';
      last = p + 1;
    }
    p = s.indexOf(u'.', p + 1);
  }
  if (last == 0) return s;
  out += QStringView(s).mid(last);
  return out;
}

// Forward searches whose start only ever grows, so that repeated queries stay linear.
class ForwardFinder {
 public:
  template <typename Pred>
  qsizetype next(const QString& s, qsizetype from, Pred&& atPosition) {
    if (found_ != kUnknown && (found_ < 0 || found_ >= from)) return found_;
    for (qsizetype i = from; i < s.size(); ++i) {
      if (atPosition(i)) return found_ = i;
    }
    return found_ = -1;
  }

 private:
  static constexpr qsizetype kUnknown = -2;
  qsizetype found_ = kUnknown;
};

// Pattern style\s*=\s*"{3,}(.*?)"{3,}  ->  style="$1"
QString collapseTripleQuotedStyles(const QString& s) {
  const QLatin1String key("style");
  qsizetype p = s.indexOf(key);
  if (p < 0) return s;
  const qsizetype n = s.size();
  auto quoteRun = [&](qsizetype i) {
    qsizetype e = i;
    while (e < n && s[e] == u'"') ++e;
    return e - i;
  };
  ForwardFinder triple, lineEnd;
  auto tripleAt = [&](qsizetype i) { return i + 2 < n && s[i] == u'"' && s[i + 1] == u'"' && s[i + 2] == u'"'; };
  auto lineEndAt = [&](qsizetype i) { return isLineTerminator(s[i].unicode()); };
  QString out;
  qsizetype last = 0;
  while (p >= 0) {
    qsizetype j = p + key.size();
    while (j < n && isJsSpace(s[j].unicode())) ++j;
    if (j >= n || s[j] != u'=') {
      p = s.indexOf(key, p + 1);
      continue;
    }
    ++j;
    while (j < n && isJsSpace(s[j].unicode())) ++j;
    const qsizetype q = quoteRun(j);
    if (q < 3) {
      p = s.indexOf(key, p + 1);
      continue;
    }
    // The opening run takes every quote it can; the group is the shortest run up to the next
    // three quotes on the same line. Without one, an opening run of six or more gives back its
    // last three quotes to close an empty group.
    qsizetype groupStart = j + q, groupEnd = -1, matchEnd = -1;
    const qsizetype close = triple.next(s, groupStart, tripleAt);
    const qsizetype eol = lineEnd.next(s, groupStart, lineEndAt);
    if (close >= 0 && (eol < 0 || close < eol)) {
      groupEnd = close;
      matchEnd = close + quoteRun(close);
    } else if (q >= 6) {
      groupStart = groupEnd = j + q - 3;
      matchEnd = j + q;
    } else {
      p = s.indexOf(key, p + 1);
      continue;
    }
    if (out.isEmpty()) out.reserve(n);
    out += QStringView(s).mid(last, p - last);
    out += QLatin1String("style=\"");
    out += QStringView(s).mid(groupStart, groupEnd - groupStart);
    out += u'"';
    last = matchEnd;
    p = s.indexOf(key, matchEnd);
  }
  if (last == 0) return s;
  out += QStringView(s).mid(last);
  return out;
}

// Pattern <pstyle\s*=\s*"([^"]+)"\s*>  ->  <p style="$1">
QString splitPStyle(const QString& s) {
  const QLatin1String key("<pstyle");
  qsizetype p = s.indexOf(key);
  if (p < 0) return s;
  const qsizetype n = s.size();
  QString out;
  qsizetype last = 0;
  while (p >= 0) {
    qsizetype j = p + key.size();
    auto skipSpace = [&] {
      while (j < n && isJsSpace(s[j].unicode())) ++j;
    };
    skipSpace();
    bool ok = j < n && s[j] == u'=';
    qsizetype valueStart = 0, valueEnd = 0;
    if (ok) {
      ++j;
      skipSpace();
      ok = j < n && s[j] == u'"';
    }
    if (ok) {
      valueStart = ++j;
      while (j < n && s[j] != u'"') ++j;
      valueEnd = j;
      ok = j < n && valueEnd > valueStart;
    }
    if (ok) {
      ++j;
      skipSpace();
      ok = j < n && s[j] == u'>';
    }
    if (!ok) {
      p = s.indexOf(key, p + 1);
      continue;
    }
    ++j;
    if (out.isEmpty()) out.reserve(n + 16);
    out += QStringView(s).mid(last, p - last);
    out += QLatin1String("<p style=\"");
    out += QStringView(s).mid(valueStart, valueEnd - valueStart);
    out += QLatin1String("\">");
    last = j;
    p = s.indexOf(key, j);
  }
  if (last == 0) return s;
  out += QStringView(s).mid(last);
  return out;
}

// Which of the escapes \" \\ \n \r \t the text holds, as bits 0 to 4 (one pass over the text).
unsigned backslashPairs(QStringView s) {
  unsigned found = 0;
  const char16_t* p = s.utf16();
  const char16_t* const end = p + s.size();
  for (; p + 1 < end; ++p) {
    if (*p != u'\\') continue;
    switch (p[1]) {
      case u'"':
        found |= 1u;
        break;
      case u'\\':
        found |= 2u;
        break;
      case u'n':
        found |= 4u;
        break;
      case u'r':
        found |= 8u;
        break;
      case u't':
        found |= 16u;
        break;
      default:
        break;
    }
  }
  return found;
}

// QString::replace(u"\\" + second, after): every backslash followed by `second`, leftmost
// first, matches not overlapping.
void replaceBackslashPair(QString& s, QChar second, QLatin1StringView after) {
  const QStringView v(s);
  QString out;
  out.reserve(s.size());
  qsizetype from = 0;
  for (qsizetype i = 0; i + 1 < v.size(); ++i) {
    if (v[i] != u'\\' || v[i + 1] != second) continue;
    out += v.mid(from, i - from);
    out += after;
    from = i + 2;
    ++i;
  }
  out += v.mid(from);
  s = std::move(out);
}

// "```json" at the start, letters in any case (ASCII case folding only, as in ECMAScript).
bool startsWithJsonFence(const QString& s) {
  if (s.size() < 7 || !s.startsWith(QLatin1String("```"))) return false;
  static const char16_t kJson[] = u"json";
  for (int k = 0; k < 4; ++k) {
    char16_t c = s[3 + k].unicode();
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != kJson[k]) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

QString HtmlCleaner::clean(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b] == u'"') ++b;
  while (e > b && text[e - 1] == u'"') --e;
  QString s = text.mid(b, e - b);
  // A stray "n" or newline left in front of the markup by the escaping.
  if (!s.isEmpty() && (s[0] == u'n' || s[0] == u'\n')) {
    qsizetype j = 1;
    while (j < s.size() && isJsSpace(s[j].unicode())) ++j;
    if (j < s.size() && s[j] == u'<') s.remove(0, 1);
  }
  return _cleanHtmlResponse(s);
}

QString HtmlCleaner::_cleanHtmlResponse(const QString& text) {
  const QString t = trimmed(text);
  if ((t.startsWith(u'[') && t.endsWith(u']')) || (t.startsWith(u'{') && t.endsWith(u'}'))) return t;
  if (startsAndEndsWith(t, u'"') || startsAndEndsWith(t, u'\'')) {
    QString error;
    if (auto decoded = decodeJsonString(t, &error)) return *decoded;
    qDebug().noquote() << QStringLiteral("HtmlCleaner: Error cleaning HTML response: ") + error;
    return _manualClean(text);
  }
  return _manualClean(t);
}

QString HtmlCleaner::_manualClean(const QString& text) {
  QString s = text;
  s.replace(QLatin1String("n\\\\n"), QLatin1String("\n"));
  s.replace(QLatin1String("\\\\n"), QLatin1String("\n"));
  s.replace(QLatin1String("\\n"), QLatin1String("\n"));
  s.replace(QLatin1String("\\\\t"), QLatin1String("\t"));
  s.replace(QLatin1String("\\t"), QLatin1String("\t"));
  s.replace(QLatin1String("\\\""), QLatin1String("\""));
  s = dropStrayBackslashes(s);
  s = quoteStyleValues(s, true);
  return spaceSentenceStops(s);
}

QString HtmlCleaner::_fixMalformedHtmlAttributes(const QString& text) {
  return quoteStyleValues(splitPStyle(collapseTripleQuotedStyles(text)), false);
}

QString HtmlCleaner::cleanHtmlContent(const QString& text) {
  try {
    QString s = text;
    if (startsAndEndsWith(s, u'"')) {
      QString error;
      auto decoded = decodeJsonString(s, &error);
      if (!decoded) {
        qDebug().noquote() << QStringLiteral("HtmlCleaner: Error cleaning HTML content: ") + error;
        return _manualClean(text);
      }
      s = *decoded;
    }
    return _fixMalformedHtmlAttributes(_manualClean(s));
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("HtmlCleaner: Error cleaning HTML content: ") + QString::fromUtf8(e.what());
    return _manualClean(text);
  }
}

QString HtmlCleaner::cleanStreamedHTML(const QString& text) {
  QString s = text;
  s.remove(QLatin1String("\\n"));
  s.replace(QLatin1String("\\\""), QLatin1String("\""));
  s.replace(QLatin1String("\\/"), QLatin1String("/"));
  return s;
}

QString HtmlCleaner::decodeStreamChunk(const QString& chunk) {
  // The escapes one after the other, each over the result of the one before (which may make or
  // break pairs of the later ones); only those the text holds, so a long chunk is read once, not
  // searched five times.
  QString s = chunk;
  static constexpr char16_t kSeconds[] = u"\"\\nrt";
  static constexpr const char* kDecoded[] = {"\"", "\\", "\n", "\r", "\t"};
  const QStringView seconds(kSeconds);
  unsigned pairs = backslashPairs(s);
  for (qsizetype k = 0; k < seconds.size() && pairs != 0; ++k) {
    if (!(pairs & (1u << k))) continue;
    replaceBackslashPair(s, seconds[k], QLatin1StringView(kDecoded[k]));
    pairs = backslashPairs(s);
  }
  if (startsWithJsonFence(s)) s.remove(0, 7);
  if (s.startsWith(QLatin1String("```"))) s.remove(0, 3);
  if (s.endsWith(QLatin1String("```"))) s.chop(3);
  // Trimmed and unwrapped in place: a text of its own (an escape was replaced) is not copied again.
  qsizetype b = 0, e = s.size();
  while (b < e && isTrimSpace(s[b].unicode())) ++b;
  while (e > b && isTrimSpace(s[e - 1].unicode())) --e;
  if (e - b >= 2 && s[b] == u'"' && s[e - 1] == u'"') {
    ++b;
    --e;
  } else if (e - b == 1 && s[b] == u'"') {
    qDebug().noquote() << QStringLiteral("Decoding stream chunk failed: ") +
                              QStringLiteral("a lone double quote has no content to unwrap");
    return chunk;
  }
  if (e < s.size()) s.truncate(e);
  if (b > 0) s.remove(0, b);
  return s;
}
// ---------------------------------------------------------------------------------------------
// Bounds of one answer

namespace {

bool isTagNameStart(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The parser makes an img element of both.
bool isPicture(const QString& name) { return name == u"img" || name == u"image"; }

bool isVoidElement(const QString& name) {
  static const QSet<QString> kVoid = {"area",  "base", "br",   "col",   "embed",  "hr",    "img", "image",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
  return kVoid.contains(name);
}

// Elements a following sibling of the same kind closes without an end tag.
bool closesItsKind(const QString& name) {
  static const QSet<QString> kSelf = {"p", "li", "dd", "dt", "option", "tr", "td", "th", "tbody", "thead", "tfoot"};
  return kSelf.contains(name);
}

// Elements whose content is text up to their end tag (no tags inside).
bool isRawText(const QString& name) {
  return name == u"script" || name == u"style" || name == u"textarea" || name == u"title" || name == u"xmp" ||
         name == u"plaintext";
}

}  // namespace

AnswerBounds::AnswerBounds()
    : AnswerBounds(AppSettings::answerMaxChars(), AppSettings::answerMaxDepth(), AppSettings::answerMaxElements(),
                   AppSettings::answerMaxImages()) {}

AnswerBounds::AnswerBounds(qsizetype maxChars, int maxDepth, int maxElements, int maxPictures)
    : maxChars_(maxChars), maxDepth_(maxDepth), maxElements_(maxElements), maxPictures_(maxPictures) {}

void AnswerBounds::reset() {
  at_ = 0;
  elements_ = 0;
  pictures_ = 0;
  droppedPictures_ = false;
  open_.clear();
  passed_.reset();
}

std::optional<AnswerBounds::Bound> AnswerBounds::read(const QString& text, QList<Range>* dropped) {
  if (passed_) return passed_;
  if (text.size() < at_) reset();
  // Characters of `text` that this read drops: positions in the text the caller keeps are that
  // much smaller past them, and the length bound reaches that much further into `text`.
  qsizetype removed = 0;
  auto end = [&] { return std::min(text.size(), maxChars_ + removed); };
  qsizetype i = at_;
  while (i < end()) {
    const qsizetype lt = text.indexOf(u'<', i);
    if (lt < 0 || lt >= end()) {
      i = end();
      break;
    }
    if (lt + 1 >= text.size()) {
      i = lt;  // a tag not yet complete: read again when more has come
      break;
    }
    const QChar next = text[lt + 1];
    if (next == u'!') {
      // A comment or a declaration: up to its end.
      const bool comment = QStringView(text).mid(lt, 4) == QLatin1String("<!--");
      const qsizetype close = comment ? text.indexOf(QLatin1String("-->"), lt + 4) : text.indexOf(u'>', lt + 2);
      if (close < 0) {
        i = lt;
        break;
      }
      i = close + (comment ? 3 : 1);
      continue;
    }
    // An end tag; a streamed answer still writes its slash escaped ("<\\/p>").
    if (next == u'\\' && lt + 2 >= text.size()) {
      i = lt;  // an escaped slash may follow
      break;
    }
    const bool escapedSlash = next == u'\\' && text[lt + 2] == u'/';
    const bool closing = next == u'/' || escapedSlash;
    const qsizetype nameAt = lt + (escapedSlash ? 3 : closing ? 2 : 1);
    if (nameAt >= text.size()) {
      i = lt;
      break;
    }
    if (!isTagNameStart(text[nameAt])) {
      i = lt + 1;  // a plain "<" in the text
      continue;
    }
    const qsizetype gt = text.indexOf(u'>', nameAt);
    if (gt < 0) {
      i = lt;
      break;
    }
    qsizetype nameEnd = nameAt;
    while (nameEnd < gt && !text[nameEnd].isSpace() && text[nameEnd] != u'/') ++nameEnd;
    const QString name = text.mid(nameAt, nameEnd - nameAt).toLower();
    if (closing) {
      for (qsizetype k = open_.size() - 1; k >= 0; --k)
        if (open_[k] == name) {
          open_.resize(k);
          break;
        }
      i = gt + 1;
      continue;
    }
    if (dropped && isPicture(name)) {
      if (pictures_ >= maxPictures_) {
        // Left out as it stands. After a backslash a word-break element (invisible, and never
        // longer than a picture tag) stands in for it, so that the backslash does not meet what
        // follows the tag and make an escape of it.
        const bool afterBackslash = lt > 0 && text[lt - 1] == u'\\';
        Range r{lt, gt + 1, afterBackslash ? QStringLiteral("<wbr>") : QString()};
        removed += r.to - r.from - r.with.size();
        dropped->append(std::move(r));
        droppedPictures_ = true;
        i = gt + 1;
        continue;
      }
      ++pictures_;
    }
    if (++elements_ > maxElements_) {
      passed_ = Bound{lt - removed, QStringLiteral("it holds more than %1 elements").arg(maxElements_)};
      return passed_;
    }
    if (closesItsKind(name))
      for (qsizetype k = open_.size() - 1; k >= 0 && k >= open_.size() - 3; --k)
        if (open_[k] == name) {
          open_.resize(k);
          break;
        }
    const bool selfClosing = text[gt - 1] == u'/';
    if (!isVoidElement(name) && !selfClosing) {
      if (open_.size() >= maxDepth_) {
        passed_ = Bound{lt - removed, QStringLiteral("its markup nests deeper than %1 levels").arg(maxDepth_)};
        return passed_;
      }
      open_.append(name);
    }
    i = gt + 1;
    if (isRawText(name) && !selfClosing) {
      // Its text is not markup: on to its end tag.
      qsizetype close = text.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
      const qsizetype escaped = text.indexOf(QStringLiteral("<\\/") + name, i, Qt::CaseInsensitive);
      if (escaped >= 0 && (close < 0 || escaped < close)) close = escaped;
      if (close < 0) {
        // Wait for the end tag (the text up to here stays unread).
        i = lt;
        open_.removeLast();
        --elements_;
        break;
      }
      i = close;
    }
  }
  at_ = i - removed;
  if (text.size() - removed > maxChars_ && at_ >= maxChars_) {
    passed_ = Bound{maxChars_, QStringLiteral("it is longer than %1 characters").arg(maxChars_)};
    return passed_;
  }
  return std::nullopt;
}

void AnswerBounds::apply(QString& text, const QList<Range>& dropped) {
  if (dropped.isEmpty()) return;
  // In place, each kept character moved once (a read of many pictures drops many ranges); what
  // stands in for a range is never longer than the range.
  QChar* d = text.data();
  qsizetype to = dropped.first().from;  // where the next kept character goes
  for (qsizetype k = 0; k < dropped.size(); ++k) {
    const Range& r = dropped[k];
    Q_ASSERT(r.with.size() <= r.to - r.from);
    std::memcpy(static_cast<void*>(d + to), r.with.constData(), size_t(r.with.size()) * sizeof(QChar));
    to += r.with.size();
    const qsizetype keptEnd = k + 1 < dropped.size() ? dropped[k + 1].from : text.size();
    std::memmove(static_cast<void*>(d + to), d + r.to, size_t(keptEnd - r.to) * sizeof(QChar));
    to += keptEnd - r.to;
  }
  text.truncate(to);
}

QString AnswerBounds::noticeHtml(const QString& reason) {
  return QStringLiteral("<p class=\"answer-bound-notice\"><em>The answer was cut short here: ") +
         reason.toHtmlEscaped() + QStringLiteral(".</em></p>");
}

QString AnswerBounds::limit(const QString& html) { return limit(html, AnswerBounds()); }

QString AnswerBounds::picturesNoticeHtml() const {
  return QStringLiteral("<p class=\"answer-bound-notice\"><em>More than %1 pictures: the rest are not shown.</em></p>")
      .arg(maxPictures_);
}

QString AnswerBounds::limit(const QString& html, AnswerBounds bounds) {
  bounds.reset();
  QList<Range> dropped;
  const std::optional<Bound> bound = bounds.read(html + QStringLiteral("<"), &dropped);  // every tag is complete
  if (dropped.isEmpty() && (!bound || bound->keep >= html.size())) return html;
  QString out = html;
  apply(out, dropped);
  QString notices;
  if (bound && bound->keep < out.size()) {
    out.truncate(bound->keep);
    notices = noticeHtml(bound->reason);
  }
  if (!dropped.isEmpty()) notices += bounds.picturesNoticeHtml();
  return out + notices;
}
