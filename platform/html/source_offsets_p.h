// The source offsets of a gumbo parse, for the parsers of this folder.
#pragma once

#include <gumbo.h>

#include <QByteArray>

#include "platform/html/segments.h"

namespace html::detail {

// sourceOffsets for the parse `output` of `utf8`.
SourceOffsets sourceOffsetsOf(const GumboOutput* output, const QByteArray& utf8);

}  // namespace html::detail
