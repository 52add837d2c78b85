#include "app/modules/chat/controllers/streamed_answer_buffer.h"

#include "app/utils/html_cleaner.h"

// The streamed cleaning removes the two characters \n and turns \" into " and \/ into /. None of
// these can reach across a cut after a character that is neither a backslash nor an n, and what
// comes before such a cut keeps that last character, so the text cut there cleans in two parts
// to the same result. The part before the last such cut is cleaned once and kept.
//
// A tag not yet complete is not cleaned into the kept part either: the bounds may drop it once it
// is complete (a picture past their bound), and what they drop is always past the kept part.

void StreamedAnswerBuffer::clear() {
  text_.clear();
  cleanedPrefix_.clear();
  settled_ = 0;
}

namespace {

// Where the first tag of text[from, to) that is not complete within it starts; `to` when there is
// none. A "<" followed by a space or a digit begins no tag.
qsizetype openTagStart(const QString& text, qsizetype from, qsizetype to) {
  const QStringView window = QStringView(text).mid(from, to - from);
  for (qsizetype lt = window.indexOf(u'<', window.lastIndexOf(u'>') + 1); lt >= 0; lt = window.indexOf(u'<', lt + 1)) {
    if (lt + 1 >= window.size()) return from + lt;
    const QChar next = window[lt + 1];
    if (next.isLetter() || next == u'/' || next == u'\\' || next == u'!') return from + lt;
  }
  return to;
}

}  // namespace

void StreamedAnswerBuffer::drop(const QList<AnswerBounds::Range>& dropped) {
  if (dropped.isEmpty()) return;
  if (dropped.first().from < settled_) {
    // Not expected (see above); the kept part is cleaned again.
    cleanedPrefix_.clear();
    settled_ = 0;
  }
  AnswerBounds::apply(text_, dropped);
}

QString StreamedAnswerBuffer::cleaned() {
  qsizetype cut = openTagStart(text_, settled_, text_.size());
  while (cut > settled_ && (text_[cut - 1] == u'\\' || text_[cut - 1] == u'n')) --cut;
  if (cut > settled_) {
    cleanedPrefix_ += HtmlCleaner::cleanStreamedHTML(text_.mid(settled_, cut - settled_));
    settled_ = cut;
  }
  if (settled_ == text_.size()) return cleanedPrefix_;
  return cleanedPrefix_ + HtmlCleaner::cleanStreamedHTML(text_.mid(settled_));
}
