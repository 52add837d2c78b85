/*
 * Opens two small modal sheets, one for a text and one for a picture. Each builds a body widget,
 * connects its buttons and passes the body to AppDialogs::openDialog. The buttons close the sheet
 * through that same body, and the values they need are copied into their handlers because the
 * functions return while the sheet is still open.
 */
#include "app/ui/dialogs/share_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"
#include "platform/plugins/url_launcher/url_launcher.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPixmap>

void ShareSheet::open(const QString& text) {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("shareSheet"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 20, 20, 20);
  col->setSpacing(14);
  auto* label = new QLabel(text, body);
  label->setObjectName(QStringLiteral("shareSheetText"));
  // The shared text may hold angle brackets or tags; as plain text they are shown literally, just
  // as they are copied.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setFont(AppTextStyles::style14400Sans().font());
  col->addWidget(label);
  auto* copy = new QPushButton(QStringLiteral("Copy"), body);
  copy->setObjectName(QStringLiteral("shareSheetCopy"));
  copy->setCursor(Qt::PointingHandCursor);
  // With body as the context object the connection ends when body is destroyed, so the captured
  // pointer is valid whenever the handler starts. Closing comes last, so nothing touches body
  // afterwards.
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

// Shows a picture that the caller has already copied: the sheet reports the copy but does not
// touch the clipboard itself. An empty path means there is no file, which shortens the message and
// drops the folder button.
void ShareSheet::openImage(const QString& path, const QImage& image) {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("imageShareSheet"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 20, 20, 20);
  col->setSpacing(14);
  auto* picture = new QLabel(body);
  picture->setObjectName(QStringLiteral("shareSheetPicture"));
  picture->setAlignment(Qt::AlignCenter);
  const qreal dpr = body->devicePixelRatioF();
  // Scales in device pixels and then sets the ratio, so the preview is sharp and still fits 340 x
  // 220 in layout units. At a ratio of 2, a 1000 x 500 image becomes 680 x 340 pixels and is shown
  // at 340 x 170. Smaller images are scaled up to the same bounds.
  QPixmap shown =
      QPixmap::fromImage(image.scaled(QSize(340, 220) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  shown.setDevicePixelRatio(dpr);
  picture->setPixmap(shown);
  col->addWidget(picture);
  auto* label = new QLabel(
      path.isEmpty() ? QStringLiteral("Image copied")
                     : QStringLiteral("Image copied. Paste it into any program, or take the file from its folder."),
      body);
  label->setObjectName(QStringLiteral("shareSheetText"));
  label->setWordWrap(true);
  label->setFont(AppTextStyles::style14400Sans().font());
  col->addWidget(label);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  if (!path.isEmpty()) {
    auto* folder = new QPushButton(QStringLiteral("Open folder"), body);
    folder->setObjectName(QStringLiteral("shareSheetOpenFolder"));
    folder->setCursor(Qt::PointingHandCursor);
    QObject::connect(folder, &QPushButton::clicked, body, [body, path] {
      // The folder is the file's path without its last part: "/a/b.png" opens "/a". The sheet
      // closes whether or not that worked; a failure leaves the toast as its only sign.
      if (!plugins::UrlLauncher::openLocalFolder(QFileInfo(path).absolutePath()))
        MyToast::myShowToast(QStringLiteral("The folder could not be opened"), 2);
      AppDialogs::closeDialog(body);
    });
    row->addWidget(folder);
  }
  auto* close = new QPushButton(QStringLiteral("Close"), body);
  close->setObjectName(QStringLiteral("shareSheetClose"));
  close->setCursor(Qt::PointingHandCursor);
  QObject::connect(close, &QPushButton::clicked, body, [body] { AppDialogs::closeDialog(body); });
  row->addWidget(close);
  col->addLayout(row);
  AppDialogs::Frame frame;
  frame.preferredWidth = 420;
  frame.radius = 8;
  AppDialogs::openDialog(body, frame);
}
