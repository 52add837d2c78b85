// Handing a link to a social network: each network's public share page opens in the system
// browser; when that is impossible the link is offered in the share sheet (a small dialog of our
// own, this system has none), which start-up installs. Nothing is reported to the caller;
// diagnostics go to the debug output.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>

class ShareService : public QObject {
  Q_OBJECT
 public:
  explicit ShareService(QObject* parent = nullptr);

  QCoro::Task<> shareToWhatsApp(QString link);
  QCoro::Task<> shareToTwitter(QString link);
  QCoro::Task<> shareToFacebook(QString link);
  QCoro::Task<> shareToLinkedIn(QString link);
  // Offers `text` in the share sheet.
  QCoro::Task<> shareText(QString text);
  // Shares one local file. A picture is shared as itself: a copy of it that stays until the next
  // share is put on the clipboard (the image and the copy's file address, so both image programs
  // and file managers take it) and the picture sheet shows it; any other file is offered in the
  // share sheet by its path.
  QCoro::Task<> shareFile(QString path);
  // Where shared pictures are kept (one at a time).
  static QString sharedFolder();

  // The share pages, with the link as one percent-encoded query value.
  static QUrl whatsAppUri(const QString& link);
  static QUrl twitterUri(const QString& link);
  static QUrl facebookUri(const QString& link);
  static QUrl linkedInUri(const QString& link);

  // What offers a text in the share sheet: start-up installs the dialog, tests a recorder
  // (nullptr: nothing is offered, the text goes to the debug output).
  using ShareSheet = std::function<void(const QString& text)>;
  static void setShareSheet(ShareSheet sheet);
  // What shows a shared picture (the kept copy's path and the picture): start-up installs the
  // picture sheet, tests a recorder (nullptr: only the clipboard and a toast).
  using ImageSheet = std::function<void(const QString& path, const QImage& image)>;
  static void setImageSheet(ImageSheet sheet);

 private:
  void _launchUri(const QUrl& uri, const QString& link);
  void _shareFallback(const QString& link);
  // Keeps a copy of the picture at `path` as the one shared picture; empty when it could not.
  static QString _keepSharedCopy(const QString& path, const QByteArray& bytes);
};
