// Turns answer HTML that the backend sent through one or two layers of JSON or string escaping
// (sometimes quoted, fenced or with broken style attributes) back into usable HTML, and links the
// answer's keywords. Pure text-to-text functions; none throws. Diagnostics go to the debug output.
#pragma once

#include <QList>
#include <QString>

#include "app/modules/chat/models/keyword_link.h"

class HtmlCleaner {
 public:
  // One data line of the event stream: outer double quotes dropped, then unescaped. JSON lists
  // and objects pass unchanged.
  static QString clean(const QString& text);
  // The finished answer and the source blocks.
  static QString cleanHtmlContent(const QString& text);
  // The whole accumulated streamed answer (cheap: run at every update).
  static QString cleanStreamedHTML(const QString& text);
  // One "message" chunk of the stream: unescaped, code fence and outer quotes removed.
  static QString decodeStreamChunk(const QString& chunk);

 private:
  static QString _manualClean(const QString& text);
  static QString _fixMalformedHtmlAttributes(const QString& text);
  static QString _cleanHtmlResponse(const QString& text);
};

// Turns every whole-word occurrence of a keyword (any letter case, the longest keyword first)
// outside existing links into a link that opens in a new window. In a url, "__KEYWORD__" stands
// for the matched text, percent-encoded. Keywords that are empty are ignored.
QString hyperlinkKeywordsInHtml(const QString& html, const QList<KeywordLink>& links);
