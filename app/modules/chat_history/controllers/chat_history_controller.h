// The signed-in user's chat history: the past threads in the backend's date buckets, the local
// search over their first prompts, and the calls on one thread (read it back as turns, share,
// download as PDF, delete). The chat asks it to reload when an answer has ended and reopens a
// saved thread through it; the history screens show its state.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <optional>

#include "app/modules/chat/models/get_chat_by_chat_id_response.h"
#include "app/modules/chat/models/message_model.h"
#include "app/modules/chat_history/models/new_user_history_response.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class ChatHistoryController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;

  reactive::Rx<bool> isLoading{false};
  // Why the last fetch failed, as the toast said it; "" after a fetch that succeeded. The list
  // shows it (with a retry) where it has nothing older to show.
  reactive::Rx<QString> loadError;
  reactive::Rx<std::optional<NewUserHistoryResponse>> historyResponse;
  // The buckets the history list shows (never filtered by the search), and their copy.
  reactive::Rx<ChatGroups> groupedChats;
  ChatGroups allGroupedChats;
  // The flat list of the search screen (filtered while a search is active), and its copy.
  reactive::RxList<ChatItem> chatItems;
  reactive::RxList<ChatItem> allChatItems;
  reactive::Rx<QString> searchQuery;
  // The search field's text.
  reactive::Rx<QString> searchController;
  reactive::Rx<std::optional<GetChatByChatIdResponse>> openedChat;
  // The turns of the thread read last by callGetChatByChatIdApi, in saved order.
  QList<MessageModelPtr> historyMessages;

  // Starts the first fetch.
  void onInit() override;

  // Reloads the history from the backend (nothing for a guest). Failures are told as toasts and
  // leave the lists as they were; never throws. Of reloads that overlap, the one started last
  // decides: an earlier one answered late changes nothing and tells nothing.
  virtual QCoro::Task<> fetchUserChatHistory();
  // Filters chatItems, the search page's list, by `query` (a substring of the first prompt, any
  // case); the empty query restores the full list. The history list is not filtered.
  void searchInChatHistory(const QString& query);
  // Reads the saved thread `chatId` into historyMessages (emptied first; nothing for an empty
  // id) and openedChat. A failure is logged and told as "Can't load this conversation"; never
  // throws.
  virtual QCoro::Task<> callGetChatByChatIdApi(QString chatId);
  // One saved turn as a turn of the chat: the answer without its source cards, source list,
  // shopping banner and related questions, which go to their own fields.
  MessageModelPtr _processHtml(const Datalist& turn, const QString& threadId) const;
  // A saved answer's text as it is shown: a JSON string is decoded, otherwise stray quotes,
  // commas and escapes around and inside it are removed.
  static QString chatIdCleanResponse(const QString& text);

  // True when the backend deleted the thread; false for an empty id (no request) or a refusal.
  QCoro::Task<bool> callDeleteChatByChatIdApi(QString chatId);
  // The thread's share record, or nothing (the reason has been shown).
  QCoro::Task<std::optional<QJsonObject>> setSharedContentApi(QString chatId);
  // Asks the backend for a PDF of the given texts and offers it in the save-as dialog; says
  // "Cannot download the chat at the moment" when the backend made none.
  QCoro::Task<> callDownloadPromptApi(QString response, QString prompt);

  // The separators of the whole-thread document request.
  static inline const QString kPromptSeparator = QStringLiteral("!!-|||PROMPT|||-!!");
  static inline const QString kResponseSeparator = QStringLiteral("!!--|||RESPONSE|||--!!");

 private:
  // A reload, the one started last from now on.
  QCoro::Task<> reload();
  // One reload; `renewed`: the repeat of `ticket`'s request with a renewed token.
  QCoro::Task<> fetchHistory(LatestRequest::Ticket ticket, bool renewed);
  // A fetch failed: the toast, the error the list shows, and the end of the loading state.
  void failed(const QString& message);

  LatestRequest fetches_;
};
