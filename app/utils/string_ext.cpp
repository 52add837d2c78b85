#include "app/utils/string_ext.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>
#include <QVector>
#include <stdexcept>

#include "build_settings.h"

namespace StringExt {

QString cryptoWithKey(const QString& text, const QString& rawKey) {
  QString key = rawKey;
  key.remove(' ');
  if (key.size() < 8) throw std::runtime_error("key error");
  const int n = std::min<int>(int(key.size()), 32);
  QVector<char16_t> kb(n);
  for (int i = 0; i < n; ++i) kb[i] = key.at(i).unicode() & 0x1F;
  QString out = text;
  int j = 0;
  for (qsizetype i = 0; i < out.size(); ++i) {
    char16_t c = out.at(i).unicode();
    if (c & 0xE0) out[i] = QChar(char16_t(c ^ kb[j]));
    if (++j == n) j = 0;
  }
  return out;
}

QString crypto(const QString& text) { return cryptoWithKey(text, QString::fromLatin1(build_settings::kScrambleKey)); }

QString encrypted(const QString& text) {
  QString b64 = QString::fromLatin1(crypto(text).toUtf8().toBase64());
  b64.replace('+', '-').replace('/', '_').replace('=', ',');
  return b64;
}

QString obscureEmail(const QString& text) {
  if (text.size() < 2) return text;
  const qsizetype at = text.indexOf('@');
  if (at <= 2) return text;  // nothing lies between the first two characters and the "@", or no "@"
  return text.left(2) + QString(at - 2, 'x') + text.mid(at);
}

QString formatDateString(const QString& text) {
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
  if (!dt.isValid()) {
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid()) return text;
    dt = QDateTime(d, QTime(0, 0));
  }
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(dt.date(), QStringLiteral("MMM dd yyyy"));
}

QString firstLetterUpperCase(const QString& text) {
  if (text.isEmpty()) return text;
  return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1).toUpper();
}

QString svgAssetPath(const QString& text) {
  QString v = text.toLower().trimmed();
  if (v.contains('.')) v = v.mid(v.lastIndexOf('.'));
  if (v == ".docx" || v == "document") return QStringLiteral("assets/svg/docx.svg");
  if (v == ".jpg" || v == ".jpeg" || v == ".png" || v == "image") return QStringLiteral("assets/svg/jpg.svg");
  if (v == ".xls" || v == ".xlsx" || v == "data sheet") return QStringLiteral("assets/svg/excel.svg");
  return QStringLiteral("assets/svg/doc.svg");
}

namespace {
// Decodes text[from..] onto the end of `out`. `lastEscape` and `outAtLastEscape` get where the last
// escape starts in the text and the length of `out` at that point (the text's length and the
// output's when there is none): an escape looks no further than the next backslash, so the output
// before the last escape stays what it is however the text continues.
void decodeEscapesInto(const QString& text, qsizetype from, QString& out, qsizetype* lastEscape,
                       qsizetype* outAtLastEscape) {
  *lastEscape = text.size();
  *outAtLastEscape = -1;
  const qsizetype n = text.size();
  auto hexValue = [&](qsizetype at, qsizetype count, bool* ok) -> uint {
    if (at + count > n) {
      *ok = false;
      return 0;
    }
    return text.mid(at, count).toUInt(ok, 16);
  };
  for (qsizetype i = from; i < n; ++i) {
    // The text up to the next backslash as it is, in one piece.
    const qsizetype backslash = text.indexOf(u'\\', i);
    if (backslash < 0) {
      out += QStringView(text).mid(i);
      break;
    }
    out += QStringView(text).mid(i, backslash - i);
    i = backslash;
    *lastEscape = i;
    *outAtLastEscape = out.size();
    if (i + 1 >= n) {
      out += u'\\';
      continue;
    }
    QChar e = text.at(++i);
    switch (e.unicode()) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'f':
        out += '\f';
        break;
      case 'b':
        out += '\b';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x': {
        bool ok = false;
        uint v = hexValue(i + 1, 2, &ok);
        if (ok) {
          out += QChar(char16_t(v));
          i += 2;
        } else {
          out += e;
        }
        break;
      }
      case 'u': {
        bool ok = false;
        if (i + 1 < n && text.at(i + 1) == '{') {
          qsizetype close = text.indexOf('}', i + 2);
          uint v = close > i + 2 ? hexValue(i + 2, close - i - 2, &ok) : 0;
          if (ok && v <= 0x10FFFF) {
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&v), 1);
            i = close;
          } else {
            out += e;
          }
        } else {
          uint v = hexValue(i + 1, 4, &ok);
          if (ok) {
            out += QChar(char16_t(v));
            i += 4;
          } else {
            out += e;
          }
        }
        break;
      }
      default:
        out += e;  // a doubled backslash gives one; any other character stands for itself
    }
  }
  if (*outAtLastEscape < 0) *outAtLastEscape = out.size();
}
}  // namespace

QString decodeBackslashEscapes(const QString& text) {
  if (!text.contains('\\')) return text;
  QString out;
  out.reserve(text.size());
  qsizetype lastEscape = 0, outAtLastEscape = 0;
  decodeEscapesInto(text, 0, out, &lastEscape, &outAtLastEscape);
  return out;
}

const QString& BackslashDecoder::decode(const QString& text) {
  if (known_ && text.size() == raw_.size() && (text.isSharedWith(raw_) || text == raw_)) return out_;
  // A text without a backslash is its own decoding: kept as it is (shared, not copied), and not
  // compared with the last one. A streamed answer is such a text as a rule; decoding it into a
  // string of our own copied the whole answer at every update.
  if (!text.contains(u'\\')) {
    out_ = text;
    rawSafe_ = outSafe_ = text.size();
    raw_ = text;
    known_ = true;
    return out_;
  }
  // The text continues the last one up to and including its last escape: what was decoded before
  // that escape stays.
  const qsizetype keep = std::min(rawSafe_ + 1, raw_.size());
  const bool continues =
      known_ && text.size() >= raw_.size() && QStringView(text).left(keep) == QStringView(raw_).left(keep);
  qsizetype from = 0;
  if (continues) {
    out_.truncate(outSafe_);
    from = rawSafe_;
  } else {
    out_.clear();
    out_.reserve(text.size());
  }
  qsizetype lastEscape = 0, outAtLastEscape = 0;
  decodeEscapesInto(text, from, out_, &lastEscape, &outAtLastEscape);
  rawSafe_ = lastEscape;
  outSafe_ = outAtLastEscape;
  raw_ = text;
  known_ = true;
  return out_;
}

}  // namespace StringExt
