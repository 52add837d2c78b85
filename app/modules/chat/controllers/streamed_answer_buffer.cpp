#include "app/modules/chat/controllers/streamed_answer_buffer.h"

#include "app/utils/html_cleaner.h"

// The streamed cleaning removes the two characters \n and turns \" into " and \/ into /. None of
// these can reach across a cut after a character that is neither a backslash nor an n, and what
// comes before such a cut keeps that last character, so the text cut there cleans in two parts
// to the same result. The part before the last such cut is cleaned once and kept.

void StreamedAnswerBuffer::clear() {
  text_.clear();
  cleanedPrefix_.clear();
  settled_ = 0;
}

QString StreamedAnswerBuffer::cleaned() {
  qsizetype cut = text_.size();
  while (cut > settled_ && (text_[cut - 1] == u'\\' || text_[cut - 1] == u'n')) --cut;
  if (cut > settled_) {
    cleanedPrefix_ += HtmlCleaner::cleanStreamedHTML(text_.mid(settled_, cut - settled_));
    settled_ = cut;
  }
  if (settled_ == text_.size()) return cleanedPrefix_;
  return cleanedPrefix_ + HtmlCleaner::cleanStreamedHTML(text_.mid(settled_));
}
