#include "platform/kv_store/kv_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace kv {
namespace {

// Temporaries of a save are "<file>.tmp-" and eight hex digits; earlier builds wrote through a
// save file whose temporaries are "<file>." and six letters or digits.
const QString kTempMark = QStringLiteral(".tmp-");
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFileDevice::ExeOwner;

bool syncToDisk(QFile& file) {
  if (!file.flush()) return false;
#ifdef Q_OS_WIN
  return _commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

// Puts `from` in the place of `to` in one step, replacing it.
bool replaceFile(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
  return MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// Makes the rename itself durable (the folder's entry), where the platform allows it.
void syncFolder([[maybe_unused]] const QString& folder) {
#ifndef Q_OS_WIN
  int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#endif
}

QString asideName(const QString& path) {
  return path + ".corrupt-" + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmsszzz");
}

}  // namespace

KvStore& KvStore::shared() {
  static KvStore store;
  return store;
}

QString KvStore::open(const QString& path) {
  if (path_ == path) return {};
  path_ = path;
  data_ = {};
  openError_.clear();
  saveFailing_ = false;
  const QString folder = QFileInfo(path).absolutePath();
  QDir().mkpath(folder);
  // The store holds the session: only this user may list the folder or read the file.
  QFile::setPermissions(folder, kOwnerOnlyFolder);
  removeStaleTemporaries();
  QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return {};
  if (info.isFile() && !info.isSymLink()) QFile::setPermissions(path, kOwnerOnlyFile);

  QString problem;
  if (info.isDir()) {
    problem = QStringLiteral("store file is a folder");
  } else {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      problem = QStringLiteral("store file cannot be read (%1)").arg(f.errorString());
    } else {
      const QByteArray bytes = f.readAll();
      const bool readFailed = f.error() != QFileDevice::NoError;
      const QString readError = f.errorString();
      f.close();
      QJsonParseError err{};
      QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
      if (readFailed)
        problem = QStringLiteral("store file cannot be read (%1)").arg(readError);
      else if (err.error == QJsonParseError::NoError && doc.isObject())
        data_ = doc.object();
      else
        problem = QStringLiteral("store file is not a JSON object (%1)")
                      .arg(err.error == QJsonParseError::NoError ? QStringLiteral("not an object") : err.errorString());
    }
  }
  if (problem.isEmpty()) return {};
  // Kept aside, never overwritten: whatever it holds may still be recovered by hand.
  const QString aside = asideName(path);
  if (QDir().rename(path, aside))
    openError_ = problem + QStringLiteral("; moved aside to ") + aside;
  else
    openError_ = problem + QStringLiteral("; it could not be moved aside");
  return openError_;
}

void KvStore::removeStaleTemporaries() const {
  const QFileInfo info(path_);
  const QString name = info.fileName();
  static const QRegularExpression saveFileTail(QStringLiteral("^[A-Za-z0-9]{6}$"));
  QDir folder = info.absoluteDir();
  for (const QString& entry : folder.entryList({name + ".*"}, QDir::Files | QDir::Hidden | QDir::System)) {
    const QString tail = entry.mid(name.size() + 1);
    if (entry.startsWith(name + kTempMark) || saveFileTail.match(tail).hasMatch()) folder.remove(entry);
  }
}

bool KvStore::write(const QString& key, const QJsonValue& value) {
  // The value the file holds already: nothing to save (a save flushes the file and its folder).
  if (!saveFailing_ && !path_.isEmpty() && data_.contains(key) && data_.value(key) == value) return true;
  data_.insert(key, value);
  return save();
}

bool KvStore::remove(const QString& key) {
  if (!data_.contains(key)) return !saveFailing_;
  data_.remove(key);
  return save();
}

void KvStore::close() {
  path_.clear();
  openError_.clear();
  data_ = {};
  saveFailing_ = false;
  onSaveFailed_ = nullptr;
}

bool KvStore::save() {
  if (path_.isEmpty()) return false;
  const QByteArray bytes = QJsonDocument(data_).toJson(QJsonDocument::Compact);
  const QString temp =
      path_ + kTempMark + QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
  QString failure;
  {
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile)) {
      failure = f.errorString();
    } else {
      // The bytes reach the disk before the file takes the old one's place: a crash leaves either
      // the old content or the new, never a torn or empty file.
      if (f.write(bytes) != bytes.size() || !syncToDisk(f)) failure = f.errorString();
      f.close();
      if (failure.isEmpty() && !replaceFile(temp, path_)) failure = QStringLiteral("the file cannot be replaced");
      if (!failure.isEmpty()) QFile::remove(temp);
    }
  }
  if (failure.isEmpty()) {
    syncFolder(QFileInfo(path_).absolutePath());
    saveFailing_ = false;
    return true;
  }
  const bool firstFailure = !saveFailing_;
  saveFailing_ = true;
  if (firstFailure && onSaveFailed_)
    onSaveFailed_(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), failure));
  return false;
}

}  // namespace kv
