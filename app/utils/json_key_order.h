// Qt's JSON objects keep their keys sorted; where the order a reply wrote its keys in carries
// meaning, it is read off the reply's text.
#pragma once

#include <QByteArray>
#include <QStringList>

// The keys of the object reached by following `path` from the top level of the JSON text `body`,
// in the order written; empty when there is none or the text is not JSON.
QStringList objectKeysInWrittenOrder(const QByteArray& body, const QStringList& path);
