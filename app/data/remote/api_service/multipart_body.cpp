/*
 * Builds a multipart form body from parts held in memory or named by path, and serves it as one
 * seekable device. The add methods fill a part and hand it to append, which measures it and, for
 * in-memory bytes, may replace the boundary. segments() turns the parts into text blocks and file
 * spans; size() sums their lengths and open() wraps them in a device that reads the files as it
 * goes. Lengths are fixed when a part is added, so the announced size and the bytes delivered
 * agree.
 */
#include "app/data/remote/api_service/multipart_body.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <memory>
#include <stdexcept>

namespace {

QByteArray randomBoundary() {
  static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  QByteArray b("----varnel-");
  // bounded(62) yields 0 to 61, the letters and digits without the closing NUL. With the
  // 11-character prefix the boundary has 43 characters, under the 70 that multipart allows, and
  // none needs quoting in the Content-Type.
  for (int i = 0; i < 32; ++i) b += alphabet[QRandomGenerator::system()->bounded(62)];
  return b;
}

// A header value other than a quoted parameter (a part's type): one line, nothing else.
QByteArray oneLine(const QString& text) {
  QByteArray out = text.toUtf8();
  out.replace('\r', "").replace('\n', "");
  return out;
}

struct Segment {
  QByteArray bytes;
  QString path;
  qint64 length = 0;
};

// Reads a list of byte blocks and file spans as one body. Unbuffered, so that pos() is where the
// next read starts; seekable, so that the transport can send it again after a redirect.
class BodyDevice : public QIODevice {
 public:
  BodyDevice(QList<Segment> segments, QObject* parent) : QIODevice(parent), segments_(std::move(segments)) {
    for (const auto& s : segments_) total_ += s.length;
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return total_; }
  // Opens every file before the device itself, so an unreadable one is reported before anything is
  // sent. files_ runs parallel to segments_, with null entries for byte blocks.
  bool openFiles() {
    files_.resize(segments_.size());
    for (qsizetype i = 0; i < segments_.size(); ++i) {
      if (segments_[i].path.isEmpty()) continue;
      files_[i] = std::make_unique<QFile>(segments_[i].path);
      if (!files_[i]->open(QIODevice::ReadOnly)) return false;
    }
    return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }

 protected:
  // Walks the segments from the start on each call, so a seek needs no extra state. With lengths
  // 100, 50 and 20, a read of 40 at position 120 skips the first, takes 30 from offset 20 of the
  // second and 10 from the third. Empty segments are passed over.
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 at = pos();
    qint64 done = 0;
    qint64 start = 0;
    for (qsizetype i = 0; i < segments_.size() && done < maxSize; ++i) {
      const Segment& s = segments_[i];
      const qint64 end = start + s.length;
      if (at < end) {
        const qint64 offset = at - start;
        const qint64 want = std::min(maxSize - done, s.length - offset);
        if (s.path.isEmpty()) {
          memcpy(data + done, s.bytes.constData() + offset, size_t(want));
        } else {
          QFile& f = *files_[i];
          if (!f.seek(offset)) return -1;
          // A file that shrank since it was measured cannot fill its announced length.
          if (f.read(data + done, want) != want) return -1;
        }
        done += want;
        at += want;
      }
      start = end;
    }
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QList<Segment> segments_;
  std::vector<std::unique_ptr<QFile>> files_;
  qint64 total_ = 0;
};

}  // namespace

MultipartBody::MultipartBody() : boundary_(randomBoundary()) {}

QByteArray MultipartBody::quoted(const QString& text) {
  QByteArray out;
  const QByteArray utf8 = text.toUtf8();
  out.reserve(utf8.size() + 2);
  out += '"';
  // Working on bytes is sound: in UTF-8 every byte of a multibyte character is 0x80 or above, so
  // none can look like a quote, backslash, CR or LF.
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

QString MultipartBody::contentTypeOf(const QString& path) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

QString MultipartBody::contentTypeOf(const QByteArray& bytes) {
  const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
  return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

void MultipartBody::keepBoundaryOutOf(const QByteArray& bytes) {
  if (!bytes.contains(boundary_)) return;
  // A new one must stay out of every value held so far.
  auto held = [this] {
    for (const Part& p : parts_)
      if (p.path.isEmpty() && p.bytes.contains(boundary_)) return true;
    return false;
  };
  // Changing the boundary this late is harmless, because parts do not store it; segments() writes
  // it in.
  do boundary_ = randomBoundary();
  while (bytes.contains(boundary_) || held());
}

void MultipartBody::append(Part part) {
  if (part.path.isEmpty()) {
    part.length = part.bytes.size();
    // Must run before the part joins parts_: the new bytes are tested on their own, the earlier
    // values through parts_.
    keepBoundaryOutOf(part.bytes);
  } else {
    part.length = QFileInfo(part.path).size();
  }
  parts_.append(std::move(part));
}

MultipartBody::Part MultipartBody::filePart(const QString& name, const QString& fileName, const QString& contentType) {
  Part p;
  p.name = name;
  p.file = true;
  p.fileName = fileName;
  p.contentType = contentType;
  return p;
}

void MultipartBody::addField(const QString& name, const QString& value) {
  Part p;
  p.name = name;
  p.bytes = value.toUtf8();
  append(std::move(p));
}

void MultipartBody::addFile(const QString& name, const QString& fileName, const QString& path,
                            const QString& contentType) {
  Part p = filePart(name, fileName, contentType);
  p.path = path;
  append(std::move(p));
}

void MultipartBody::addBytes(const QString& name, const QString& fileName, const QByteArray& bytes,
                             const QString& contentType) {
  Part p = filePart(name, fileName, contentType);
  p.bytes = bytes;
  append(std::move(p));
}

// Ask for this after the last part is added, since adding an in-memory value can replace the
// boundary.
QByteArray MultipartBody::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

// Text gathers in one block until a file part cuts it, so a field, a file and a field give three
// segments: text, file, text. The CR LF after a file's content opens the next block.
QList<MultipartBody::Segment> MultipartBody::segments() const {
  QList<Segment> out;
  QByteArray text;
  for (const Part& p : parts_) {
    text += "--" + boundary_ + "\r\n";
    text += "Content-Disposition: form-data; name=" + quoted(p.name);
    if (p.file && !p.fileName.isEmpty()) text += "; filename=" + quoted(p.fileName);
    text += "\r\n";
    if (p.file)
      text += "Content-Type: " +
              oneLine(p.contentType.isEmpty() ? QStringLiteral("application/octet-stream") : p.contentType) + "\r\n";
    text += "\r\n";
    if (p.path.isEmpty()) {
      text += p.bytes;
    } else {
      out.append({text, {}, text.size()});
      text.clear();
      out.append({{}, p.path, p.length});
    }
    text += "\r\n";
  }
  text += "--" + boundary_ + "--\r\n";
  out.append({text, {}, text.size()});
  return out;
}

qint64 MultipartBody::size() const {
  qint64 n = 0;
  for (const Segment& s : segments()) n += s.length;
  return n;
}

QIODevice* MultipartBody::open(QObject* parent) const {
  // The device takes the file-local Segment, as the class's own is private.
  QList<::Segment> list;
  for (const Segment& s : segments()) list.append({s.bytes, s.path, s.length});
  auto* device = new BodyDevice(std::move(list), parent);
  if (!device->openFiles()) {
    delete device;
    throw std::runtime_error("cannot read a file of the request");
  }
  return device;
}

QByteArray MultipartBody::toBytes() const {
  std::unique_ptr<QIODevice> device(open(nullptr));
  return device->readAll();
}
