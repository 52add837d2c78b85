/*
 * Shows one page at a time from a stack: threads, placeholders, empty text, sign-in state or load
 * failure. Sign-in changes and the controller's notifiers all end in getContent(), the one place
 * that picks the page, so other code changes state and lets it decide. The controller is not owned
 * here: attachController() connects to the registered history and does so again when that one is
 * destroyed. Row clicks and menu choices leave as spawned ChatHistoryFlows coroutines, which can
 * still run after the view has gone.
 */
#include "app/modules/chat_history/views/chat_history_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/chat_history/views/chat_history_flows.h"
#include "app/modules/chat_history/widgets/chat_history_list.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/sign_in_state.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

namespace {

// Five shimmering groups: a title bar above three lines, while the history loads.
class ShimmerPlaceholder : public QWidget {
 public:
  // The phase steps by 3 every 50 ms and wraps at 100 (99 becomes 2), so one pulse takes about 1.7
  // seconds.
  explicit ShimmerPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatHistoryPlaceholder"));
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
      phase_ = (phase_ + 3) % 100;
      update();
    });
  }

 protected:
  // The timer runs only between show and hide, so a placeholder behind another page of the stack
  // asks for no repaints.
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& t = currentTheme();
    QColor base = t.mutedIcon;
    // A triangle wave: alpha is 0.30 at phase 0, falls to 0.18 at phase 50 and climbs back towards
    // 0.30 by phase 99, so the wrap makes no visible jump.
    base.setAlphaF(0.18 + 0.12 * std::abs(50 - phase_) / 50.0);
    auto bar = [&](QRectF r) {
      QPainterPath path;
      path.addRoundedRect(r, 4, 4);
      p.fillPath(path, base);
    };
    qreal y = 8;
    // A group takes 28 + 3 * 20 + 16 = 104 pixels, so titles start at 8, 112, 216 and so on. A
    // group that would start below the bottom edge is left out.
    for (int g = 0; g < 5 && y < height(); ++g) {
      bar(QRectF(0, y, 100, 16));
      y += 28;
      for (int line = 0; line < 3; ++line, y += 20) bar(QRectF(0, y, width(), 12));
      y += 16;
    }
  }

 private:
  QTimer timer_;
  int phase_ = 0;
};

}  // namespace

// The pages take `body_` as their parent in the initialiser list, so `body_` has to stay declared
// before them in the class: members are initialised in declaration order.
ChatHistoryView::ChatHistoryView(bool inDesktopShell, QWidget* parent)
    : QWidget(parent),
      inDesktopShell_(inDesktopShell),
      title_(new QLabel(QStringLiteral("Chat History"), this)),
      search_(new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/search.svg")), this)),
      close_(new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg")), this)),
      body_(new QStackedWidget(this)),
      list_(new ChatHistoryListView(body_)),
      placeholder_(new ShimmerPlaceholder(body_)),
      empty_(new QLabel(QStringLiteral("No chats found"), body_)),
      signIn_(new SignInState(QStringLiteral("Sign in to see your past chats here."), body_)),
      failure_(new LoadFailedView(
          [this] {
            // Reads `controller_` at the moment of the retry, so after a swap the retry goes to
            // the new history. It is null between the end of one controller and the attaching of
            // the next.
            if (controller_) reactive::spawn(controller_->fetchUserChatHistory(), "fetchUserChatHistory");
          },
          LoadFailedView::Look::list, body_)) {
  setObjectName(QStringLiteral("chatHistoryView"));
  title_->setFont(AppTextStyles::style16600Sans().font());
  empty_->setFont(AppTextStyles::style14400Sans().font());
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setObjectName(QStringLiteral("chatHistoryEmpty"));
  search_->setToolTip(QStringLiteral("Search"));
  close_->setToolTip(QStringLiteral("Close"));
  for (auto* b : {search_, close_}) {
    b->setAccessibleName(b->toolTip());
    b->setIconPixelSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
  }
  // The order carries no meaning, because getContent() selects pages by pointer; a new page only
  // has to be added here before it can be selected.
  for (QWidget* page : {static_cast<QWidget*>(list_), placeholder_, static_cast<QWidget*>(empty_),
                        static_cast<QWidget*>(signIn_), static_cast<QWidget*>(failure_)})
    body_->addWidget(page);

  auto* header = new QHBoxLayout;
  header->addWidget(search_);
  header->addSpacing(6);
  header->addWidget(title_, 1);
  header->addWidget(close_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->addLayout(header);
  column->addSpacing(8);
  column->addWidget(body_, 1);

  connect(search_, &QAbstractButton::clicked, this, [] {
    auto* nav = reactive::Navigator::byId(ResponsiveNavBarController::kNavigatorId);
    if (!nav) return;
    // Steps back from the page on top first, so that search takes its place and repeated clicks
    // don't pile up pages. At depth 1 the root page stays beneath.
    if (nav->depth() > 1) nav->back();
    nav->push(AppRoutes::searchChatHistory);
    // The panel would cover the search page it opened.
    if (auto* shell = reactive::Deps::tryFind<ResponsiveNavBarController>()) shell->hideOverlay(true);
  });
  connect(close_, &QAbstractButton::clicked, this, [] {
    if (auto* shell = reactive::Deps::tryFind<ResponsiveNavBarController>()) shell->hideOverlay(true);
  });
  // The close button belongs to the shell's panel; the phone drawer closes itself.
  close_->setVisible(inDesktopShell_);
  connect(list_, &ChatHistoryListView::threadChosen, this,
          [this](const ChatItem& item) { reactive::spawn(loadChatHistory(item), "ChatHistoryView.loadChatHistory"); });
  connect(list_, &ChatHistoryListView::moreRequested, this,
          [this](const ChatItem& item, const QPoint& at) { _onMenu(item, at); });

  // Has to come before getContent(), which treats a missing controller like a signed-out user.
  attachController();
  connect(UserProvider::loggedInRx().notifier(), &reactive::RxNotifier::changed, this, [this] {
    // Signed in here: the history is fetched for the new account.
    if (UserProvider::loggedInRx()() && controller_)
      reactive::spawn(controller_->fetchUserChatHistory(), "fetchUserChatHistory");
    getContent();
  });
  getContent();
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

QAbstractButton* ChatHistoryView::searchButton() const { return search_; }
QAbstractButton* ChatHistoryView::closeButton() const { return close_; }
QWidget* ChatHistoryView::currentContent() const { return body_->currentWidget(); }

void ChatHistoryView::attachController() {
  // The history may belong to a route that closes while this view stays (the chat's drawer after
  // the shell gave way to the chat): then the view takes the one registered next.
  controller_ = ChatHistoryFlows::history();
  // Any of the three values can change which page is right, and each change evaluates all of them
  // again.
  for (reactive::RxNotifier* n :
       {controller_->isLoading.notifier(), controller_->groupedChats.notifier(), controller_->loadError.notifier()})
    connect(n, &reactive::RxNotifier::changed, this, [this] { getContent(); });
  connect(controller_, &QObject::destroyed, this, [this] {
    // `destroyed` is emitted from within the old controller's destructor. Queuing the call lets
    // that removal finish before history() looks for a registered one, and using the view as
    // context drops the call if the view dies first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // A controller attached in the meantime is kept; attaching again would double its
          // connections.
          if (controller_) return;
          attachController();
          // history() may just have registered a new controller, so a signed-in user's threads are
          // requested again; a guest needs no fetch.
          if (UserProvider::loggedInRx()())
            reactive::spawn(controller_->fetchUserChatHistory(), "fetchUserChatHistory");
          getContent();
        },
        Qt::QueuedConnection);
  });
}

// The order of the tests is the rule. Signed out wins over everything, and loading hides threads
// that are already there. An error is shown only when there are no groups: if a reload fails while
// older groups remain, the list stays on screen.
void ChatHistoryView::getContent() {
  if (!UserProvider::loggedInRx()() || !controller_) {
    body_->setCurrentWidget(signIn_);
  } else if (controller_->isLoading()) {
    body_->setCurrentWidget(placeholder_);
  } else if (controller_->groupedChats().isEmpty() && !controller_->loadError().isEmpty()) {
    // Nothing loaded because loading failed: that is said, not drawn as an empty history.
    failure_->setMessage(controller_->loadError());
    body_->setCurrentWidget(failure_);
  } else if (controller_->groupedChats().isEmpty()) {
    body_->setCurrentWidget(empty_);
  } else {
    // Each pass through here resets the model, so pointers obtained from itemAt() don't outlive a
    // refresh.
    list_->historyModel()->setGroups(controller_->groupedChats());
    body_->setCurrentWidget(list_);
  }
  search_->setEnabled(UserProvider::loggedInRx()());
}

// `item` is taken by value because the coroutine can be suspended long after the caller's object
// is gone. No member is touched after either await, so the view may be destroyed meanwhile.
QCoro::Task<> ChatHistoryView::loadChatHistory(ChatItem item, bool isDownload) {
  if (isDownload) {
    co_await ChatHistoryFlows::download(item);
    co_return;
  }
  // Emitted before the await, so the phone drawer closes at once instead of staying open while the
  // thread is read.
  emit threadOpened();
  co_await ChatHistoryFlows::reopen(item, ChatHistoryFlows::From::historyList);
}

void ChatHistoryView::_onMenu(const ChatItem& item, const QPoint& globalPos) {
  const QColor red = currentTheme().destructive;
  // The second argument is the value the callback compares with, so the strings here and in the
  // callback have to change together. Only "Delete" gets its own colour.
  const QList<AppPopupMenuEntry> entries{
      AppPopupMenuItem::build(QStringLiteral("Share"), QStringLiteral("share"),
                              {std::nullopt, QStringLiteral("assets/svg/share.svg")}),
      AppPopupMenuItem::build(QStringLiteral("Download"), QStringLiteral("download"),
                              {std::nullopt, QStringLiteral("assets/svg/download.svg")}),
      AppPopupMenuItem::build(QStringLiteral("Delete"), QStringLiteral("delete"),
                              {red, QStringLiteral("assets/svg/delete.svg")}),
  };
  // The callback may run after the view has gone, so it holds a guarded pointer and its own copy
  // of the item. Share and remove then receive a null context.
  QPointer<ChatHistoryView> self(this);
  // `menu_` tracks a single menu, so the previous one is closed before its pointer is overwritten.
  closeMenu();
  menu_ = AppPopupMenu::showAt(
      globalPos, entries,
      [self, item](const QVariant& value) {
        const QString choice = value.toString();
        if (choice == QLatin1String("share")) reactive::spawn(ChatHistoryFlows::share(item, self.data()), "share");
        if (choice == QLatin1String("download")) reactive::spawn(ChatHistoryFlows::download(item), "download");
        if (choice == QLatin1String("delete")) reactive::spawn(ChatHistoryFlows::remove(item, self.data()), "delete");
      },
      {}, {}, this);
}

// A deleted menu reads as null through the QPointer; one that is hidden but not yet deleted also
// counts as closed.
QWidget* ChatHistoryView::openMenu() const { return menu_ && menu_->isVisible() ? menu_.data() : nullptr; }

void ChatHistoryView::closeMenu() {
  if (menu_) menu_->close();
}

// Qt also sends this event when an ancestor is hidden, which is how closing the surrounding panel
// reaches the menu.
void ChatHistoryView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  closeMenu();
}

void ChatHistoryView::applyTheme() {
  const AppTheme& t = currentTheme();
  for (auto* b : {search_, close_}) b->setIconColor(t.textColor);
  // Colours as style rules: a palette set here loses to the style sheet of a page that hosts the
  // view (the chat's phone drawer).
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(t.textColor.name()));
  empty_->setStyleSheet(QStringLiteral("color: %1;").arg(t.mutedIcon.name()));
  // The rows read the current theme while painting, so a repaint is enough and no colours are
  // stored in the list.
  list_->viewport()->update();
}
