#include "app/modules/chat/controllers/chat_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/chat/controllers/chat_log.h"
#include "app/modules/chat/models/get_chat_by_chat_id_response.h"
#include "app/modules/chat/models/image_model.h"
#include "app/modules/chat/repository/chat_repository.h"
#include "app/modules/chat_history/repository/chat_history_repository.h"
#include "app/ui/components/app_loader.h"
#include "app/modules/chat/models/json_read.h"
#include "app/modules/chat/models/map_data.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/utils/common_toast.h"
#include "app/utils/html_cleaner.h"
#include "app/utils/string_ext.h"
#include "platform/html/dom.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

Q_LOGGING_CATEGORY(lcChat, "varnel.chat", QtInfoMsg)

namespace {

using ChatLog::debugOut;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

bool signedIn() {
  try {
    return UserProvider::isLoggedIn();
  } catch (const std::exception&) {
    return false;  // the session was never restored: a guest
  }
}

MessageModelOptions loadingOptions(bool loading) {
  MessageModelOptions options;
  options.isLoading = loading;
  return options;
}

bool keepsTool(ToolTypesEnum tool) { return tool == ToolTypesEnum::deepResearch || tool == ToolTypesEnum::canvas; }

// One JSON text as a value; Qt's reader only takes lists and objects at the top.
std::optional<QJsonValue> decodeJson(const QString& text, QString* error) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
    *error = QStringLiteral("FormatException: ") +
             (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not one JSON value"));
    return std::nullopt;
  }
  return doc.array().at(0);
}

// A JSON list of texts; nothing when the text is no such list.
std::optional<QStringList> decodeTextList(const QString& text, QString* error) {
  const auto value = decodeJson(text, error);
  if (!value) return std::nullopt;
  if (!value->isArray()) {
    *error = QStringLiteral("type is not a subtype of type 'List<dynamic>'");
    return std::nullopt;
  }
  QStringList out;
  for (const QJsonValue& item : value->toArray()) {
    if (!item.isString()) {
      *error = QStringLiteral("type is not a subtype of type 'String'");
      return std::nullopt;
    }
    out << item.toString();
  }
  return out;
}

QString firstOuterHtml(const QString& html, const QString& selector) {
  const html::Document doc = html::Document::parse(html);
  const html::Node* node = doc.querySelector(selector);
  return node ? node->outerHtml() : QString();
}

}  // namespace

// One question in flight, across its re-requests.
struct ChatController::Request {
  MessageModelPtr turn;        // the turn the answer goes into
  int messageCount = 0;        // "message" events of the current attempt
  bool stoppedByUser = false;  // Stop was pressed: no re-request, no wrap-up
};

// One stream of a request, from its first line to its end.
struct ChatController::Stream {
  std::shared_ptr<Request> request;
  std::shared_ptr<StreamedResponse> response;
  MessageModelPtr turn;
  ToolTypesEnum tool = ToolTypesEnum::none;
  bool active = true;    // false after a stopping event; nothing else is handled then
  bool stopped = false;  // a stopping event ended the stream
  EventStreamFramer framer;
  StreamedAnswerBuffer buffer;
  AnswerBounds bounds;  // of the answer in `buffer`
  QTimer publishTimer;
  QElapsedTimer sincePublish;
  bool publishPending = false;
};

ChatController::ChatController(QObject* parent) : reactive::Controller(parent) {}

ChatController::~ChatController() {
  _life.reset();
  _streaming.closeSlot();
}

void ChatController::onClose() {
  // The chat is going away: its request ends here, without re-requests or wrap-up.
  if (_current) {
    _current->stoppedByUser = true;
    _current.reset();
  }
  _streaming.closeSlot();
}

int ChatController::indexOfTurn(const MessageModelPtr& turn) const { return turn ? int(messages().indexOf(turn)) : -1; }

QString ChatController::hyperlinkKeywordsInHtml(const QString& html, const QList<KeywordLink>& links) {
  return ::hyperlinkKeywordsInHtml(html, links);
}

void ChatController::scrollControllerListener(double offset, double maxScrollExtent) {
  isAtBottom.set(offset >= maxScrollExtent - 100);
}

void ChatController::emitTurnChanged(const MessageModelPtr& turn, TurnChanges changes) {
  if (indexOfTurn(turn) >= 0) emit turnChanged(turn, changes);
}

void ChatController::removeTurn(const MessageModelPtr& turn) {
  if (indexOfTurn(turn) < 0) return;
  messages.mutate([&](QList<MessageModelPtr>& list) { list.removeAll(turn); });
}

void ChatController::emptyTurn(const MessageModelPtr& turn) {
  if (!turn) return;
  turn->answer.clear();
  turn->sourceHtml = QString();
  turn->allsourceHtml = QString();
  turn->shoppingBannerHtml = QString();
  turn->imageList = QList<ImageModel>();
  turn->mapList = QList<MapData>();
  turn->followUpQuestions = QStringList();
  emitTurnChanged(turn, TurnChanges(answerChanged | sourcesChanged | shoppingChanged | imagesChanged | mapChanged |
                                    followUpsChanged));
}

void ChatController::refreshChatHistory() {
  if (!signedIn() || !reactive::Deps::isRegistered<ChatHistoryController>()) return;
  reactive::spawn(reactive::Deps::find<ChatHistoryController>()->fetchUserChatHistory(), "fetchUserChatHistory");
}

// ---------------------------------------------------------------------------------------------
// Submit, request, re-request, wrap-up

QCoro::Task<> ChatController::handleSubmit(std::optional<QString> spaceId) {
  const std::weak_ptr<int> life = _life;
  const bool isImageTool =
      selectedTool() == ToolTypesEnum::editAnImage || selectedTool() == ToolTypesEnum::createAnImage;
  if (isGenerating()) {
    stopGenerating();
    co_return;
  }
  const QString text = promptController().trimmed();
  if (text.isEmpty()) co_return;
  try {
    isGenerating.set(true);
    emit promptUnfocusRequested();
    isImageRequest = isImageTool;
    promptController.set(QString());

    auto turn = std::make_shared<MessageModel>(
        globalChatId(), MessageModel::newContentKey(), MessageModel::newHeaderKey(), int(messages().size()),
        MessageModel::kNoFeedback, QString(), promptText(), UserType::user, loadingOptions(true));
    promptText.set(QString());
    messages.mutate([&](QList<MessageModelPtr>& list) { list.append(turn); });
    emit scrollToPromptRequested(turn->headerKey);

    const bool noAttachments = selectedImagePaths().isEmpty() && selectedImagesBase64().isEmpty() &&
                               selectedPdfBytes().isEmpty() && selectedPdfPaths().isEmpty();
    if (!isImageTool && noAttachments) {
      co_await newCallPrompt(text, 0, spaceId);
    } else {
      debugOut(QStringLiteral("generating images"));
      co_await callGetPromptApi(text, spaceId);
    }
  } catch (const std::exception& e) {
    if (!life.expired()) logE(QStringLiteral("Error in handleSubmit: ") + errorText(e));
  }
}

void ChatController::stopGenerating() {
  if (isImageRequest) return;  // image requests run to their end
  if (!messages().isEmpty() && messages().last()->isLoading) {
    // The question goes back into the field, so that nothing the user typed is lost.
    const QString prompt = messages().last()->prompt;
    removeTurn(messages().last());
    promptController.set(prompt);
    promptText.set(prompt);
    emit promptFocusRequested();
  }
  debugOut(QStringLiteral("Canceling api call"));
  // Detached first: whatever the stopped stream still reports, it no longer speaks for this
  // controller, which is ready for the next question at once.
  if (_current) {
    _current->stoppedByUser = true;
    _current.reset();
  }
  _streaming.cancelStream();
  isGenerating.set(false);
  selectedTool.set(ToolTypesEnum::none);
}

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
  selectedImagePaths.set({});
  selectedImagesBase64.set({});
  selectedPdfBytes.set({});
  selectedPdfPaths.set({});
  if (!keepsTool(selectedTool())) selectedTool.set(ToolTypesEnum::none);
}

QCoro::Task<> ChatController::callGetPromptApi(QString prompt, std::optional<QString> spaceId) {
  Q_UNUSED(prompt);
  Q_UNUSED(spaceId);
  logE(QStringLiteral("Image tools and attachments cannot be sent yet"));
  if (!messages().isEmpty()) removeTurn(messages().last());
  MyToast::myShowToast(QStringLiteral("Something went wrong"));
  resetRequestState();
  co_return;
}

// ---------------------------------------------------------------------------------------------
// The stream

QCoro::Task<ChatController::StreamOutcome> ChatController::handleStreamResponse(
    std::shared_ptr<Request> request, std::shared_ptr<StreamedResponse> response, ToolTypesEnum tool) {
  const std::weak_ptr<int> life = _life;
  auto stream = std::make_shared<Stream>();
  stream->request = request;
  stream->response = response;
  stream->tool = tool;

  // The answer goes into the request's turn. When the thread was emptied or replaced while the
  // request was on its way, it gets a turn of its own at the end of the thread.
  if (!request->turn || indexOfTurn(request->turn) < 0) {
    request->turn = std::make_shared<MessageModel>(
        globalChatId(), MessageModel::newContentKey(), MessageModel::newHeaderKey(), int(messages().size()),
        MessageModel::kNoFeedback, QString(), promptText(), UserType::bot, loadingOptions(true));
    messages.mutate([&](QList<MessageModelPtr>& list) { list.append(request->turn); });
  }
  stream->turn = request->turn;
  promptText.set(QString());
  stream->turn->isLoading = true;
  emitTurnChanged(stream->turn, loadingChanged);

  stream->publishTimer.setSingleShot(true);
  stream->publishTimer.setTimerType(Qt::PreciseTimer);
  const std::weak_ptr<Stream> weak = stream;
  connect(&stream->publishTimer, &QTimer::timeout, this, [this, weak] {
    if (auto s = weak.lock()) publishAnswer(*s);
  });

  response->listen([this, weak](const QString& line) {
    if (auto s = weak.lock()) handleStreamLine(s, line);
  });
  co_await response->waitForEnd();
  if (life.expired() || stream->stopped) co_return StreamOutcome::stopped;

  flushAnswer(*stream);
  if (response->endReason() != StreamedResponse::End::finished)
    debugOut(QStringLiteral("Error while handling response ") + response->errorString());
  refreshChatHistory();
  switch (response->endReason()) {
    case StreamedResponse::End::timedOut:
      co_return StreamOutcome::timedOut;
    case StreamedResponse::End::failed:
      co_return StreamOutcome::dropped;
    default:
      co_return StreamOutcome::ended;
  }
}

// What an event's handler is given.
enum class ChatController::EventInput {
  none,     // nothing
  raw,      // the data as it came
  cleaned,  // HtmlCleaner::clean of the data
  chunk,    // HtmlCleaner::decodeStreamChunk of the data
};

// One row per event name the chat understands. A stopping event ends the stream: it is handled
// whatever came before it, and nothing after it is.
struct ChatController::EventRow {
  EventInput input;
  bool stops = false;
  void (*apply)(ChatController& c, Stream& s, const QString& argument);
};

const QHash<QString, ChatController::EventRow>& ChatController::eventTable() {
  using C = ChatController;
  static const QHash<QString, EventRow> table{
      {QStringLiteral("IPLimitExceeded"),
       {EventInput::raw, true,
        [](C& c, Stream& s, const QString& data) {
          s.response->cancel();
          c.onStop(s, data);
          c.handleIPLimitExceeded(s);
        }}},
      {QStringLiteral("not_safe"),
       {EventInput::raw, true,
        [](C& c, Stream& s, const QString& data) {
          s.turn->isLoading = false;
          c.emitTurnChanged(s.turn, loadingChanged);
          s.response->cancel();
          c.onStop(s, data);
          c.handleNotSafe(s, data);
        }}},
      {QStringLiteral("message"),
       {EventInput::chunk, false,
        [](C& c, Stream& s, const QString& chunk) {
          c.onMessage(*s.request);
          c.handleMessage(s, chunk);
        }}},
      {QStringLiteral("message_complete"),
       {EventInput::none, false, [](C& c, Stream& s, const QString&) { c.handleMessageComplete(s); }}},
      {QStringLiteral("sourceLinksAll"),
       {EventInput::cleaned, false, [](C& c, Stream& s, const QString& v) { c.handleAllSourceLink(s, v); }}},
      {QStringLiteral("sourceLinks"),
       {EventInput::cleaned, false, [](C& c, Stream& s, const QString& v) { c.handleSourceLinks(s, v); }}},
      {QStringLiteral("followUpQuestions"),
       {EventInput::raw, false, [](C& c, Stream& s, const QString& v) { c.handleFollowUpQuestions(s, v); }}},
      {QStringLiteral("keywords"),
       {EventInput::raw, false, [](C& c, Stream& s, const QString& v) { c.handleKeywords(s, v); }}},
      {QStringLiteral("shoppingBannerHtml"),
       {EventInput::cleaned, false, [](C& c, Stream& s, const QString& v) { c.handleShoppingBannerHtml(s, v); }}},
      {QStringLiteral("ChatHistoryId"),
       {EventInput::cleaned, false, [](C& c, Stream& s, const QString& v) { c.handleChatHistoryId(s, v); }}},
      {QStringLiteral("images"),
       {EventInput::cleaned, false, [](C& c, Stream& s, const QString& v) { c.handImageTabImages(s, v); }}},
      {QStringLiteral("mapData"),
       {EventInput::cleaned, false, [](C& c, Stream& s, const QString& v) { c.handleMapData(s, v); }}},
  };
  return table;
}

void ChatController::handleStreamLine(const std::shared_ptr<Stream>& stream, const QString& line) {
  Stream& s = *stream;
  StreamEvent event;
  switch (s.framer.read(line, &event)) {
    case EventStreamFramer::Line::eventName:
      debugOut(QStringLiteral("New event received: ") + s.framer.eventName());
      return;
    case EventStreamFramer::Line::skipped:
      debugOut(QStringLiteral("Skipping empty event or data line"));
      return;
    case EventStreamFramer::Line::ignored:
      return;
    case EventStreamFramer::Line::event:
      break;
  }
  dispatchEvent(s, event);
}

void ChatController::dispatchEvent(Stream& s, const StreamEvent& event) {
  const auto& table = eventTable();
  const auto row = table.constFind(event.name);
  const bool known = row != table.cend();
  if (!s.active && !(known && row->stops)) return;
  // Whatever the other events read or write comes after the chunks received before them (the
  // closing event replaces the streamed answer as a whole).
  const bool answerEvent =
      known && (row->input == EventInput::chunk || event.name == QLatin1StringView("message_complete"));
  if (!answerEvent) flushAnswer(s);
  if (!known) {
    debugOut(QStringLiteral("Unhandled event: ") + event.name + QStringLiteral(" with data: ") + event.data);
    return;
  }
  if (row->stops) {
    s.active = false;
    s.stopped = true;
  } else if (ChatLog::enabled()) {
    debugOut(event.name + QStringLiteral(": ") + event.data);
  }
  switch (row->input) {
    case EventInput::none:
      row->apply(*this, s, QString());
      break;
    case EventInput::raw:
      row->apply(*this, s, event.data);
      break;
    case EventInput::cleaned:
      row->apply(*this, s, HtmlCleaner::clean(event.data));
      break;
    case EventInput::chunk:
      row->apply(*this, s, HtmlCleaner::decodeStreamChunk(event.data));
      break;
  }
}

void ChatController::onMessage(Request& request) { request.messageCount += 1; }

void ChatController::onStop(Stream& s, const QString& data) {
  Q_UNUSED(data);
  const MessageModelPtr& turn = s.turn;
  turn->sourceHtml = QString();
  turn->allsourceHtml = QString();
  turn->shoppingBannerHtml = QString();
  turn->imageList = QList<ImageModel>();
  turn->followUpQuestions = QStringList();
  emitTurnChanged(turn, TurnChanges(sourcesChanged | shoppingChanged | imagesChanged | followUpsChanged));
  if (_current != s.request) return;  // the controller has moved on
  _current.reset();
  isGenerating.set(false);
  promptController.set(QString());
  promptText.set(QString());
  if (messages().size() <= 2) refreshChatHistory();
  isImageRequest = false;
  emit promptUnfocusRequested();
  selectedImagePaths.set({});
  selectedImagesBase64.set({});
  selectedPdfBytes.set({});
  selectedPdfPaths.set({});
}

// ---------------------------------------------------------------------------------------------
// The streaming answer, published at most once per frame

void ChatController::handleMessage(Stream& s, const QString& chunk) {
  try {
    // The application log never holds what the user was answered: the chunk's size only.
    logD(QStringLiteral("🟢 Collecting AI response chunk :() %1 characters").arg(chunk.size()));
    s.buffer.append(chunk);
    if (const auto bound = s.bounds.read(s.buffer.text())) {
      endAtBound(s, *bound);
      return;
    }
    scheduleAnswer(s);
  } catch (const std::exception&) {
    debugOut(QStringLiteral("Error while handling message event"));
  }
}

void ChatController::endAtBound(Stream& s, const AnswerBounds::Bound& bound) {
  // The answer ends where it passed the bound: what arrived before stays, a notice says why, and
  // the stream is closed without asking again.
  logW(QStringLiteral("The answer passed a bound and was cut short: ") + bound.reason);
  const QString kept = s.buffer.text().left(bound.keep);
  s.active = false;
  s.stopped = true;
  s.publishTimer.stop();
  s.publishPending = false;
  s.turn->answer = HtmlCleaner::cleanHtmlContent(kept) + AnswerBounds::noticeHtml(bound.reason);
  s.turn->isLoading = false;
  s.buffer.clear();
  emitTurnChanged(s.turn, answerChanged | loadingChanged | markTool(s));
  s.response->cancel();
  refreshChatHistory();
  wrapUp(s.request);
}

void ChatController::scheduleAnswer(Stream& s) {
  if (!s.sincePublish.isValid() || s.sincePublish.elapsed() >= kPublishIntervalMs) {
    publishAnswer(s);
    return;
  }
  s.publishPending = true;
  if (!s.publishTimer.isActive()) s.publishTimer.start(int(kPublishIntervalMs - s.sincePublish.elapsed()));
}

void ChatController::publishAnswer(Stream& s) {
  s.publishTimer.stop();
  s.publishPending = false;
  s.sincePublish.start();
  s.turn->answer = s.buffer.cleaned();
  const TurnChanges changes = answerChanged | markTool(s);
  if (ChatLog::enabled()) debugOut(QStringLiteral("Adding chunk to new message () :: ") + s.turn->answer);
  emitTurnChanged(s.turn, changes);
}

ChatController::TurnChanges ChatController::markTool(Stream& s) {
  if (s.tool == ToolTypesEnum::deepResearch && !s.turn->isDeepResearch) {
    s.turn->isDeepResearch = true;
    return toolChanged;
  }
  if (s.tool == ToolTypesEnum::canvas && !s.turn->isCanvas) {
    s.turn->isCanvas = true;
    return toolChanged;
  }
  return {};
}

void ChatController::flushAnswer(Stream& s) {
  if (s.publishPending) publishAnswer(s);
}

void ChatController::handleMessageComplete(Stream& s) {
  try {
    if (s.buffer.isEmpty()) return;
    s.publishTimer.stop();
    s.publishPending = false;
    const TurnChanges changes = answerChanged | loadingChanged | markTool(s);  // chunks not yet published mark it too
    s.turn->answer = HtmlCleaner::cleanHtmlContent(s.buffer.text());
    s.turn->isLoading = false;
    s.buffer.clear();  // later chunks start a new answer
    debugOut(QStringLiteral("Message complete. Final content: ") + s.turn->answer);
    emitTurnChanged(s.turn, changes);
  } catch (const std::exception&) {
    debugOut(QStringLiteral("Error while processing message complete"));
  }
}

// ---------------------------------------------------------------------------------------------
// The other events

void ChatController::handleAllSourceLink(Stream& s, const QString& cleaned) {
  try {
    debugOut(QStringLiteral("Source links all event received with data: ") + cleaned);
    s.turn->allsourceHtml = firstOuterHtml(HtmlCleaner::cleanHtmlContent(cleaned), QStringLiteral(".source-link-list"));
    emitTurnChanged(s.turn, sourcesChanged);
  } catch (const std::exception&) {
    debugOut(QStringLiteral("Error while handling source links all event"));
  }
}

void ChatController::handleSourceLinks(Stream& s, const QString& cleaned) {
  try {
    s.turn->sourceHtml =
        firstOuterHtml(HtmlCleaner::cleanHtmlContent(cleaned), QStringLiteral(".ai-source-link-block"));
    emitTurnChanged(s.turn, sourcesChanged);
  } catch (const std::exception&) {
    debugOut(QStringLiteral("Error while parsing source links"));
  }
}

void ChatController::handleFollowUpQuestions(Stream& s, const QString& data) {
  QString error;
  std::optional<QStringList> questions = decodeTextList(data, &error);
  if (!questions) {
    // A list cut off inside its last item: close it and drop that item.
    questions = decodeTextList(data + QStringLiteral("\"]"), &error);
    if (questions && !questions->isEmpty()) questions->removeLast();
  }
  if (!questions) {
    debugOut(QStringLiteral("Failed to parse follow-up questions: ") + error);
    questions = QStringList();
  }
  s.turn->followUpQuestions = *questions;
  emitTurnChanged(s.turn, followUpsChanged);
}

void ChatController::handleKeywords(Stream& s, const QString& data) {
  try {
    QString error;
    const auto value = decodeJson(data, &error);
    if (!value) {
      debugOut(QStringLiteral("Invalid JSON: ") + error + QStringLiteral("\nrawData: ") + data);
      return;
    }
    const QJsonArray list = value->toArray();
    if (!value->isArray() || list.isEmpty() || !list.first().isObject()) {
      debugOut(QStringLiteral("Invalid keyword format. Skipping."));
      return;
    }
    QList<KeywordLink> links;
    for (const QJsonValue& item : list) {
      if (!item.isObject()) throw JsonFormatError("a keyword is not an object");
      KeywordLink link = KeywordLink::fromJson(item.toObject());
      if (!link.url.isEmpty()) links.append(std::move(link));
    }
    s.turn->answer = hyperlinkKeywordsInHtml(s.turn->answer, links);
    emitTurnChanged(s.turn, answerChanged);
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("Error while fetching keywords: ") + errorText(e));
  }
}

void ChatController::handleShoppingBannerHtml(Stream& s, const QString& cleaned) {
  try {
    const QString banner = firstOuterHtml(cleaned, QStringLiteral(".ai-ads-block"));
    debugOut(QStringLiteral("Parsed shopping banner HTML: ") + banner);
    s.turn->shoppingBannerHtml = banner;
    emitTurnChanged(s.turn, shoppingChanged);
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("Error while handling shopping banner: ") + errorText(e));
  }
}

void ChatController::handImageTabImages(Stream& s, const QString& cleaned) {
  try {
    QString error;
    const auto value = decodeJson(cleaned, &error);
    if (!value) throw JsonFormatError(error.toStdString());
    if (!value->isArray()) throw JsonFormatError("the images are not a list");
    const QList<ImageModel> images = ImageModel::listFromJson(value->toArray());
    if (!s.turn->imageList)
      s.turn->imageList = images;
    else
      s.turn->imageList->append(images);
    emitTurnChanged(s.turn, imagesChanged);
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("Error while parsing images: ") + errorText(e));
  }
}

void ChatController::handleMapData(Stream& s, const QString& cleaned) {
  try {
    debugOut(QStringLiteral("Map rawData ") + cleaned);
    QString error;
    const auto value = decodeJson(cleaned, &error);
    if (!value) throw JsonFormatError(error.toStdString());
    if (!value->isArray()) throw JsonFormatError("the places are not a list");
    debugOut(QStringLiteral("Map List ") +
             QString::fromUtf8(QJsonDocument(value->toArray()).toJson(QJsonDocument::Compact)));
    const QList<MapData> places = MapData::listFromJson(value->toArray());
    if (!s.turn->mapList)
      s.turn->mapList = places;
    else
      s.turn->mapList->append(places);
    emitTurnChanged(s.turn, mapChanged);
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("Error while parsing map data: ") + errorText(e));
  }
}

void ChatController::handleChatHistoryId(Stream& s, const QString& cleaned) {
  QString id = cleaned;
  id.remove(u'"');
  if (!id.isEmpty()) {
    globalChatId.set(id);
    s.turn->chatId = id;
    emitTurnChanged(s.turn, chatIdChanged);
  }
  const ToolTypesEnum tool = selectedTool();
  if (!keepsTool(tool)) return;
  if (!s.turn->isDeepResearch && !s.turn->isCanvas) return;  // the tool stays selected
  // Does not hold back the lines that follow.
  reactive::spawn(applySavedAnswer(s.turn, tool), "ChatHistoryId");
}

QCoro::Task<> ChatController::applySavedAnswer(MessageModelPtr turn, ToolTypesEnum tool) {
  const std::weak_ptr<int> life = _life;
  const std::optional<SavedAnswerInfo> saved = co_await _getChatById(turn->chatId, tool);
  if (life.expired()) co_return;
  if (saved) {
    if (tool == ToolTypesEnum::deepResearch) {
      turn->isDeepResearch = true;
      turn->deepResearchTitle = saved->deepResearchTitle;
      turn->deepResearchDescription = saved->deepResearchDescription;
    } else {
      turn->isCanvas = true;
      turn->canvasTitle = saved->canvasTitle;
      turn->canvasDescription = saved->canvasDescription;
    }
  }
  selectedTool.set(ToolTypesEnum::none);
  emitTurnChanged(turn, toolChanged);
}

QCoro::Task<std::optional<ChatController::SavedAnswerInfo>> ChatController::_getChatById(QString chatId,
                                                                                         ToolTypesEnum tool) {
  Q_UNUSED(tool);
  logI(QStringLiteral("ChatController Inside _getChatById: ") + chatId);
  // The saved thread is read by the chat-history repository, which plugs in here.
  co_return std::nullopt;
}

void ChatController::handleNotSafe(Stream& s, const QString& data) {
  Q_UNUSED(s);
  qsizetype b = 0, e = data.size();
  while (b < e && data[b] == u'"') ++b;
  while (e > b && data[e - 1] == u'"') --e;
  QString notice;
  QString error;
  const auto decoded = decodeJson(u'"' + data.mid(b, e - b) + u'"', &error);
  if (decoded && decoded->isString()) {
    const html::Document doc = html::Document::parse(decoded->toString());
    if (const html::Node* body = doc.body()) notice = body->innerHtml();
  } else {
    logE(QStringLiteral("html parser error: ") + error);
    notice =
        QStringLiteral("Please verify you are 18 years of age or older by creating a FREE account to continue using ") +
        EnvConfig::extension() + QStringLiteral(" Sign Up");
  }
  // The notice is a finished answer of its own.
  auto turn = std::make_shared<MessageModel>(
      globalChatId(), MessageModel::newContentKey(), MessageModel::newHeaderKey(), int(messages().size()),
      MessageModel::kNoFeedback, notice, promptText(), UserType::bot, loadingOptions(false));
  messages.mutate([&](QList<MessageModelPtr>& list) { list.append(turn); });
  promptText.set(QString());
}

void ChatController::handleIPLimitExceeded(Stream& s) {
  debugOut(QStringLiteral("ip limit exceeded"));
  guestAllowance.set(0);
  removeTurn(s.turn);
  emit limitReached();
}

QCoro::Task<> ChatController::newChat() {
  try {
    guestAllowance.set(1);
    messages.set({});
    promptController.set(QString());
    globalChatId.set(QString());
    promptText.set(QString());
    emit promptUnfocusRequested();
    selectedImagePaths.set({});
    selectedImagesBase64.set({});
    selectedPdfPaths.set({});
    selectedPdfBytes.set({});
    selectedTool.set(ToolTypesEnum::none);
    speakingIndex.set(-1);
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
  }
  co_return;
}

QCoro::Task<bool> ChatController::callDeleteChatByChatIdApi(QString chatId) {
  if (chatId.isEmpty()) co_return false;
  try {
    co_return co_await ChatHistoryRepository::deleteChatById(chatId);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in callDeleteChatByChatIdApi: ") + QString::fromUtf8(e.what()));
  }
  MyToast::myShowToast(QStringLiteral("Can't Delete this conversation"), 3);
  co_return false;
}

QCoro::Task<std::optional<QJsonObject>> ChatController::setSharedContentApi(QString chatId) {
  try {
    const QString path = QStringLiteral("setSharedContent") + ChatHistoryRepository::threadQuery(chatId) +
                         QStringLiteral("&request_source=windows");
    const QJsonValue reply = co_await ApiClient::instance().get(path);
    if (reply.isUndefined() || reply.isNull()) {
      MyToast::myShowToast(QStringLiteral("Something went wrong"));
      co_return std::nullopt;
    }
    const QJsonValue status = reply.toObject().value("status");
    if (!status.isBool()) throw std::runtime_error("the share reply's status is not a boolean");
    if (status.toBool()) co_return reply.toObject();
    const QString message = reply.toObject().value("message").toString();
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Something went wrong") : message);
    co_return std::nullopt;
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("❌ Error in setSharedContentApi: ") + QString::fromUtf8(e.what()));
  }
  // Whatever overlay the caller opened for the wait is closed before the message.
  Loader::dismiss();
  MyToast::myShowToast(QStringLiteral("Can't load this conversation"));
  co_return std::nullopt;
}

QCoro::Task<> ChatController::callDownloadPromptApi(QString answer, QString format, QString prompt) {
  // A map body goes out as its JSON text.
  const DownloadPromptReq request{prompt, answer, format};
  FormMap body;
  const QJsonObject fields = request.toJson();
  for (const char* key : {"prompt", "response", "format"})
    body.append({QString::fromLatin1(key), fields.value(QLatin1String(key)).toString()});
  const QJsonValue reply = co_await ApiClient::instance().post(QStringLiteral("getDocument"), body);
  debugOut(QStringLiteral("api response ") +
           (reply.isObject() ? QString::fromUtf8(QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact))
                             : reply.toVariant().toString()));
  if (reply.isUndefined() || reply.isNull()) {
    debugOut(QStringLiteral("get document response = null"));
    MyToast::myShowToast(QStringLiteral("Cannot download the chat at the moment"));
    co_return;
  }
  const QJsonObject map = reply.toObject();
  if (!map.contains(QLatin1String("filename"))) {
    // Nothing to fetch: the user still hears that the download did not happen.
    MyToast::myShowToast(QStringLiteral("Cannot download the chat at the moment"), 2);
    co_return;
  }
  const QString fileName = map.value("filename").toString();
  // The name is the server's: it goes into the path as one encoded segment.
  const QString path = QStringLiteral("document_download/") + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
  debugOut(QStringLiteral("url ") + path);
  co_await ApiClient::instance().downloadAndSaveFile(path, fileName, format);
  debugOut(QStringLiteral("download response"));
}

QCoro::Task<> ChatController::assignSessionChatToUser() {
  const QString chatId = globalChatId();
  const QString session = tempSessionId();
  if (chatId.isEmpty() || session.isEmpty()) co_return;
  try {
    co_await ChatRepository::assignSessionChatToUser(chatId, session);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in assignSessionChatToUser: ") + QString::fromUtf8(e.what()));
  }
}
