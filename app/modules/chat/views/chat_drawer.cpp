/*
 * Builds the drawer's whole column once, in the constructor; afterwards only the account initial
 * changes, through updateAccountCard(). Each entry closes the drawer itself: the rows and the card
 * call hide() in their own actions, the history list does it through its threadOpened signal.
 */
#include "app/modules/chat/views/chat_drawer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "app/data/local/user_provider.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat_history/views/chat_history_view.h"
#include "app/modules/settings/main/views/settings_view.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/drawer_icon_button.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

ChatDrawer::ChatDrawer(ChatController* controller, QWidget* parent) : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("chatDrawer"));
  // A QWidget subclass paints no style sheet background of its own without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 16, 16, 16);
  l->setSpacing(15);
  auto row = [this, l](const QString& text, const QString& icon, std::function<void()> action) {
    l->addWidget(new DrawerIconButton(QStringLiteral("assets/svg/") + icon, text, std::move(action), this));
  };
  // The controller is used unchecked when the row is clicked, so it must be non-null and outlive
  // the drawer.
  row(QStringLiteral("New Chat"), "new_message_icon.svg", [this] {
    hide();
    reactive::spawn(_controller->newChat(), "newChat");
  });
  row(QStringLiteral("Space"), "space.svg", [this] {
    // With no navigator under id 1, the click just closes the drawer.
    if (auto* nav = reactive::Navigator::byId(1)) nav->offNamed(AppRoutes::space);
    hide();
  });
  row(QStringLiteral("Library"), "library_icon.svg", [this] {
    if (auto* nav = reactive::Navigator::byId(1)) nav->offNamed(AppRoutes::library);
    hide();
  });
  auto* history = new ChatHistoryView(false, this);
  connect(history, &ChatHistoryView::threadOpened, this, &QWidget::hide);
  // The only item with a stretch factor: it takes the spare height, which keeps the account card
  // at the bottom.
  l->addWidget(history, 1);

  // The account card: the e-mail's initial in a circle, "Account" and a down arrow; it opens the
  // settings as a dialog.
  _accountCard = new QPushButton(this);
  _accountCard->setObjectName(QStringLiteral("accountCard"));
  _accountCard->setAccessibleName(QStringLiteral("Account"));
  _accountCard->setFlat(true);
  _accountCard->setCursor(Qt::PointingHandCursor);
  _accountCard->setMinimumHeight(40);
  auto* card = new QHBoxLayout(_accountCard);
  card->setContentsMargins(6, 4, 6, 4);
  card->setSpacing(10);
  _accountInitial = new QLabel(_accountCard);
  _accountInitial->setObjectName(QStringLiteral("accountInitial"));
  _accountInitial->setFixedSize(28, 28);
  _accountInitial->setAlignment(Qt::AlignCenter);
  _accountInitial->setFont(AppTextStyles::style14500Sans().font());
  auto* label = new QLabel(QStringLiteral("Account"), _accountCard);
  label->setObjectName(QStringLiteral("accountLabel"));
  label->setFont(AppTextStyles::style14500Sans().font());
  _accountArrow =
      new AppSvgWidget(QStringLiteral("assets/svg/chevronDown.svg"), {.height = 20, .width = 20}, _accountCard);
  // Clicks on the circle, the text or the arrow go to the button beneath. The casts give the
  // braced list the single element type that the loop needs.
  for (QWidget* w :
       {static_cast<QWidget*>(_accountInitial), static_cast<QWidget*>(label), static_cast<QWidget*>(_accountArrow)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  card->addWidget(_accountInitial);
  card->addWidget(label, 1);
  card->addWidget(_accountArrow);
  connect(_accountCard, &QPushButton::clicked, this, [this] {
    hide();
    SettingsView::openAsDialog();
  });
  l->addWidget(_accountCard);
  // Needs _accountInitial to exist already, as it is dereferenced there without a check.
  updateAccountCard();
  // Hidden explicitly, since a child widget would otherwise appear together with its parent.
  hide();
}

// Reads the user at the time of the call, so it must be called again after the user changes. An
// e-mail starting with "k" gives "K"; no user, no e-mail or an empty one gives a space.
void ChatDrawer::updateAccountCard() {
  const auto& user = UserProvider::user();
  _accountInitial->setText(user && user->email && !user->email->isEmpty() ? user->email->left(1).toUpper()
                                                                          : QStringLiteral(" "));
}
