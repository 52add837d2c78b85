// The multipart writer: any field names, file names and values, written into one body, parse back
// (by a strict reader of its own here) to the same parts in the same order: nothing a name or a
// value holds can end its parameter, its header line, its part or the body. Names come back as
// written, line breaks as %0D and %0A; values come back byte for byte.
#include <QList>
#include <cstdlib>

#include "app/data/remote/api_service/multipart_body.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct Entry {
  int kind = 0;  // 0 a text field, 1 bytes with a file name, 2 bytes without one
  QString name, fileName;
  QByteArray value;
};

// The input: entries split at 0xFF; in each, the first byte picks the kind, then the name, the
// file name and the value, split at NUL.
QList<Entry> entriesOf(const QByteArray& input) {
  QList<Entry> out;
  for (const QByteArray& chunk : input.split('\xff')) {
    if (chunk.isEmpty()) continue;
    const QList<QByteArray> fields = chunk.mid(1).split('\0');
    Entry e;
    e.kind = static_cast<unsigned char>(chunk[0]) % 3;
    e.name = QString::fromUtf8(fields.value(0));
    e.fileName = QString::fromUtf8(fields.value(1));
    e.value = fields.value(2);
    if (e.kind == 0) e.value = QString::fromUtf8(e.value).toUtf8();
    out.append(e);
  }
  return out;
}

QByteArray asWritten(const QString& name) {
  QByteArray out = name.toUtf8();
  out.replace('\r', "%0D").replace('\n', "%0A");
  return out;
}

// Reads a quoted string at `at` (just past its opening quote), undoing the backslash escapes.
bool unquote(const QByteArray& line, qsizetype& at, QByteArray* out) {
  while (at < line.size()) {
    const char c = line[at++];
    if (c == '"') return true;
    if (c == '\\') {
      if (at >= line.size()) return false;
      *out += line[at++];
    } else {
      *out += c;
    }
  }
  return false;
}

struct Parsed {
  QByteArray name, fileName, type, value;
  bool hasFileName = false, hasType = false;
};

bool parse(const QByteArray& body, const QByteArray& boundary, QList<Parsed>* parts) {
  const QByteArray delimiter = "--" + boundary;
  if (!body.startsWith(delimiter + "\r\n")) return false;
  qsizetype at = delimiter.size() + 2;
  for (;;) {
    const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
    if (headEnd < 0) return false;
    Parsed p;
    bool disposition = false;
    QList<QByteArray> lines;
    for (qsizetype from = at; from <= headEnd;) {
      qsizetype end = body.indexOf("\r\n", from);
      if (end < 0 || end > headEnd) end = headEnd;
      lines.append(body.mid(from, end - from));
      from = end + 2;
    }
    for (const QByteArray& l : lines) {
      if (l.contains('\r') || l.contains('\n')) return false;  // a line break inside a header line
      static const QByteArray kDisposition = "Content-Disposition: form-data; name=\"";
      static const QByteArray kType = "Content-Type: ";
      if (l.startsWith(kDisposition) && !disposition) {
        disposition = true;
        qsizetype i = kDisposition.size();
        if (!unquote(l, i, &p.name)) return false;
        static const QByteArray kFile = "; filename=\"";
        if (l.mid(i, kFile.size()) == kFile) {
          i += kFile.size();
          p.hasFileName = true;
          if (!unquote(l, i, &p.fileName)) return false;
        }
        if (i != l.size()) return false;
      } else if (l.startsWith(kType) && !p.hasType) {
        p.hasType = true;
        p.type = l.mid(kType.size());
      } else {
        return false;
      }
    }
    if (!disposition) return false;
    const qsizetype valueStart = headEnd + 4;
    const qsizetype next = body.indexOf("\r\n" + delimiter, valueStart);
    if (next < 0) return false;
    p.value = body.mid(valueStart, next - valueStart);
    parts->append(p);
    at = next + 2 + delimiter.size();
    if (body.mid(at) == "--\r\n") return true;
    if (body.mid(at, 2) != "\r\n") return false;
    at += 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QList<Entry> entries = entriesOf(fuzz::bytes(data, size));
  if (entries.isEmpty()) return 0;
  MultipartBody body;
  for (const Entry& e : entries) {
    if (e.kind == 0)
      body.addField(e.name, QString::fromUtf8(e.value));
    else
      body.addBytes(e.name, e.kind == 1 ? e.fileName : QString(), e.value, QString::fromUtf8(e.value.left(8)));
  }
  const QByteArray bytes = body.toBytes();
  if (bytes.size() != body.size()) std::abort();
  if (body.contentType() != "multipart/form-data; boundary=" + body.boundary()) std::abort();
  QList<Parsed> parts;
  if (!parse(bytes, body.boundary(), &parts)) std::abort();
  if (parts.size() != entries.size()) std::abort();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const Parsed& p = parts[i];
    if (p.name != asWritten(e.name) || p.value != e.value) std::abort();
    const bool named = e.kind == 1 && !e.fileName.isEmpty();
    if (p.hasFileName != named || (named && p.fileName != asWritten(e.fileName))) std::abort();
    if (p.hasType != (e.kind != 0)) std::abort();
  }
  return 0;
}
