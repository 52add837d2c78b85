// Requests and responses as the HTTP client and its interceptors see them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <exception>
#include <optional>
#include <stdexcept>
#include <variant>

// A header map whose keys compare without regard to letter case; a later key replaces an earlier
// one of any case.
class HeaderMap {
 public:
  HeaderMap() = default;
  HeaderMap(std::initializer_list<QPair<QString, QString>> items) {
    for (const auto& [k, v] : items) set(k, v);
  }
  void set(const QString& key, const QString& value);
  std::optional<QString> get(const QString& key) const;
  bool contains(const QString& key) const { return get(key).has_value(); }
  void remove(const QString& key);
  const QList<QPair<QString, QString>>& items() const { return items_; }
  bool isEmpty() const { return items_.isEmpty(); }

 private:
  QList<QPair<QString, QString>> items_;
};

// A file value of a multipart body: the path of the file to send.
struct FileRef {
  QString path;
  bool operator==(const FileRef&) const = default;
};
Q_DECLARE_METATYPE(FileRef)

// A form map: field name to value, in the order given. Values may be text, numbers, booleans,
// FileRef, QByteArray, null (an invalid QVariant) or, for JSON bodies, nested maps and lists.
using FormMap = QList<QPair<QString, QVariant>>;

// A request body: none, a form map, a query object (only its encoded query is used) or a text.
using ApiBody = std::variant<std::monostate, FormMap, QUrlQuery, QString>;

struct TextPart {
  QString name;
  QString value;
};
struct FilePart {
  QString name;
  QString fileName;  // empty for a byte list
  QString path;      // a file streamed from disk, or
  QByteArray bytes;  // the bytes themselves
  qint64 length = 0;
  QString contentType;
};
// One entry of a multipart body: a text field or a file part.
using MultipartEntry = std::variant<TextPart, FilePart>;

struct HttpRequest {
  QString method;
  QUrl url;
  HeaderMap headers;
  bool multipart = false;
  QByteArray body;              // plain requests
  QList<MultipartEntry> parts;  // multipart, in the order they go out

  // The text fields and the file parts of a multipart body, each in their order.
  QList<TextPart> fields() const;
  QList<FilePart> files() const;
};

struct HttpResponse {
  int statusCode = 0;
  QString reasonPhrase;
  HeaderMap headers;
  QByteArray body;
  HttpRequest request;
  // The body as text, decoded by the charset of the content type (UTF-8 when none is named).
  QString text() const;
};

// A failure of the transport (refused connection, timeout, broken reply).
class HttpException : public std::runtime_error {
 public:
  HttpException(const QString& message, int networkError = 0)
      : std::runtime_error(message.toStdString()), networkError(networkError) {}
  int networkError;
};
