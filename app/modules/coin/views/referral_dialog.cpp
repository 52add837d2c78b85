/*
 * Lays the dialog out once in its constructor and then keeps it in step with the coins controller,
 * which is looked up here and so has to be registered beforehand. The link and the two button
 * labels are read for their first value and then followed by listeners tied to the dialog. Clicks
 * run the other way: to the clipboard and the controller, to an invitation started in the
 * background, or out of the dialog to the coins route.
 */
#include "app/modules/coin/views/referral_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/modules/coin/controllers/coins_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

ReferralDialog::ReferralDialog(QWidget* parent)
    : QWidget(parent),
      controller_(reactive::Deps::find<CoinsHistoryController>()),
      link_(new QLineEdit(this)),
      email_(new QLineEdit(this)),
      copy_(new QPushButton(this)),
      send_(new QPushButton(this)) {
  setObjectName(QStringLiteral("referralDialog"));
  setMinimumWidth(420);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  auto* title = new QLabel(heading(), this);
  title->setFont(AppTextStyles::style18600Sans().font());
  title->setWordWrap(true);
  column->addWidget(title);

  link_->setReadOnly(true);
  link_->setObjectName(QStringLiteral("referralLink"));
  // The current value is set by hand, so the field does not wait for the next change to show the
  // link.
  link_->setText(controller_->referralLinkController());
  controller_->referralLinkController.listen(this, [this](const QString& v) { link_->setText(v); });
  copy_->setText(controller_->copyLabel());
  controller_->copyLabel.listen(this, [this](const QString& v) { copy_->setText(v); });
  // What is copied is the text the field shows at the click, and the controller is told after the
  // clipboard is filled.
  connect(copy_, &QPushButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(link_->text());
    controller_->copyToClipboard();
  });
  auto* linkRow = new QHBoxLayout;
  linkRow->addWidget(link_, 1);
  linkRow->addWidget(copy_);
  column->addLayout(linkRow);

  auto* inviteTitle = new QLabel(QStringLiteral("Invite a friend"), this);
  inviteTitle->setFont(AppTextStyles::style14500Sans().font());
  column->addWidget(inviteTitle);
  email_->setPlaceholderText(QStringLiteral("Enter email address"));
  send_->setText(controller_->sendLabel());
  controller_->sendLabel.listen(this, [this](const QString& v) { send_->setText(v); });
  connect(send_, &QPushButton::clicked, this, [this] {
    const QString address = email_->text().trimmed();
    if (address.isEmpty()) return;
    reactive::spawn(controller_->sendMail(address), "sendMail");
  });
  auto* inviteRow = new QHBoxLayout;
  inviteRow->addWidget(email_, 1);
  inviteRow->addWidget(send_);
  column->addLayout(inviteRow);

  auto* dashboard = new QPushButton(QStringLiteral("Go to referral dashboard"), this);
  dashboard->setFlat(true);
  dashboard->setCursor(Qt::PointingHandCursor);
  connect(dashboard, &QPushButton::clicked, this, [this] {
    // Nothing of the dialog is used after it is closed; without a navigator 1 the click just
    // closes it.
    AppDialogs::closeDialog(this);
    if (auto* nav = reactive::Navigator::byId(1)) nav->offNamed(AppRoutes::coins);
  });
  column->addWidget(dashboard, 0, Qt::AlignLeft);
}

void ReferralDialog::open() { AppDialogs::openCustomDialog(new ReferralDialog); }
