// The streamed answer's body cut into lines, whatever the chunk boundaries, and the lines read as
// named events.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns body bytes into lines: strict UTF-8 (a malformed or unfinished sequence is an error, not
// replaced), a byte order mark at the very start dropped, lines ended by "\n", "\r\n" or "\r"
// with the line ends removed. Byte and line
// boundaries may fall anywhere between two feeds.
class EventStreamLineDecoder {
 public:
  // Appends the lines completed by `bytes` to `lines`. False when the bytes are not UTF-8: the
  // lines completed before the fault are still appended, and the decoder takes nothing more.
  bool feed(const QByteArray& bytes, QStringList* lines);
  // The end of the body: appends the last line when it had no line end. False when the body
  // ended inside a multibyte character.
  bool finish(QStringList* lines);
  QString errorString() const { return error_; }

 private:
  void splitLines(const QString& text, QStringList* lines);

  QByteArray pendingBytes_;  // start of a character whose other bytes are still to come
  QString pendingLine_;      // text of the line not yet ended
  bool afterCr_ = false;     // the last character seen was a CR: a LF right after it is its end
  bool atStart_ = true;      // nothing decoded yet: a byte order mark here is dropped
  bool failed_ = false;
  QString error_;
};

// One event of the answer stream: the data of a data line and the name of the event line before it.
struct StreamEvent {
  QString name;
  QString data;
  bool operator==(const StreamEvent&) const = default;
};

// Gives the stream's lines their meaning, one line at a time:
// - "event:..." names the event that the following data lines belong to: the line with its first
//   "event: " (one blank) removed, so "event:message" is a name of its own;
// - "data:..." is one event of the current name, its data the line with its first "data: "
//   removed ("data:x" keeps its prefix); without a name or without data the line is skipped;
// - every other line (blank, ":" comment, "id:") means nothing.
// The name stays in force until the next event line.
class EventStreamFramer {
 public:
  enum class Line { eventName, event, skipped, ignored };

  // Reads one line; fills `event` when the line is an event. A line handed over (moved) becomes
  // the event's data in place: a long line is not copied.
  Line read(QString line, StreamEvent* event);
  const QString& eventName() const { return name_; }

 private:
  QString name_;
};
