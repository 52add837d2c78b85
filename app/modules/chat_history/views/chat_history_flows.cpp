/*
 * Runs the actions on a listed thread: reopen, download, share and delete. Each gets the
 * controller from history() and shows the loader around its backend call. Controllers are held in
 * QPointers because they can disappear while a coroutine waits. Reopening and downloading take the
 * thread from the controller's historyMessages, which callGetChatByChatIdApi fills, not from a
 * return value.
 */
#include "app/modules/chat_history/views/chat_history_flows.h"

#include <QTimer>

#include "app/data/config/app_logger.h"
#include "app/data/services/share_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/chat_history/widgets/chat_history_list.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/dialogs/share_chat_dialog.h"
#include "app/utils/error_text.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"

using reactive::Deps;
using reactive::Navigator;

namespace ChatHistoryFlows {

namespace {

// The longest chat name the delete confirmation shows whole.
constexpr int kNamedChatLength = 80;

// The chat page in the shell's content, whichever page was on top.
void showChatPage(From from) {
  Navigator* content = Navigator::byId(ResponsiveNavBarController::kNavigatorId);
  if (!content) return;  // the chat is the page itself (no shell)
  // From the search screen, back() is called only if that screen is still on top. From elsewhere,
  // one page is closed if it is not the chat and another lies beneath it.
  if (from == From::searchScreen) {
    if (content->currentRoute() == AppRoutes::searchChatHistory) content->back();
  } else if (content->currentRoute() != AppRoutes::chat && content->depth() > 1) {
    content->back();
  }
  // The route is read again, since back() may already have uncovered the chat; the shell switches
  // pages only if it has not.
  auto* shell = Deps::tryFind<ResponsiveNavBarController>();
  if (shell && content->currentRoute() != AppRoutes::chat)
    shell->changePageForDesktop(0, AppRoutes::chat, /*isNewChat=*/false);
}

}  // namespace

ChatHistoryController* history() {
  if (auto* found = Deps::tryFind<ChatHistoryController>()) return found;
  return Deps::put(new ChatHistoryController);
}

QCoro::Task<> reopen(ChatItem item, From from) {
  QPointer<ChatHistoryController> h = history();
  Loader::show();
  try {
    co_await h->callGetChatByChatIdApi(item.id);
    // Thrown instead of returning, so that the catch below logs it and the loader is still
    // dismissed at the end.
    if (!h) throw std::runtime_error("the history went away");
    // A copy, because the next read of a thread clears the controller's list.
    const QList<MessageModelPtr> turns = h->historyMessages;
    const QString threadId = h->openedChat() && h->openedChat()->chatInfo ? h->openedChat()->chatInfo->id : QString();
    QPointer<ChatController> chat = Deps::tryFind<ChatController>(QStringLiteral("default"));
    if (chat) {
      co_await chat->loadChatFromHistory(turns);
      if (chat) chat->globalChatId.set(threadId);
    }
    logI(QStringLiteral("After loadChatFromHistory"));
    showChatPage(from);
    // Once the chat has laid the turns out, its last one comes into view.
    if (chat && !turns.isEmpty()) {
      const QString key = turns.last()->headerKey;
      // The chat is the timer's context object, so the call is dropped if the chat is deleted
      // first.
      QTimer::singleShot(0, chat, [chat, key] {
        if (chat) emit chat->scrollToPromptRequested(key);
      });
    }
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in loadChatHistory: ") + errorText(e), errorText(e));
  }
  Loader::dismiss();
}

QCoro::Task<> download(ChatItem item) {
  QPointer<ChatHistoryController> h = history();
  try {
    Loader::show();
    co_await h->callGetChatByChatIdApi(item.id);
    // The loader goes before the download step, which may open a save dialog. The dismiss at the
    // end covers an exception thrown before this point.
    Loader::dismiss();
    if (!h) co_return;
    QStringList prompts, answers;
    // Both lists grow in the same loop, so the nth prompt belongs to the nth answer. Three turns
    // give two separators in each joined text.
    for (const MessageModelPtr& turn : h->historyMessages) {
      prompts << turn->prompt;
      answers << turn->rawMessage();
    }
    co_await h->callDownloadPromptApi(answers.join(ChatHistoryController::kResponseSeparator),
                                      prompts.join(ChatHistoryController::kPromptSeparator));
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in downloading the chat: ") + errorText(e), errorText(e));
  }
  Loader::dismiss();
}

QCoro::Task<> share(ChatItem item, QPointer<QWidget> context) {
  QPointer<ChatHistoryController> h = history();
  Loader::show();
  const std::optional<QJsonObject> reply = co_await h->setSharedContentApi(item.id);
  Loader::dismiss();
  if (!reply) co_return;
  const QJsonValue id = reply->value(QLatin1String("chatId"));
  if (id.isNull() || id.isUndefined()) co_return;
  // The id may arrive as a number or a text; toString() on a JSON number would give an empty text,
  // so 42 is converted to "42" explicitly.
  const QString shareId = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
  ShareChatDialog::open(ChatController::shareLink(shareId), Deps::tryFind<ShareService>(), context);
}

QCoro::Task<> remove(ChatItem item, QPointer<QWidget> context) {
  // The chat is named as the list shows it, so the user knows which one goes.
  const QString name = ChatHistoryListModel::rowText(item.firstMessage.simplified());
  // A name of 80 characters is shown whole; one of 81 is cut to its first 79 plus the ellipsis, so
  // the result never exceeds 80. Trimming avoids a space before the ellipsis.
  const QString shown =
      name.size() > kNamedChatLength ? name.left(kNamedChatLength - 1).trimmed() + QChar(0x2026) : name;
  // Built before the co_await: g++ 12 destroys temporaries inside a co_await expression twice.
  std::optional<QString> named;
  // Left unset for an empty name, so the dialog is not given a pair of quotes with nothing between
  // them.
  if (!shown.isEmpty()) named = QChar(0x201C) + shown + QChar(0x201D);
  QString title = QStringLiteral("Are you sure you want to delete chat?");
  QString ok = QStringLiteral("Ok");
  const bool confirmed =
      co_await AppDialogs::showConfirmationDialog(std::move(title), std::move(named), std::move(ok), context);
  if (!confirmed) co_return;
  QPointer<ChatHistoryController> h = history();
  Loader::show();
  try {
    const bool deleted = co_await h->callDeleteChatByChatIdApi(item.id);
    // Only a confirmed deletion reloads the list, and the loader stays up until that reload has
    // ended. The controller is tested again because it may have gone during the wait.
    if (deleted && h) co_await h->fetchUserChatHistory();
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in deleting the chat: ") + errorText(e), errorText(e));
  }
  Loader::dismiss();
}

}  // namespace ChatHistoryFlows
