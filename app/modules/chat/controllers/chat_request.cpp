// The streamed request of a question: its query, the request loop with its re-requests, the
// ways it ends and its wrap-up.
#include <QUrl>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/chat_controller_internal.h"
#include "app/utils/common_toast.h"
#include "app/utils/string_ext.h"

using namespace chat_internal;

QString ChatController::buildSearchQuery(const QString& prompt, int depth, const std::optional<QString>& spaceId) {
  const bool loggedIn = signedIn();
  const QString key = GeneralProvider::encryptedIpAddress();
  const QString auth = StringExt::encrypted(loggedIn ? QStringLiteral("1") : QStringLiteral("0"));
  // Eight characters: File, colon, blank and two apostrophes.
  const QString imageUrl = QStringLiteral("File: ''");

  QList<std::pair<QString, QString>> items;
  auto add = [&items](const char* name, const QString& value) { items.append({QLatin1String(name), value}); };
  add("prompt", prompt);
  add("nt", QString::number(depth));
  add("key", key);
  add("auth", auth);
  if (!loggedIn || isTemporaryChat()) {
    add("is_image", QString());
    add("image_url", imageUrl);
    add("source_link_res", QStringLiteral("true"));
  } else {
    const auto& user = UserProvider::user();
    add("uid", user ? user->uid.value_or(QString()) : QString());
    add("currentChatId", globalChatId());
    add("is_image", QString());
    add("is_canvas", selectedTool() == ToolTypesEnum::canvas ? QStringLiteral("1") : QStringLiteral("0"));
    add("is_deep_research", selectedTool() == ToolTypesEnum::deepResearch ? QStringLiteral("1") : QStringLiteral("0"));
    add("image_url", imageUrl);
    add("source_link_res", QStringLiteral("true"));
  }
  add("request_source", QStringLiteral("windows"));
  if (spaceId && !spaceId->isEmpty()) add("space_id", *spaceId);
  if (!loggedIn) {
    const QString sessionId = ChatProvider::generateTempSessionId();
    tempSessionId.set(sessionId);
    add("temp_sess_id", sessionId);
  }

  QString query;
  for (const auto& [name, value] : items) {
    if (!query.isEmpty()) query += u'&';
    query += name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
  }
  return query;
}

QCoro::Task<> ChatController::newCallPrompt(QString prompt, int depth, std::optional<QString> spaceId) {
  const std::weak_ptr<int> life = _life;
  std::optional<QString> failedPrompt;  // the question of an answer that never came
  auto request = std::make_shared<Request>();
  request->turn = messages().isEmpty() ? nullptr : messages().last();
  _current = request;
  // Short answers are asked again a bounded number of times per question, not per controller.
  if (depth == 0) retryCount = 0;

  for (;;) {
    std::shared_ptr<StreamedResponse> response;
    QString sendError;
    try {
      response = co_await _streaming.searchPromptStreamedGet(buildSearchQuery(prompt, depth, spaceId));
    } catch (const std::exception& e) {
      sendError = errorText(e);
    }
    if (life.expired()) co_return;
    if (!response) {
      endAfterSendFailure(request, sendError);
      co_return;
    }
    if (request->stoppedByUser) co_return;

    bool again = false;
    try {
      emit promptUnfocusRequested();
      promptController.set(QString());
      request->messageCount = 0;
      const StreamOutcome outcome = co_await handleStreamResponse(request, response, selectedTool());
      if (life.expired()) co_return;
      if (outcome == StreamOutcome::stopped) co_return;  // the stopping event has wrapped up
      if (request->stoppedByUser) co_return;
      if (outcome == StreamOutcome::timedOut) {
        endAfterStall(request, response->errorString());
        co_return;
      }
      if (outcome == StreamOutcome::dropped && request->messageCount > 2 && request->turn && request->turn->isLoading) {
        endCutOff(request, response->errorString());
        co_return;
      }
      if (request->messageCount <= 2) {
        if (retryCount > 3) {
          // No answer came: the question goes back into the field, as after Stop.
          failedPrompt = request->turn ? request->turn->prompt : QString();
          removeTurn(request->turn);
          MyToast::myShowToast(QStringLiteral("Can't Generate Answer"));
        } else {
          retryCount += 1;
          debugOut(QStringLiteral("number of trials %1").arg(retryCount));
          emptyTurn(request->turn);
          debugOut(QStringLiteral("called api again %1 time").arg(depth));
          again = true;
        }
      } else if (request->turn && request->turn->isLoading) {
        // The answer was accepted; a stream that ended without its closing event must not leave
        // the turn loading.
        request->turn->isLoading = false;
        emitTurnChanged(request->turn, loadingChanged);
      }
    } catch (const std::exception& e) {
      debugOut(QStringLiteral("Error while generating answer ") + errorText(e));
    }
    if (life.expired()) co_return;
    if (!again) break;
    depth += 1;  // the re-request fills the same turn; the controller stays generating meanwhile
  }
  if (failedPrompt && _current == request) {
    wrapUp(request);
    promptController.set(*failedPrompt);
    promptText.set(*failedPrompt);
    emit promptFocusRequested();
    co_return;
  }
  wrapUp(request);
}

void ChatController::endAfterSendFailure(const std::shared_ptr<Request>& request, const QString& error) {
  if (request->stoppedByUser || _current != request) return;
  logE(QStringLiteral("Error while sending the question: ") + error);
  // The question goes back into the prompt field, so that it can be sent again.
  const QString prompt = request->turn ? request->turn->prompt : QString();
  removeTurn(request->turn);
  wrapUp(request);
  promptController.set(prompt);
  promptText.set(prompt);
  MyToast::myShowToast(QStringLiteral("Something went wrong"));
}

void ChatController::endAfterStall(const std::shared_ptr<Request>& request, const QString& error) {
  if (_current != request) return;
  logE(QStringLiteral("The answer stopped arriving: ") + error);
  const MessageModelPtr& turn = request->turn;
  if (turn && turn->answer.isEmpty()) {
    const QString prompt = turn->prompt;
    removeTurn(turn);
    wrapUp(request);
    promptController.set(prompt);
    promptText.set(prompt);
  } else {
    // What arrived stays, marked as cut off.
    if (turn && turn->isLoading) {
      turn->isLoading = false;
      turn->isCutOff = true;
      emitTurnChanged(turn, loadingChanged);
    }
    wrapUp(request);
  }
  MyToast::myShowToast(QStringLiteral("Something went wrong"));
}

void ChatController::endCutOff(const std::shared_ptr<Request>& request, const QString& error) {
  if (_current != request) return;
  logE(QStringLiteral("The answer broke off: ") + error);
  // What arrived stays, marked as cut off, and the user hears why it ends there.
  request->turn->isLoading = false;
  request->turn->isCutOff = true;
  emitTurnChanged(request->turn, loadingChanged);
  wrapUp(request);
  MyToast::myShowToast(QStringLiteral("The connection was lost before the answer was complete"), 2);
}

void ChatController::wrapUp(const std::shared_ptr<Request>& request) {
  if (_current != request) return;  // stopped, or a newer question runs
  _current.reset();
  resetRequestState();
}

void ChatController::resetRequestState() {
  isGenerating.set(false);
  isImageRequest = false;
  promptController.set(QString());
  promptText.set(QString());
  emit promptUnfocusRequested();
  clearAttachments();
  if (!keepsTool(selectedTool())) selectedTool.set(ToolTypesEnum::none);
}
