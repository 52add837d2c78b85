/*
 * Opens a network's share page with the link in its query and, when that fails, offers the link as
 * text; for WhatsApp a toast appears instead. Texts go to a share sheet, pictures to the clipboard
 * and a picture sheet, with both sheets reached through process-wide hooks that start empty.
 * Standard exceptions thrown while launching or offering text end up in the debug output, so the
 * caller learns nothing of them.
 */
#include "app/data/services/share_service.h"

#include <QDebug>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QSaveFile>
#include <QStandardPaths>
#include <exception>

#include "app/data/config/env_config.h"
#include "app/utils/common_toast.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace {

// The static inside the function is built at first use, so a sheet can be installed however early
// start-up does it. The reference lets the setter and offer work on the same object.
ShareService::ShareSheet& shareSheetHook() {
  static ShareService::ShareSheet hook;
  return hook;
}

ShareService::ImageSheet& imageSheetHook() {
  static ShareService::ImageSheet hook;
  return hook;
}

// Escapes the separators as well, so "a?b=1&c" becomes "a%3Fb%3D1%26c" and an "&" in the link
// cannot start another query parameter. The result is pure ASCII, which makes the Latin-1
// conversion exact.
QString component(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The text is already encoded, so it is parsed as it stands; in strict mode a malformed address
// gives an invalid QUrl instead of being repaired.
QUrl encodedUrl(const QString& text) { return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode); }

void debugOut(const QString& text) { qDebug().noquote() << text; }

// Hands `text` to the installed share sheet.
void offer(const QString& text) {
  // An exception from the sheet passes through here; shareText and _shareFallback catch it.
  if (shareSheetHook())
    shareSheetHook()(text);
  else
    debugOut(QStringLiteral("No share sheet to offer: ") + text);
}

}  // namespace

ShareService::ShareService(QObject* parent) : QObject(parent) {}

void ShareService::setShareSheet(ShareSheet sheet) { shareSheetHook() = std::move(sheet); }

QUrl ShareService::whatsAppUri(const QString& link) {
  // The web form of WhatsApp's "send" action; it hands over to the application where there is one.
  return encodedUrl(QStringLiteral("https://api.whatsapp.com/send?text=") + component(link));
}

QUrl ShareService::twitterUri(const QString& link) {
  return encodedUrl(QStringLiteral("https://twitter.com/intent/tweet?text=") + component(EnvConfig::appName()) +
                    QStringLiteral("&url=") + component(link));
}

QUrl ShareService::facebookUri(const QString& link) {
  return encodedUrl(QStringLiteral("https://www.facebook.com/sharer/sharer.php?u=") + component(link));
}

QUrl ShareService::linkedInUri(const QString& link) {
  return encodedUrl(QStringLiteral("https://www.linkedin.com/sharing/share-offsite/?url=") + component(link));
}

QCoro::Task<> ShareService::shareToWhatsApp(QString link) {
  const QUrl uri = whatsAppUri(link);
  try {
    // Only a successful open ends the call here; a refusal and an exception both go on to the
    // toast.
    if (plugins::UrlLauncher::open(uri)) co_return;
    debugOut(QStringLiteral("❌ Error launching WhatsApp: could not open ") + uri.toString());
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("❌ Error launching WhatsApp: ") + QString::fromUtf8(e.what()));
  }
  // There is no other way to WhatsApp; the user hears that nothing was shared.
  MyToast::myShowToast(QStringLiteral("WhatsApp could not be opened"), 2);
}

QCoro::Task<> ShareService::shareToTwitter(QString link) {
  // The bare link goes along because the fallback offers the link itself, not the address of the
  // share page.
  _launchUri(twitterUri(link), link);
  co_return;
}

QCoro::Task<> ShareService::shareToFacebook(QString link) {
  _launchUri(facebookUri(link), link);
  co_return;
}

QCoro::Task<> ShareService::shareToLinkedIn(QString link) {
  _launchUri(linkedInUri(link), link);
  co_return;
}

QCoro::Task<> ShareService::shareText(QString text) {
  try {
    offer(text);
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("❌ Error sharing text: ") + QString::fromUtf8(e.what()));
  }
  co_return;
}

void ShareService::setImageSheet(ImageSheet sheet) { imageSheetHook() = std::move(sheet); }

// The folder must hold nothing but shared pictures, since each new share deletes the other files
// in it.
QString ShareService::sharedFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (base.isEmpty()) base = QDir::tempPath();
  return base + QStringLiteral("/shared");
}

QString ShareService::_keepSharedCopy(const QString& path, const QByteArray& bytes) {
  const QString dir = sharedFolder();
  if (!QDir().mkpath(dir)) return {};
  // "Photo.PNG" gives a copy ending in ".png"; a file without a suffix is named as a jpg whatever
  // its content.
  QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) suffix = QStringLiteral("jpg");
  const QString name =
      QStringLiteral("varnel-image-%1.%2")
          .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")), suffix);
  const QString target = dir + QLatin1Char('/') + name;
  QSaveFile out(target);
  // QSaveFile puts the file under its name only at the commit, so a failed write leaves no half
  // picture. Returning before the clean-up also leaves the earlier copy in place.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) return {};
  // One shared picture at a time: the earlier ones go now that a new one is on the clipboard.
  for (const QFileInfo& old : QDir(dir).entryInfoList(QDir::Files))
    if (old.fileName() != name) QFile::remove(old.absoluteFilePath());
  return target;
}

QCoro::Task<> ShareService::shareFile(QString path) {
  QFile file(path);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  // The file is read once, and the same bytes serve for the decoding and for the copy, so both
  // show the same picture even if the file changes meanwhile.
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  const QImage image = bytes.isEmpty() ? QImage() : reader.read();
  // Also the way for a file that is empty or could not be opened, since no bytes give a null
  // image.
  if (image.isNull()) {
    co_await shareText(QDir::toNativeSeparators(path));
    co_return;
  }
  const QString kept = _keepSharedCopy(path, bytes);
  // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
  auto* mime = new QMimeData;
  mime->setImageData(image);
  // Without a kept copy the image alone is shared, and the picture sheet receives an empty path.
  if (!kept.isEmpty()) mime->setUrls({QUrl::fromLocalFile(kept)});
  QGuiApplication::clipboard()->setMimeData(mime);
  if (imageSheetHook())
    imageSheetHook()(kept, image);
  else
    MyToast::myShowToast(QStringLiteral("Image copied"));
}

void ShareService::_launchUri(const QUrl& uri, const QString& link) {
  try {
    // Only a successful open returns from here; an address the launcher rejects, a failed open and
    // an exception all reach the fallback at the end.
    if (plugins::UrlLauncher::canLaunch(uri)) {
      if (plugins::UrlLauncher::open(uri)) return;
      debugOut(QStringLiteral("❌ Error launching URI: the system could not open ") + uri.toString());
    } else {
      debugOut(QStringLiteral("Cannot launch ") + uri.toString());
    }
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("Error launching ") + uri.toString() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
  _shareFallback(link);
}

void ShareService::_shareFallback(const QString& link) {
  try {
    offer(link);
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("❌ Fallback share failed: ") + QString::fromUtf8(e.what()));
  }
}
