/*
 * Downloads one http or https address into a folder and reports the result as a value. fetchInto
 * drives the rest: the first body bytes trigger the status check, the naming callback and the
 * creation of a partial file, and each later readyRead appends what has arrived. When the reply
 * ends, the remaining bytes are drained, the count is compared with the announced length and the
 * partial file is renamed to a free name. The lambdas share the reply, the partial file, the byte
 * count and a stopped flag, and once that flag is set nothing more is written.
 */
#include "app/data/services/file_download.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <memory>

#include "app/data/config/app_settings.h"
#include "app/data/remote/api_service/api_client.h"

namespace file_download {

namespace {

constexpr qsizetype kMaxNameBytes = 200;
// What the reply may hold in memory before it is written out.
constexpr qint64 kReadBuffer = 1024 * 1024;

bool isDeviceName(const QString& name) {
  static const QRegularExpression device(
      QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|COM[0-9¹²³]|LPT[0-9¹²³])$"),
      QRegularExpression::CaseInsensitiveOption);
  // Only the part before the first dot counts, without its blanks: "con .tar.gz" is tested as
  // "con" and matches, while "console.txt" does not.
  return device.match(name.section(u'.', 0, 0).trimmed()).hasMatch();
}

// `name` cut to at most kMaxNameBytes of UTF-8, keeping its extension when that is short.
QString shortened(const QString& name) {
  if (name.toUtf8().size() <= kMaxNameBytes) return name;
  const qsizetype dot = name.lastIndexOf(u'.');
  // The 16 UTF-16 units include the dot, so the extension takes at most 48 bytes and cutting the
  // stem alone can always reach the limit. A dot at the very front starts no extension.
  const QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
  QString stem = ext.isEmpty() ? name : name.left(dot);
  // The limit is in bytes, so the text is measured again after each cut: 300 times "a" plus ".txt"
  // ends as 196 times "a" plus ".txt".
  while (!stem.isEmpty() && (stem + ext).toUtf8().size() > kMaxNameBytes) {
    stem.chop(1);
    // Cutting the second half of a surrogate pair leaves the first half behind, which is no valid
    // character on its own.
    if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
  }
  return stem + ext;
}

// A partial file next to where the download will go, made new (never an existing file).
std::unique_ptr<QFile> createPartial(const QString& folder, const QString& name, QString* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString tag = QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
    auto file = std::make_unique<QFile>(QDir(folder).filePath(name + u'.' + tag + QStringLiteral(".part")));
    // NewOnly makes the open fail on an existing file instead of emptying it, so a clash of tags
    // only costs another attempt.
    if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file;
    // With no file in the way, the folder itself cannot be written, and another tag would not
    // help.
    if (!file->exists()) {
      *error = file->errorString();
      return nullptr;
    }
  }
  *error = QStringLiteral("no free name for the partial file");
  return nullptr;
}

QNetworkAccessManager& manager() {
  // Chosen at each call, so a download started before the client is initialised uses the fallback
  // manager and a later one the client's transport.
  if (ApiClient::isInitialized()) return *ApiClient::instance().transport();
  static QNetworkAccessManager own;
  return own;
}

}  // namespace

QString safeFileName(const QString& raw) {
  QString name = raw;
  name.replace(u'\\', u'/');
  name = name.section(u'/', -1);
  for (QChar& c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("<>:\"|?*").contains(c)) c = u'_';
  while (!name.isEmpty() && (name.front() == u'.' || name.front().isSpace())) name.remove(0, 1);
  while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace())) name.chop(1);
  if (name.isEmpty()) return {};
  // Tested after the trimming, because " CON." becomes a device name only then, and before the
  // shortening, so that the added "_" counts towards the limit.
  if (isDeviceName(name)) name.prepend(u'_');
  return shortened(name);
}

QString nextFreePath(const QString& folder, const QString& name) {
  const QDir dir(folder);
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  QString path = dir.filePath(name);
  // Only the last dot splits the name: with "a.tar.gz" taken, "a.tar (1).gz" is tried next. The
  // answer holds just for the moment of the check, so whoever creates the file must still cope
  // with the name being taken.
  for (int n = 1; QFileInfo::exists(path); ++n) path = dir.filePath(stem + QStringLiteral(" (%1)").arg(n) + ext);
  return path;
}

QString downloadFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!downloads.isEmpty()) return downloads;
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QCoro::Task<Outcome> fetchInto(QUrl url, QString folder, NameFor nameFor, OnProgress onProgress) {
  // The result starts as failed, so the early returns below only have to fill in the error.
  Outcome out;
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
    out.error = QStringLiteral("the download address is not an http or https address");
    co_return out;
  }
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    out.error = QStringLiteral("no folder to save into");
    co_return out;
  }

  QNetworkRequest request(url);
  request.setTransferTimeout(AppSettings::httpTimeoutMs());
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // The body as stored, so that the announced length is the length of the file.
  request.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* reply = manager().get(request);
  // Disconnecting first keeps the abort from calling the handlers, and deleteLater is needed
  // because this can run inside one of the reply's own signals. Declared before the file and the
  // connections, the owner is destroyed after them.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) {
    r->disconnect();
    r->abort();
    r->deleteLater();
  });
  // With a bounded buffer, unread bytes hold the transfer back, so drain has to empty it at each
  // readyRead.
  reply->setReadBufferSize(kReadBuffer);

  std::unique_ptr<QFile> part;  // the partial file, removed unless it became the download
  QString name;
  qint64 received = 0;
  bool stopped = false;
  auto stop = [&](Result why, QString error = {}) {
    stopped = true;
    out.result = why;
    out.error = std::move(error);
    // Later, not here: the abort would end the wait below from inside this reply's own signal.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  };
  // At the first byte (or the end of an empty body): the status, the name, the partial file.
  auto begin = [&]() -> bool {
    if (part) return true;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (out.status != 200) {
      stop(Result::notOk, QStringLiteral("HTTP status %1").arg(out.status));
      return false;
    }
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // Without a namer the name stays empty, which ends the download as refused.
    const QString wanted = nameFor ? nameFor(type) : QString();
    if (wanted.isEmpty()) {
      stop(Result::refused);
      return false;
    }
    name = safeFileName(wanted);
    // A name such as "..." has nothing left after the clean-up, yet the caller did ask for a file.
    if (name.isEmpty()) name = QStringLiteral("download");
    QString error;
    part = createPartial(folder, name, &error);
    if (part) return true;
    stop(Result::failed, error);
    return false;
  };
  auto drain = [&] {
    if (stopped || !begin()) return;
    const QByteArray bytes = reply->readAll();
    if (bytes.isEmpty()) return;
    // A short write, for example on a full disk, would leave a gap in the file, so it ends the
    // download.
    if (part->write(bytes) != bytes.size()) {
      stop(Result::failed, part->errorString());
      return;
    }
    received += bytes.size();
  };
  QObject frame;  // ends the connections with this call
  QObject::connect(reply, &QIODevice::readyRead, &frame, drain);
  if (onProgress)
    QObject::connect(reply, &QNetworkReply::downloadProgress, &frame,
                     [&](qint64 got, qint64 total) { onProgress(got, total); });

  co_await reply;
  if (!stopped) {
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP answer came at all, so this is a failure and not a refusal by
    // the server.
    if (out.status == 0) {
      stop(Result::failed, reply->errorString());
    } else {
      // Picks up bytes no readyRead has delivered. For an empty body this is also the first call
      // of begin, which creates the empty file.
      drain();
      if (!stopped) {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->error() != QNetworkReply::NoError) {
          // Tested after the drain, so that a status other than 200 has already been reported as
          // notOk. If 1000 bytes were announced and 600 came, the next branch gives incomplete
          // too; without an announced length only the reply's error can tell.
          stop(Result::incomplete, reply->errorString());
        } else if (announced.isValid() && announced.toLongLong() != received) {
          stop(Result::incomplete,
               QStringLiteral("%1 of the %2 bytes announced arrived").arg(received).arg(announced.toLongLong()));
        } else if (!part->flush()) {
          // QFile buffers its writes, so a disk error may show only here, and it must be known
          // before the file gets its final name.
          stop(Result::failed, part->errorString());
        }
      }
    }
  }
  if (stopped) {
    if (part) part->remove();
    co_return out;
  }
  part->close();
  // A file that appeared under the name meanwhile is never replaced: rename refuses it and the
  // next free name is tried.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString target = nextFreePath(folder, name);
    if (part->rename(target)) {
      out.result = Result::saved;
      out.path = target;
      co_return out;
    }
    // The rename failed although the name is still free, so the cause is something else and
    // further names would fail as well.
    if (!QFileInfo::exists(target)) break;
  }
  out.result = Result::failed;
  out.error = part->errorString();
  part->remove();
  co_return out;
}

}  // namespace file_download
