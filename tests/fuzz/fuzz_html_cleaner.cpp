// The answer cleaner: every entry point takes any text, whole or as streamed chunks.
#include "app/utils/html_cleaner.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString input = fuzz::text(data, size);
  (void)HtmlCleaner::clean(input);
  (void)HtmlCleaner::cleanHtmlContent(input);
  (void)HtmlCleaner::decodeStreamChunk(input);
  // As a stream: the growing buffer is cleaned again after every chunk.
  QString buffer;
  for (qsizetype at = 0; at < input.size(); at += 97) {
    buffer += HtmlCleaner::decodeStreamChunk(input.mid(at, 97));
    (void)HtmlCleaner::cleanStreamedHTML(buffer);
  }
  // The bounds of an answer, small enough to be met: whole, and as a stream that takes the
  // pictures past their bound out as it goes.
  const AnswerBounds bounds(4096, 16, 256, 4);
  (void)AnswerBounds::limit(input, bounds);
  AnswerBounds streamed = bounds;
  QString text;
  for (qsizetype at = 0; at < input.size(); at += 61) {
    text += input.mid(at, 61);
    QList<AnswerBounds::Range> dropped;
    const std::optional<AnswerBounds::Bound> bound = streamed.read(text, &dropped);
    AnswerBounds::apply(text, dropped);
    if (bound) {
      if (bound->keep > text.size()) __builtin_trap();
      break;
    }
  }
  return 0;
}
