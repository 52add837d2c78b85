#include "app/modules/chat_history/controllers/chat_history_controller.h"

#include <QPointer>

#include "app/data/config/app_logger.h"
#include "app/modules/chat_history/repository/chat_history_repository.h"
#include "app/routes/app_routes.h"
#include "app/utils/common_toast.h"
#include "app/utils/html_cleaner.h"
#include "platform/reactive/navigator.h"

QCoro::Task<> ChatHistoryController::fetchUserChatHistory() { co_return; }

QCoro::Task<> ChatHistoryController::callGetChatByChatIdApi(QString chatId) {
  historyMessages.clear();
  if (chatId.isEmpty()) co_return;
  QPointer<ChatHistoryController> self(this);
  try {
    const GetChatByChatIdResponse thread = co_await ChatHistoryRepository::fetchChatById(chatId);
    if (!self) co_return;
    const QString id = thread.chatInfo ? thread.chatInfo->id : chatId;
    int position = 0;
    for (const Datalist& row : thread.datalist) {
      const int feedback = row.feedbackType == QLatin1String("like")      ? MessageModel::kLiked
                           : row.feedbackType == QLatin1String("dislike") ? MessageModel::kDisliked
                                                                          : MessageModel::kNoFeedback;
      MessageModelOptions named;
      named.imageList = row.images;
      named.mapList = row.mapData;
      named.isDeepResearch = row.isDeepResearch;
      named.deepResearchTitle = row.deepResearchTitle;
      named.deepResearchDescription = row.deepResearchDescription;
      named.isCanvas = row.isCanvas;
      named.canvasTitle = row.canvasTitle;
      named.canvasDescription = row.canvasDescription;
      const QString answer = row.response ? HtmlCleaner::cleanHtmlContent(row.response->aiResponse) : QString();
      historyMessages.append(std::make_shared<MessageModel>(id, MessageModel::newContentKey(),
                                                            MessageModel::newHeaderKey(), position++, feedback, answer,
                                                            row.search, UserType::bot, named));
    }
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in callGetChatByChatIdApi: ") + QString::fromUtf8(e.what()) +
         QStringLiteral(" & Stacktrace: "));
    // The page under the shell is never popped: only a page opened over it goes.
    auto* root = reactive::Navigator::root();
    if (root && root->currentRoute() != AppRoutes::responsiveNavBar && root->currentRoute() != AppRoutes::chat)
      root->back();
    MyToast::myShowToast(QStringLiteral("Can't load this conversation"), 3);
  }
}
