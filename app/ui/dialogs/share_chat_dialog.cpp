/*
 * Lays out a scrollable panel with a header, a link box and a row of share buttons, and opens it
 * as a modal dialog. The static open function creates the widget and gives it to AppDialogs, which
 * returns the overlay. The link stored at construction feeds the clipboard and the share handlers
 * alike; the latter call the share service and pass what it returns to reactive::spawn. The
 * service is held as a plain pointer that is not deleted here, so it has to outlive the dialog,
 * and without one the share buttons do nothing.
 */
#include "app/ui/dialogs/share_chat_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/data/services/share_service.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/spawn.h"

namespace {
// Plain text format keeps Qt from reading markup into the text. A style without a colour leaves
// the label's palette alone, so it takes the colour it inherits.
QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  if (style.color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, *style.color);
    label->setPalette(pal);
  }
  return label;
}
}  // namespace

ShareChatDialog::ShareChatDialog(QString link, ShareService* shareService, QWidget* parent)
    : QWidget(parent), link_(std::move(link)), shareService_(shareService) {
  setObjectName(QStringLiteral("shareChatDialog"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport, which is why the horizontal bar can stay off;
  // when the window is too low, the panel scrolls vertically.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Both the scroll area and the content widget, a grandchild through the viewport, have to be
  // transparent for the dialog frame's own background to show.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  outer->addWidget(scroll);
  auto* content = new QWidget;
  scroll->setWidget(content);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 20, 16, 20);
  col->setSpacing(0);

  // Header: title and close icon, then a divider.
  auto* header = new QHBoxLayout;
  header->addWidget(
      styledLabel(QStringLiteral("Share public link to chat"), AppTextStyles::style18500TextFieldSans(), content), 1);
  auto* close = new QToolButton(content);
  close->setObjectName(QStringLiteral("shareChatClose"));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  // The pixmap is drawn at 40 x 40 for an icon shown at 20 x 20, matching the factor 2 passed with
  // it, so it stays sharp on dense screens. The other icons here keep the same ratio: 32 to 16 and
  // 56 to 28.
  close->setIcon(QIcon(
      AppSvgWidget::pixmap(QStringLiteral("assets/svg/close.svg"), QSize(40, 40), AppSvgWidget::themeColor(), 2)));
  close->setIconSize(QSize(20, 20));
  // The dialog is closed by way of its own widget, so it needs no pointer to the overlay that
  // holds it.
  connect(close, &QToolButton::clicked, this, [this] { AppDialogs::closeDialog(this); });
  header->addWidget(close);
  col->addLayout(header);
  col->addSpacing(14);
  col->addWidget(new AppDivider(content, &AppTheme::shareDivider));
  col->addSpacing(14);

  // The link box: the link in a borderless field and the "Copy Link" button at its right end.
  auto* box = new QFrame(content);
  box->setObjectName(QStringLiteral("shareChatLinkBox"));
  // The object name in the selector limits the border to this frame; a bare QFrame rule would also
  // reach the labels inside, as QLabel derives from QFrame.
  box->setStyleSheet(QStringLiteral("#shareChatLinkBox { border: 1px solid %1; border-radius: 8px; }")
                         .arg(AppTheme::css(appTheme().shareLinkBorder)));
  auto* row = new QHBoxLayout(box);
  // One pixel on each side keeps the field and the button from covering the box's border.
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);
  // The text comes from link_, because the constructor's parameter has been moved from by now.
  auto* field = new QLineEdit(link_, box);
  field->setObjectName(QStringLiteral("shareChatLink"));
  field->setPlaceholderText(QStringLiteral("Share link"));
  field->setFrame(false);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0 10px; }"));
  // A line edit filled with text has its cursor at the end, which would scroll a long link to its
  // tail; position 0 shows its beginning.
  field->setCursorPosition(0);
  row->addWidget(field, 1);
  // One colour for both the icon and the caption of the copy button, which is filled with the
  // theme's text colour.
  const QColor ink = appTheme().inverseText;
  auto* copy = new QPushButton(QStringLiteral("Copy Link"), box);
  copy->setObjectName(QStringLiteral("shareChatCopy"));
  copy->setCursor(Qt::PointingHandCursor);
  copy->setIcon(QIcon(AppSvgWidget::pixmap(QStringLiteral("assets/svg/link.svg"), QSize(32, 32), ink, 2)));
  copy->setIconSize(QSize(16, 16));
  copy->setFont(AppTextStyles::style14600Sans().font());
  // The right corners are rounded by 7 px to fit inside the box's 8 px radius less its 1 px
  // border. The left corners stay square where the button meets the field.
  copy->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 10px 12px;"
                                     " border-top-right-radius: 7px; border-bottom-right-radius: 7px; }")
                          .arg(appTheme().textColor.name(), ink.name()));
  connect(copy, &QPushButton::clicked, this, &ShareChatDialog::copyLink);
  row->addWidget(copy);
  col->addWidget(box);
  col->addSpacing(20);

  // The four networks, spread over the width.
  auto* targets = new QHBoxLayout;
  targets->setContentsMargins(10, 0, 10, 0);
  targets->addWidget(target(QStringLiteral("WhatsApp"), QStringLiteral("assets/svg/whatsapp.svg"),
                            QStringLiteral("shareToWhatsApp"), &ShareChatDialog::toWhatsApp));
  targets->addStretch(1);
  targets->addWidget(target(QStringLiteral("Twitter"), QStringLiteral("assets/svg/x.svg"),
                            QStringLiteral("shareToTwitter"), &ShareChatDialog::toTwitter));
  targets->addStretch(1);
  targets->addWidget(target(QStringLiteral("Facebook"), QStringLiteral("assets/svg/facebook.svg"),
                            QStringLiteral("shareToFacebook"), &ShareChatDialog::toFacebook));
  targets->addStretch(1);
  targets->addWidget(target(QStringLiteral("LinkedIn"), QStringLiteral("assets/svg/linkedin.svg"),
                            QStringLiteral("shareToLinkedIn"), &ShareChatDialog::toLinkedIn));
  col->addLayout(targets);
  // Takes up spare height, so the rows stay together at the top when the panel is taller than its
  // content.
  col->addStretch(1);
}

// Builds one cell, an icon button above its caption, and connects the click to the given member
// function of this dialog. The object name goes to the button, not to the cell. To add a network,
// write a handler and one more call in the constructor.
QWidget* ShareChatDialog::target(const QString& label, const QString& asset, const QString& name,
                                 void (ShareChatDialog::*action)()) {
  // Without a parent at first: the cell gets the content widget as its parent when the row of
  // targets is added to the column.
  auto* cell = new QWidget;
  auto* col = new QVBoxLayout(cell);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  auto* button = new QToolButton(cell);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(label);
  button->setIcon(QIcon(AppSvgWidget::pixmap(asset, QSize(56, 56), AppSvgWidget::themeColor(), 2)));
  button->setIconSize(QSize(28, 28));
  connect(button, &QToolButton::clicked, this, action);
  col->addWidget(button, 0, Qt::AlignHCenter);
  auto* text = styledLabel(label, AppTextStyles::style12400Sans(), cell);
  text->setAlignment(Qt::AlignHCenter);
  col->addWidget(text, 0, Qt::AlignHCenter);
  return cell;
}

void ShareChatDialog::copyLink() {
  QApplication::clipboard()->setText(link_);
  MyToast::myShowToast(QStringLiteral("Link copied to clipboard"));
}

void ShareChatDialog::toWhatsApp() {
  // The string is the label the task is spawned under; the other share handlers follow the same
  // pattern with their own service call.
  if (shareService_) reactive::spawn(shareService_->shareToWhatsApp(link_), "shareToWhatsApp");
}
void ShareChatDialog::toTwitter() {
  if (shareService_) reactive::spawn(shareService_->shareToTwitter(link_), "shareToTwitter");
}
void ShareChatDialog::toFacebook() {
  if (shareService_) reactive::spawn(shareService_->shareToFacebook(link_), "shareToFacebook");
}
void ShareChatDialog::toLinkedIn() {
  if (shareService_) reactive::spawn(shareService_->shareToLinkedIn(link_), "shareToLinkedIn");
}

widgets::ModalOverlay* ShareChatDialog::open(const QString& link, ShareService* shareService, QWidget* context) {
  auto* dialog = new ShareChatDialog(link, shareService);
  AppDialogs::Frame frame;
  frame.radius = 4;
  frame.fillWidth = true;
  frame.preferredWidth = 500;
  frame.barrierDismissible = true;
  // A window 1000 wide gives (1000 - 500) / 2 = 250 a side and a dialog of 500. At 400 the formula
  // yields -50, so the minimum of 24 applies and the dialog is 352 wide. The 500 has to agree with
  // preferredWidth above.
  frame.insets = [](const QSize& window) {
    // At most 500 wide, and 24 px from the window's sides.
    const int side = qMax(24, (window.width() - 500) / 2);
    return QMargins(side, 24, side, 24);
  };
  return AppDialogs::openDialog(dialog, frame, context);
}
