#include "app/data/services/share_service.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/data/config/env_config.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace {

ShareService::ShareSheet& shareSheetHook() {
  static ShareService::ShareSheet hook;
  return hook;
}

QString component(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QUrl encodedUrl(const QString& text) { return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode); }

void debugOut(const QString& text) { qDebug().noquote() << text; }

// The share sheet: the text, selectable, and a button that copies it.
void openShareSheet(const QString& text) {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("shareSheet"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 20, 20, 20);
  col->setSpacing(14);
  auto* label = new QLabel(text, body);
  label->setObjectName(QStringLiteral("shareSheetText"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setFont(AppTextStyles::style14400Sans().font());
  col->addWidget(label);
  auto* copy = new QPushButton(QStringLiteral("Copy"), body);
  copy->setObjectName(QStringLiteral("shareSheetCopy"));
  copy->setCursor(Qt::PointingHandCursor);
  QObject::connect(copy, &QPushButton::clicked, body, [body, text] {
    QApplication::clipboard()->setText(text);
    MyToast::myShowToast(QStringLiteral("Copied to clipboard"));
    AppDialogs::closeDialog(body);
  });
  col->addWidget(copy, 0, Qt::AlignRight);
  AppDialogs::Frame frame;
  frame.preferredWidth = 420;
  frame.radius = 8;
  AppDialogs::openDialog(body, frame);
}

}  // namespace

ShareService::ShareService(QObject* parent) : QObject(parent) {}

void ShareService::setShareSheetForTests(ShareSheet sheet) { shareSheetHook() = std::move(sheet); }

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
    if (plugins::UrlLauncher::open(uri)) co_return;
    debugOut(QStringLiteral("❌ Error launching WhatsApp: could not open ") + uri.toString());
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("❌ Error launching WhatsApp: ") + QString::fromUtf8(e.what()));
  }
  // There is no other way to WhatsApp; the user hears that nothing was shared.
  MyToast::myShowToast(QStringLiteral("WhatsApp could not be opened"), 2);
}

QCoro::Task<> ShareService::shareToTwitter(QString link) {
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
    if (shareSheetHook())
      shareSheetHook()(text);
    else
      openShareSheet(text);
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("❌ Error sharing text: ") + QString::fromUtf8(e.what()));
  }
  co_return;
}

QCoro::Task<> ShareService::shareFile(QString path) { co_await shareText(QDir::toNativeSeparators(path)); }

void ShareService::_launchUri(const QUrl& uri, const QString& link) {
  try {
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
    if (shareSheetHook())
      shareSheetHook()(link);
    else
      openShareSheet(link);
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("❌ Fallback share failed: ") + QString::fromUtf8(e.what()));
  }
}
