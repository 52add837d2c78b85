/*
 * Builds the panel from the shared coin widgets and ties it to the coins controller, which has to
 * be registered before the dialog is made. Link and Copy label follow the controller through
 * listeners, while the Send label is read once. Enter in the invite field is turned into a click
 * on Send, so both ways run the same code. The dashboard line is a plain label whose mouse events
 * pass through eventFilter(), from where goToDashboard() closes the panel and moves the shell's
 * navigator.
 */
#include "app/modules/coin/widgets/referral_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/widgets/coin_widgets.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/common_button.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

using namespace coin_widgets;

namespace {
// Also the preferred width open() asks of the dialog frame, so the frame and the widget's own
// limit change together.
constexpr int kMaxWidth = 500;
constexpr int kMaxHeight = 350;
}  // namespace

ReferralDialog::ReferralDialog(QWidget* parent)
    : QWidget(parent), controller_(reactive::Deps::find<CoinsHistoryController>()) {
  setObjectName(QStringLiteral("referralDialog"));
  setMaximumSize(kMaxWidth, kMaxHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(14);

  column->addLayout(dialogHeader(heading(), this));
  column->addWidget(new AppDivider(this));

  link_ = field(QStringLiteral("referralLink"), QStringLiteral("Copy"), true, this);
  link_->setText(controller_->referralLinkController());
  controller_->referralLinkController.listen(this, [this](const QString& v) { link_->setText(v); });
  copy_ = filledButton(
      controller_->copyLabel(),
      [this] {
        // Takes the text from the field, so what is copied is what the user sees, and then tells
        // the controller.
        QApplication::clipboard()->setText(link_->text());
        controller_->copyToClipboard();
      },
      CommonButton::kFullWidth, 44, this);
  copy_->setObjectName(QStringLiteral("copyButton"));
  controller_->copyLabel.listen(this, [this](const QString& v) { copy_->setText(v); });
  auto* linkRow = new QHBoxLayout;
  linkRow->setSpacing(10);
  // The same 2 to 1 shares and 10 pixel gap as in the invite row, to keep the fields and the
  // buttons of both rows in line.
  linkRow->addWidget(link_, 2);
  linkRow->addWidget(copy_, 1);
  column->addLayout(linkRow);

  emailController_ = field(QStringLiteral("inviteEmail"), QStringLiteral("Invite a friend"), false, this);
  // The label as it is when the dialog opens; the outcome of an invitation comes as a toast.
  send_ = filledButton(
      controller_->sendLabel(),
      [this] {
        const QString address = emailController_->text();
        // An empty field sends nothing, whether the click came from the button or from Enter.
        if (address.isEmpty()) return;
        // The request runs on its own and the click returns at once; the address stays in the
        // field.
        reactive::spawn(controller_->sendMail(address), "CoinsHistoryController.sendMail");
      },
      CommonButton::kFullWidth, 44, this);
  send_->setObjectName(QStringLiteral("sendButton"));
  // Enter in the field invites, as the button does.
  connect(emailController_, &QLineEdit::returnPressed, send_, &QAbstractButton::click);
  auto* inviteRow = new QHBoxLayout;
  inviteRow->setSpacing(10);
  inviteRow->addWidget(emailController_, 2);
  inviteRow->addWidget(send_, 1);
  column->addLayout(inviteRow);

  // The style is picked once, from the window's width while the dialog is built: 1200 takes the
  // first, 1199 the second, and resizing the window later does not change it.
  dashboard_ = label(QStringLiteral("Go to referral dashboard"),
                     appWindowWidth() >= 1200 ? AppTextStyles::style16600Sans() : AppTextStyles::style14600Sans(), this,
                     &AppTheme::link);
  dashboard_->setObjectName(QStringLiteral("dashboardLink"));
  dashboard_->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the dialog watches its events instead.
  dashboard_->installEventFilter(this);
  column->addWidget(dashboard_, 0, Qt::AlignLeft);
}

// Acts on the release of the left button over the link and consumes that event; the rest goes on
// to the base class, so the label still paints and behaves as usual.
bool ReferralDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dashboard_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    goToDashboard();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Closes the dialog, then shows the dashboard in the shell's content area when the shell is there;
// the data shown is what the controller holds already.
void ReferralDialog::goToDashboard() {
  // The navigator is looked up apart from the dialog, so nothing here depends on the dialog after
  // it is closed.
  AppDialogs::closeDialog(this);
  if (auto* nav = reactive::Navigator::byId(1)) nav->offNamed(AppRoutes::coins);
}

void ReferralDialog::open() {
  AppDialogs::Frame frame;
  frame.preferredWidth = kMaxWidth;
  AppDialogs::openDialog(new ReferralDialog, frame);
}
