/*
 * Reads an object's keys straight off the JSON bytes, descending along a path and stepping over
 * the values that are not on it. The helpers share one cursor that only moves forward, so each
 * continues where the last one stopped. A failure in any of them makes the whole result an empty
 * list.
 */
#include "app/utils/json_key_order.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A reader over JSON text that only finds where values begin and end.
class KeyScanner {
 public:
  explicit KeyScanner(const QByteArray& s) : s_(s) {}

  // Keys of the object at `path`, starting at an object at the current position.
  QStringList keysAt(const QStringList& path, int level = 0) {
    if (!take('{')) return {};
    QStringList keys;
    if (take('}')) return keys;
    do {
      QString name;
      if (!string(&name) || !take(':')) return {};
      if (level < path.size()) {
        // Only an object can be entered; a matching key with another value is skipped and the
        // search goes on. For path "a", {"x":1,"a":{"c":1,"b":2}} skips 1, enters "a" and gives c,
        // b.
        if (name == path.at(level) && peek('{')) return keysAt(path, level + 1);
      } else {
        keys << name;
      }
      if (!skipValue()) return {};
    } while (take(','));
    return level < path.size() ? QStringList() : keys;
  }

 private:
  void ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  bool take(char c) {
    ws();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool peek(char c) {
    ws();
    return i_ < s_.size() && s_[i_] == c;
  }
  bool string(QString* out) {
    ws();
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    const qsizetype start = i_++;
    while (i_ < s_.size() && s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
    // An escape advances two bytes so that \" does not end the string; a backslash as last byte
    // thus leaves i_ past the size.
    if (i_ >= s_.size()) return false;
    ++i_;
    if (out) {
      // Qt decodes the escapes; the slice keeps both quotes, and the brackets make it a document.
      const QJsonArray decoded = QJsonDocument::fromJson("[" + s_.mid(start, i_ - start) + "]").array();
      if (decoded.isEmpty()) return false;
      *out = decoded.first().toString();
    }
    return true;
  }
  bool skipValue(int depth = 0) {
    ws();
    // The depth limit bounds the recursion on deeply nested input.
    if (i_ >= s_.size() || depth > 64) return false;
    const char c = s_[i_];
    if (c == '"') return string(nullptr);
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      if (take(close)) return true;
      do {
        if (c == '{' && !(string(nullptr) && take(':'))) return false;
        if (!skipValue(depth + 1)) return false;
      } while (take(','));
      return take(close);
    }
    const qsizetype start = i_;
    while (i_ < s_.size() && !QByteArrayView(",}] \n\r\t").contains(s_[i_])) ++i_;
    // Numbers and literals are not checked, but an empty value, as in {"a":}, fails.
    return i_ > start;
  }

  const QByteArray& s_;
  qsizetype i_ = 0;
};

}  // namespace

QStringList objectKeysInWrittenOrder(const QByteArray& body, const QStringList& path) {
  KeyScanner in(body);
  return in.keysAt(path);
}
