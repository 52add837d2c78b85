// One stream of answer events: how it starts and ends, the event table, and the handler of each
// event, which writes into the stream's turn.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/config/env_config.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/chat_controller_internal.h"
#include "app/modules/chat/controllers/frame_throttle.h"
#include "app/modules/chat/models/image_model.h"
#include "app/data/models/json_read.h"
#include "app/modules/chat/models/map_data.h"
#include "app/utils/html_cleaner.h"
#include "platform/html/dom.h"
#include "platform/reactive/spawn.h"

using namespace chat_internal;

namespace {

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
  AnswerBounds bounds;                       // of the answer in `buffer`
  std::unique_ptr<FrameThrottle> publisher;  // the streaming answer, at most once per frame
  AnswerFinisher finisher;                   // the transforms of the whole answer at its end
};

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

  const std::weak_ptr<Stream> weak = stream;
  stream->publisher = std::make_unique<FrameThrottle>(kPublishIntervalMs, [self = QPointer(this), weak] {
    if (auto s = weak.lock(); s && self) self->publishAnswer(*s);
  });

  response->listen([this, weak](QString line) {
    if (auto s = weak.lock()) handleStreamLine(s, std::move(line));
  });
  co_await response->waitForEnd();
  if (life.expired() || stream->stopped) co_return StreamOutcome::stopped;

  flushAnswer(*stream);
  if (!stream->buffer.isEmpty() && stream->bounds.droppedPictures()) {
    // An answer that ended without its closing event says, as a closed one does, that pictures
    // were left out.
    stream->turn->answer += stream->bounds.picturesNoticeHtml();
    emitTurnChanged(stream->turn, answerChanged);
  }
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

void ChatController::handleStreamLine(const std::shared_ptr<Stream>& stream, QString line) {
  Stream& s = *stream;
  StreamEvent event;
  switch (s.framer.read(std::move(line), &event)) {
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
  clearAttachments();
}

// ---------------------------------------------------------------------------------------------
// The streaming answer, published at most once per frame

void ChatController::handleMessage(Stream& s, const QString& chunk) {
  try {
    // The application log never holds what the user was answered: the chunk's size only.
    logD(QStringLiteral("🟢 Collecting AI response chunk :() %1 characters").arg(chunk.size()));
    // A long chunk is taken a part at a time, each checked against the bounds, so that one that
    // passes a bound near its start (a hostile nesting, say) is not first copied whole.
    constexpr qsizetype kPart = 64 * 1024;
    for (qsizetype at = 0; at == 0 || at < chunk.size(); at += kPart) {
      if (chunk.size() <= kPart)
        s.buffer.append(chunk);
      else
        s.buffer.append(QStringView(chunk).mid(at, kPart));
      // Pictures past their bound are taken out as they come: they are never kept, parsed or shown.
      QList<AnswerBounds::Range> dropped;
      const auto bound = s.bounds.read(s.buffer.text(), &dropped);
      s.buffer.drop(dropped);
      if (bound) {
        endAtBound(s, *bound);
        return;
      }
    }
    s.publisher->request();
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
  s.publisher->cancel();
  s.turn->isLoading = false;
  s.buffer.clear();
  const TurnChanges changes = answerChanged | loadingChanged | markTool(s);
  QString notice = AnswerBounds::noticeHtml(bound.reason);
  if (s.bounds.droppedPictures()) notice += s.bounds.picturesNoticeHtml();
  // Until the cleaned answer is there (a long one is cleaned off the UI thread) the turn shows what it holds.
  if (!finishAnswer(
          s, [kept, notice](const QString&) { return HtmlCleaner::cleanHtmlContent(kept) + notice; }, changes,
          kept.size()))
    emitTurnChanged(s.turn, changes);
  s.response->cancel();
  refreshChatHistory();
  wrapUp(s.request);
}

void ChatController::publishAnswer(Stream& s) {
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

void ChatController::flushAnswer(Stream& s) { s.publisher->flush(); }

bool ChatController::finishAnswer(Stream& s, AnswerFinisher::Transform transform, TurnChanges changes, qsizetype work) {
  auto apply = [self = QPointer(this), turn = s.turn, changes](const QString& before, const QString& after) {
    // A result for a turn that has left the thread, or whose answer was written otherwise
    // meanwhile (a new stream into it, later chunks), is dropped.
    if (!self || self->indexOfTurn(turn) < 0 || turn->answer != before) return;
    turn->answer = after;
    if (ChatLog::enabled()) debugOut(QStringLiteral("The answer as it ends: ") + turn->answer);
    self->emitTurnChanged(turn, changes);
  };
  s.finisher.run(s.turn->answer, std::move(transform), std::move(apply), work);
  return !s.finisher.isBusy();
}

void ChatController::handleMessageComplete(Stream& s) {
  try {
    if (s.buffer.isEmpty()) return;
    s.publisher->cancel();
    const TurnChanges changes = answerChanged | loadingChanged | markTool(s);  // chunks not yet published mark it too
    const QString raw = s.buffer.text();
    const QString notice = s.bounds.droppedPictures() ? s.bounds.picturesNoticeHtml() : QString();
    // The streamed form shows until the final clean is there (a long answer is cleaned off the UI thread).
    s.turn->answer = s.buffer.cleaned();
    s.turn->isLoading = false;
    s.buffer.clear();  // later chunks start a new answer
    s.bounds.reset();
    if (!finishAnswer(
            s, [raw, notice](const QString&) { return HtmlCleaner::cleanHtmlContent(raw) + notice; }, changes))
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
    finishAnswer(
        s, [links](const QString& answer) { return hyperlinkKeywordsInHtml(answer, links); }, answerChanged);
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
  const int thread = _threadGeneration;
  // A failing fetch ends this here (the tool stays selected) and reaches the guarded zone.
  const std::optional<SavedAnswerInfo> saved = co_await _getChatById(turn->chatId, tool);
  if (life.expired() || thread != _threadGeneration) co_return;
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
  turn->isNotice = true;
  messages.mutate([&](QList<MessageModelPtr>& list) { list.append(turn); });
  promptText.set(QString());
}

void ChatController::handleIPLimitExceeded(Stream& s) {
  debugOut(QStringLiteral("ip limit exceeded"));
  guestAllowance.set(0);
  removeTurn(s.turn);
  emit limitReached();
}
