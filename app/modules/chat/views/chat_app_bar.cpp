/*
 * Builds the bar at the top of the chat and decides which of its controls are seen. The
 * constructor creates every control once and wires it either to a signal of the bar or to the chat
 * controller; refresh then only switches visibility and the toggle's icon. Nothing here subscribes
 * to the controller's state, so refresh has to be called again whenever the messages, the
 * generating state, the temporary mode, the window width or one of its arguments changes.
 */
#include "app/modules/chat/views/chat_app_bar.h"

#include <QHBoxLayout>

#include "app/data/config/env_config.h"
#include "app/data/config/theme_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/gradient_text.h"
#include "app/utils/app_navigation.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
QString svg(const QString& name) { return assetPath(QStringLiteral("assets/svg/") + name); }

// The tooltip doubles as the accessible name, since a button with only an icon has no text for a
// screen reader.
widgets::SvgIconButton* iconButton(const QString& icon, const QString& toolTip, QWidget* parent) {
  auto* b = new widgets::SvgIconButton(svg(icon), parent);
  b->setToolTip(toolTip);
  b->setAccessibleName(toolTip);
  return b;
}
}  // namespace

ChatAppBar::ChatAppBar(ChatController* controller, QWidget* parent) : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("chatAppBar"));
  // A QWidget subclass needs this attribute to paint a background given by a style sheet.
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(56);
  auto* bar = new QHBoxLayout(this);
  bar->setContentsMargins(8, 0, 0, 0);
  bar->setSpacing(1);

  _drawerButton = iconButton(QStringLiteral("menu.svg"), QStringLiteral("Open navigation menu"), this);
  connect(_drawerButton, &QAbstractButton::clicked, this, &ChatAppBar::drawerToggled);
  bar->addWidget(_drawerButton);

  // The leading control of a page without a drawer that has a page below it (a space's page).
  _backButton = iconButton(QStringLiteral("backIcon.svg"), QStringLiteral("Back"), this);
  _backButton->setObjectName(QStringLiteral("chatBackButton"));
  connect(_backButton, &QAbstractButton::clicked, this, &ChatAppBar::backRequested);
  // Inserted at index 0, so it stands left of the drawer button although it is created later;
  // refresh never shows both.
  bar->insertWidget(0, _backButton);

  _newChatButton = iconButton(QStringLiteral("editLogo.svg"), QStringLiteral("New chat"), this);
  // newChat() returns a task and a click handler cannot await it, so it is handed to spawn.
  connect(_newChatButton, &QAbstractButton::clicked, this,
          [this] { reactive::spawn(_controller->newChat(), "newChat"); });
  bar->addWidget(_newChatButton);

  // The points run from left to right at half height, in a range of 0 to 1 and not in pixels.
  QLinearGradient brand(QPointF(0, 0.5), QPointF(1, 0.5));
  brand.setColorAt(0, appTheme().brandStart);
  brand.setColorAt(0.5, appTheme().brandMiddleOpaque);
  brand.setColorAt(1, appTheme().brandEnd);
  // Larger from a window width of 1200.
  _title = new GradientText(EnvConfig::appName(), brand, AppTextStyles::style18500TextFieldSans(), this);
  _title->setObjectName(QStringLiteral("chatTitle"));
  bar->addWidget(_title);
  _titleLarge = new GradientText(EnvConfig::appName(), brand, AppTextStyles::style24500Sans(), this);
  _titleLarge->setObjectName(QStringLiteral("chatTitleLarge"));
  bar->addWidget(_titleLarge);
  bar->addStretch(1);

  _tempToggle = iconButton(QStringLiteral("chat_bubble_outline.svg"), QStringLiteral("Temporary Chat"), this);
  // Only the controller's value is flipped here; the icon follows at the next refresh.
  connect(_tempToggle, &QAbstractButton::clicked, this,
          [this] { _controller->isTemporaryChat.set(!_controller->isTemporaryChat()); });
  bar->addWidget(_tempToggle);

  _moreButton = iconButton(QStringLiteral("moreHorizontal.svg"), QStringLiteral("More"), this);
  connect(_moreButton, &QAbstractButton::clicked, this, &ChatAppBar::menuRequested);
  bar->addWidget(_moreButton);

  AppButton::Options login;
  login.width = 90;
  login.minimumSize = QSize(90, 40);
  // The handler does not await the end of the reading before it resets the tool and opens the
  // sign-in.
  login.onTap = [this] {
    // The reading stops, a tool or suggestion chosen for this chat is dropped, and the sign-in opens.
    reactive::spawn(_controller->stopSpeaking(), "stopSpeaking");
    QuickToolUtils::reset();
    AppNavigation::openLogin();
  };
  _loginButton = new AppButton(QStringLiteral("Login"), login, this);
  _loginButton->setObjectName(QStringLiteral("loginButton"));
  bar->addWidget(_loginButton);
  bar->addSpacing(30);
}

// The flags combine as follows: a signed-in phone user outside a space gets the drawer button, a
// guest gets the new chat and login buttons, and a space's page gets the back button if canGoBack
// is set.
void ChatAppBar::refresh(bool guest, bool phone, bool space, bool canGoBack) {
  // For a signed-in user on a wide layout outside a space, the whole bar is hidden.
  setVisible(phone || guest || space);
  const bool drawer = phone && !guest && !space;
  _drawerButton->setVisible(drawer);
  // Depends on drawer, so the leading place holds one button or none: a phone user in a space with
  // a page below sees only the back button.
  _backButton->setVisible(!drawer && canGoBack);
  _newChatButton->setVisible(guest);
  const bool empty = _controller->messages().isEmpty();
  // The toggle needs an empty thread and the menu button a non-empty one, so they never appear
  // together; while an answer is generated in a non-empty thread, neither does.
  _tempToggle->setVisible(!guest && empty && !space);
  _tempToggle->setIconPath(svg(_controller->isTemporaryChat() ? "chat_bubble_filled.svg" : "chat_bubble_outline.svg"));
  _moreButton->setVisible(!guest && !empty && !_controller->isGenerating());
  _loginButton->setVisible(guest);
  // Exactly one title is visible: at a width of 1199 the small one, from 1200 the large one.
  const bool large = appWindowWidth() >= 1200;
  _title->setVisible(!large);
  _titleLarge->setVisible(large);
}

void ChatAppBar::applyTheme(const AppTheme& theme) {
  // Recolours the icon buttons only; the titles and the login button are not touched here.
  for (auto* b : {_backButton, _newChatButton, _tempToggle, _moreButton, _drawerButton})
    b->setIconColor(theme.textColor);
}
