// Handing a link to a social network: each network's public share page opens in the system
// browser; when that is impossible the link is offered in the share sheet (a small dialog of our
// own, this system has none), which start-up installs. Nothing is reported to the caller;
// diagnostics go to the debug output.
#pragma once

#include <QCoroTask>
#include <QObject>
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
  // Offers one local file in the share sheet (its path, to copy into whatever takes it).
  QCoro::Task<> shareFile(QString path);

  // The share pages, with the link as one percent-encoded query value.
  static QUrl whatsAppUri(const QString& link);
  static QUrl twitterUri(const QString& link);
  static QUrl facebookUri(const QString& link);
  static QUrl linkedInUri(const QString& link);

  // What offers a text in the share sheet: start-up installs the dialog, tests a recorder
  // (nullptr: nothing is offered, the text goes to the debug output).
  using ShareSheet = std::function<void(const QString& text)>;
  static void setShareSheet(ShareSheet sheet);

 private:
  void _launchUri(const QUrl& uri, const QString& link);
  void _shareFallback(const QString& link);
};
