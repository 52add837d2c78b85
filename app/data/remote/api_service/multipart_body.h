// The one writer of multipart/form-data bodies: every request that sends a multipart form builds
// it here, so that names and file names are escaped one way and the parts go in the order given.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

class MultipartBody {
 public:
  MultipartBody();

  // A text field.
  void addField(const QString& name, const QString& value);
  // A file part read from disk as the request goes out; `fileName` is what the part names it.
  // Its length is taken now.
  void addFile(const QString& name, const QString& fileName, const QString& path, const QString& contentType);
  // A file part holding `bytes`; an empty `fileName` sends the part without one.
  void addBytes(const QString& name, const QString& fileName, const QByteArray& bytes, const QString& contentType);

  bool isEmpty() const { return parts_.isEmpty(); }
  // "multipart/form-data; boundary=...", the request's Content-Type.
  QByteArray contentType() const;
  QByteArray boundary() const { return boundary_; }
  // The length of the whole body in bytes.
  qint64 size() const;

  // A device that reads the whole body, opened for reading and owned by `parent`; files are read
  // from disk as it is read. Throws std::runtime_error when a file cannot be opened.
  QIODevice* open(QObject* parent) const;
  // The whole body in memory (files read in): for small bodies and for the tests.
  QByteArray toBytes() const;

  // A parameter value of a part's header as a quoted string: a quote and a backslash are escaped
  // with a backslash, CR and LF are written %0D and %0A, so that no value can end its parameter,
  // its header line or the part's headers.
  static QByteArray quoted(const QString& text);
  // The real type of a file by its name and first bytes, for parts whose type is not fixed.
  static QString contentTypeOf(const QString& path);
  static QString contentTypeOf(const QByteArray& bytes);

 private:
  struct Part {
    QString name;
    bool file = false;  // a file part (with a Content-Type), else a text field
    QString fileName;   // a file part's name; none when empty
    QString contentType;
    QByteArray bytes;  // the body of a text field or a byte part
    QString path;      // or the file to read
    qint64 length = 0;
  };
  struct Segment {
    QByteArray bytes;
    QString path;
    qint64 length = 0;
  };
  QList<Segment> segments() const;
  // Adds the part with its length: a file's is taken now, an in-memory value's keeps the boundary
  // out of it.
  void append(Part part);
  // A file part's name and headers, without its content.
  static Part filePart(const QString& name, const QString& fileName, const QString& contentType);
  // Picks a new boundary when one of the in-memory values holds the current one.
  void keepBoundaryOutOf(const QByteArray& bytes);

  QByteArray boundary_;
  QList<Part> parts_;
};
