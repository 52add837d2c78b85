// Saving a file from the web into a folder, the way a browser does it: a plain GET (no session, no
// base address, no interceptors), the body written to disk as it arrives (never held whole in
// memory), into a partial file that becomes the named file only once the length the reply
// announced has arrived whole. A name that is taken gets the next free "name (1).ext"; nothing
// already in the folder is ever replaced, and nothing is written outside it.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>

namespace file_download {

// A name from outside made safe as a bare file name on every platform the client runs on: any
// folder part dropped ("../../x" is "x"), control characters and the characters Windows refuses
// (< > : " / \ | ? *) written as "_", leading dots and blanks and trailing dots and blanks removed,
// a device name of Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension)
// prefixed with "_", and at most 200 bytes long (the extension kept; room is left for " (N)" and
// the partial file's ending within the 255 file systems allow). "" when nothing is left.
QString safeFileName(const QString& name);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... that does not exist in `folder`.
QString nextFreePath(const QString& folder, const QString& name);

// Where downloads go: the user's Downloads folder, else the documents folder ("" when neither).
QString downloadFolder();

enum class Result {
  saved,       // the whole file is in `path`
  notOk,       // the reply's status was not 200; nothing written
  refused,     // the caller's namer gave no name (for example an unknown type); nothing written
  incomplete,  // the reply ended before all its announced bytes came; the partial file is removed
  failed,      // no usable address, no reply, or the file could not be written; nothing is left
};

struct Outcome {
  Result result = Result::failed;
  int status = 0;  // the reply's HTTP status, 0 when none came
  QString path;    // where the file went (saved)
  QString error;   // what went wrong, for the log
};

// Called once a reply with status 200 begins, with its content type: the name to save under
// (made safe here), or "" to stop without writing anything.
using NameFor = std::function<QString(const QString& contentType)>;
// Bytes received so far and the announced total (-1 when the reply announces none).
using OnProgress = std::function<void(qint64 received, qint64 total)>;

// Fetches `url` (http or https only) into `folder` under the name `nameFor` gives. Never throws.
QCoro::Task<Outcome> fetchInto(QUrl url, QString folder, NameFor nameFor, OnProgress onProgress = {});

}  // namespace file_download
