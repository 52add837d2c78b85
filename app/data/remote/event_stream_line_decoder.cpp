#include "app/data/remote/event_stream_line_decoder.h"

#include <QStringDecoder>

namespace {

// Length of the UTF-8 sequence a lead byte starts (0 for a byte that cannot start one).
int sequenceLength(uchar lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// How many bytes at the end of `bytes` start a character that is not complete yet.
qsizetype incompleteTail(const QByteArray& bytes) {
  const qsizetype n = bytes.size();
  for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
    const uchar b = uchar(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back for its lead
    const int len = sequenceLength(b);
    return len > back ? back : 0;
  }
  return 0;
}

// Length of the longest prefix of `bytes` that is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); a character cut off at the end counts as malformed.
qsizetype wellFormedPrefix(const QByteArray& bytes) {
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const uchar b = uchar(bytes[i]);
    const int len = sequenceLength(b);
    if (len == 0 || i + len > n) return i;
    if (len > 1) {
      const uchar b1 = uchar(bytes[i + 1]);
      uchar lo = 0x80, hi = 0xBF;
      if (b == 0xE0)
        lo = 0xA0;  // overlong
      else if (b == 0xED)
        hi = 0x9F;  // surrogates
      else if (b == 0xF0)
        lo = 0x90;  // overlong
      else if (b == 0xF4)
        hi = 0x8F;  // above U+10FFFF
      if (b1 < lo || b1 > hi) return i;
      for (int k = 2; k < len; ++k)
        if ((uchar(bytes[i + k]) & 0xC0) != 0x80) return i;
    }
    i += len;
  }
  return n;
}

}  // namespace

bool EventStreamLineDecoder::feed(const QByteArray& bytes, QStringList* lines) {
  if (failed_) return false;
  QByteArray data = pendingBytes_.isEmpty() ? bytes : pendingBytes_ + bytes;
  const qsizetype tail = incompleteTail(data);
  pendingBytes_ = data.right(tail);
  data.chop(tail);
  if (data.isEmpty()) return true;
  const qsizetype valid = wellFormedPrefix(data);
  // Complete characters only, so no decoder state is carried.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(QByteArrayView(data).first(valid));
  // A byte order mark at the start of the stream is not part of its first line (an event
  // stream's parser drops it); one anywhere else is a character like any other.
  if (atStart_ && !text.isEmpty()) {
    if (text.front() == QChar(0xFEFF)) text.remove(0, 1);
    atStart_ = false;
  }
  splitLines(text, lines);
  if (valid < data.size()) {
    failed_ = true;
    error_ = QStringLiteral("FormatException: the answer is not valid UTF-8");
    return false;
  }
  return true;
}

bool EventStreamLineDecoder::finish(QStringList* lines) {
  if (failed_) return false;
  if (!pendingBytes_.isEmpty()) {
    failed_ = true;
    error_ = QStringLiteral("FormatException: the answer ends inside a UTF-8 character");
    return false;
  }
  if (!pendingLine_.isEmpty()) {
    lines->append(pendingLine_);
    pendingLine_.clear();
  }
  return true;
}

void EventStreamLineDecoder::splitLines(const QString& text, QStringList* lines) {
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (afterCr_) {
      afterCr_ = false;
      if (c == u'\n') {  // the LF of a CR LF whose CR ended the line already
        start = i + 1;
        continue;
      }
    }
    if (c != u'\n' && c != u'\r') continue;
    if (pendingLine_.isEmpty()) {
      lines->append(text.mid(start, i - start));
    } else {
      pendingLine_ += QStringView(text).mid(start, i - start);
      lines->append(pendingLine_);
      pendingLine_.clear();
    }
    afterCr_ = c == u'\r';
    start = i + 1;
  }
  if (start < n) pendingLine_ += QStringView(text).mid(start);
}

namespace {

// `line` without the first occurrence of `prefix` (in place when the line is not shared).
QString withoutFirst(QString line, QLatin1StringView prefix) {
  const qsizetype at = line.indexOf(prefix);
  if (at >= 0) line.remove(at, prefix.size());
  return line;
}

}  // namespace

EventStreamFramer::Line EventStreamFramer::read(QString line, StreamEvent* event) {
  if (line.startsWith(QLatin1StringView("event:"))) {
    name_ = withoutFirst(std::move(line), QLatin1StringView("event: "));
    return Line::eventName;
  }
  if (!line.startsWith(QLatin1StringView("data:"))) return Line::ignored;
  QString data = withoutFirst(std::move(line), QLatin1StringView("data: "));
  if (name_.isEmpty() || data.isEmpty()) return Line::skipped;
  event->name = name_;
  event->data = std::move(data);
  return Line::event;
}
