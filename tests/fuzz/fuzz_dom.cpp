// The DOM: any text parses as a document and as a fragment, selector queries and removals run on
// the tree, and what is serialised parses again.
#include "platform/html/dom.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString input = fuzz::text(data, size);
  html::Document doc = html::Document::parse(input);
  (void)doc.querySelectorAll(QStringLiteral("a[href], div.card > p, ul li:first-child, *"));
  // The input's first line doubles as a selector: invalid ones must match nothing, not fail.
  (void)doc.querySelector(input.section(QLatin1Char('\n'), 0, 0).left(200));
  doc.root()->removeAll(QStringLiteral("script, style"));
  const QString once = doc.outerHtml();
  (void)html::Document::parse(once).outerHtml();

  html::Document fragment = html::Document::parseFragment(input);
  for (html::Node* n : fragment.querySelectorAll(QStringLiteral("*"))) (void)n->innerHtml();
  (void)html::Document::parseFragment(fragment.outerHtml()).outerHtml();
  return 0;
}
