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
  return 0;
}
