// Links the answer's keywords (the "keywords" event) in its HTML.
#pragma once

#include <QList>
#include <QString>

#include "app/modules/chat/models/keyword_link.h"

// Turns every whole-word occurrence of a keyword (any letter case, the longest keyword first)
// outside existing links into a link that opens in a new window. In a url, "__KEYWORD__" stands
// for the matched text, percent-encoded. Keywords that are empty are ignored.
QString hyperlinkKeywordsInHtml(const QString& html, const QList<KeywordLink>& links);
