// The stream's line and UTF-8 decoder: cut into chunks at places the input itself picks, the
// lines are the same as those of the whole body in one piece, and malformed UTF-8 is an error
// either way.
#include <cstdlib>

#include "app/data/remote/event_stream_line_decoder.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int step = 1 + data[0] % 16;  // the first byte picks the chunk size
  const QByteArray body = fuzz::bytes(data + 1, size - 1);

  EventStreamLineDecoder whole;
  QStringList wholeLines;
  const bool wholeOk = whole.feed(body, &wholeLines) && whole.finish(&wholeLines);

  EventStreamLineDecoder pieces;
  QStringList pieceLines;
  bool piecesOk = true;
  for (qsizetype at = 0; at < body.size() && piecesOk; at += step)
    piecesOk = pieces.feed(body.mid(at, step), &pieceLines);
  piecesOk = piecesOk && pieces.finish(&pieceLines);

  if (wholeOk != piecesOk) std::abort();
  if (wholeOk && wholeLines != pieceLines) std::abort();
  return 0;
}
