// The share sheet: a text offered for sharing, selectable, with a button that copies it.
#pragma once

#include <QString>

namespace ShareSheet {
void open(const QString& text);
}
