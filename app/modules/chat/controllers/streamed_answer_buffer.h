// The text of a streamed answer as it grows, and its cleaned form (HtmlCleaner::cleanStreamedHTML
// of the whole text) kept up to date without cleaning the whole text again at every chunk.
#pragma once

#include <QString>

#include "app/utils/html_cleaner.h"

class StreamedAnswerBuffer {
 public:
  void append(const QString& chunk) { text_ += chunk; }
  void append(QStringView part) { text_ += part; }
  // Takes the ranges the bounds dropped out of the text (AnswerBounds::read).
  void drop(const QList<AnswerBounds::Range>& dropped);
  void clear();
  bool isEmpty() const { return text_.isEmpty(); }
  const QString& text() const { return text_; }

  // Equal to HtmlCleaner::cleanStreamedHTML(text()); costs about the length of what was
  // appended since the last call plus one copy of the result.
  QString cleaned();

 private:
  QString text_;
  QString cleanedPrefix_;  // the cleaned form of text_[0, settled_)
  qsizetype settled_ = 0;
};
