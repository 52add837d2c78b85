#include "app/ui/dialogs/share_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"

void ShareSheet::open(const QString& text) {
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
