/*
 * Loads the user's thread list, filters it for the search, and turns a saved thread back into chat
 * turns. Each reload takes a ticket that is checked again after the network wait, so an outdated
 * request cannot overwrite the lists, the error or the loading flag. The grouped and the flat
 * lists come from the same reply; a search then rewrites chatItems from allChatItems. Reading a
 * thread passes its rows one by one through _processHtml, which relies on historyMessages growing
 * in step.
 */
#include "app/modules/chat_history/controllers/chat_history_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/thread_calls.h"
#include "app/modules/chat_history/repository/chat_history_repository.h"
#include "app/utils/common_toast.h"
#include "app/utils/error_text.h"
#include "platform/html/dom.h"
#include "platform/reactive/spawn.h"

namespace {

// Backslash escapes undone as in a C string literal: \\ \t \r \n \f \b \v, \uXXXX and \u{X...}.
// Any other backslash stays as it is.
QString unescapeC(const QString& s) {
  // One pass from left to right that never rereads its own output: two backslashes followed by n
  // give one backslash and n, not a line break.
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    // A backslash at the very end has nothing to escape and is copied like an ordinary character.
    if (c != u'\\' || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    const QChar n = s[i + 1];
    const char16_t simple = n == u'\\'  ? u'\\'
                            : n == u't' ? u'\t'
                            : n == u'r' ? u'\r'
                            : n == u'n' ? u'\n'
                            : n == u'f' ? u'\f'
                            : n == u'b' ? u'\b'
                            : n == u'v' ? u'\v'
                                        : 0;
    if (simple) {
      out += QChar(simple);
      ++i;
      continue;
    }
    if (n == u'u') {
      bool ok = false;
      if (i + 2 < s.size() && s[i + 2] == u'{') {
        const qsizetype close = s.indexOf(u'}', i + 3);
        const uint code = close > i + 3 ? s.mid(i + 3, close - i - 3).toUInt(&ok, 16) : 0;
        if (ok && code <= 0x10FFFF) {
          const char32_t cp = code;
          // Code points above 0xFFFF need two UTF-16 units, which fromUcs4 produces; a single
          // QChar could not hold them.
          out += QString::fromUcs4(&cp, 1);
          i = close;
          continue;
        }
      } else if (i + 5 < s.size()) {
        const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
        if (ok) {
          out += QChar(char16_t(code));
          i += 5;
          continue;
        }
      }
    }
    // Unknown or malformed escapes end here: only the backslash is written, and the characters
    // after it are handled by the next rounds.
    out += c;
  }
  return out;
}

// Either field is enough. The comparison includes the JSON type, so the text "true" or the number
// 1 in "success" does not count.
bool okReply(const QJsonObject& reply) {
  return reply.value(QLatin1String("success")) == QJsonValue(true) ||
         reply.value(QLatin1String("status")) == QJsonValue(QStringLiteral("success"));
}

// The items of `groups` whose first prompt passes `keep`, in order; groups left empty go.
template <typename Keep>
ChatGroups filtered(const ChatGroups& groups, Keep keep) {
  ChatGroups out;
  for (const ChatGroup& g : groups) {
    ChatGroup kept{g.key, {}};
    for (const ChatItem& item : g.items)
      if (keep(item)) kept.items.append(item);
    if (!kept.items.isEmpty()) out.append(kept);
  }
  return out;
}

}  // namespace

// onInit cannot await, so it returns while the fetch is still running and the lists fill in later.
void ChatHistoryController::onInit() { reactive::spawn(reload(), "ChatHistoryController.fetchUserChatHistory"); }

QCoro::Task<> ChatHistoryController::fetchUserChatHistory() { return reload(); }

QCoro::Task<> ChatHistoryController::reload() {
  LatestRequest::Ticket ticket = fetches_.start();
  // A guest has no history: nothing is asked, so nothing fails; nor is the reply of a reload
  // asked before the sign-out taken.
  if (!UserProvider::loggedInRx()()) ticket = {};
  return fetchHistory(ticket, false);
}

// Sends at most two requests for a ticket. The repeat runs this whole method again with the same
// ticket, so it checks for a newer reload itself, and the outer call returns right after it
// without touching the result.
QCoro::Task<> ChatHistoryController::fetchHistory(LatestRequest::Ticket ticket, bool renewed) {
  if (!ticket.current()) co_return;
  isLoading.set(true);
  try {
    HeaderMap headers;
    headers.set(QStringLiteral("X-Refresh-Token"), UserProvider::refreshToken().value_or(QString()));
    // The raw reply is kept as well as its JSON, because fromJson below reads the order of the
    // buckets from the body text.
    const HttpResponse raw = co_await ApiClient::instance().getRaw(QStringLiteral("app/get_user_history/1"), headers);
    // The controller went, or a later reload is out: its reply is the newer one.
    if (!ticket.current()) co_return;
    const QJsonValue value = ApiClient::_parseBody(raw);
    if (value.isUndefined() || value.isNull() || !value.isObject()) {
      // No reply is a failure, not an empty history.
      failed(QStringLiteral("Something went wrong"));
      co_return;
    }
    const QJsonObject reply = value.toObject();
    if (!okReply(reply)) {
      const QString message = reply.value(QLatin1String("message")).toString();
      failed(message.isEmpty() ? QStringLiteral("Something went wrong") : message);
      co_return;
    }
    if (const auto token = renewedAccessToken(reply)) {
      storeRenewedToken(*token);
      // One repeat with the new token; a second renewal in its reply is stored and read as it is.
      if (!renewed) {
        logI(QStringLiteral("token expired calling with new token"));
        co_await fetchHistory(ticket, true);
        co_return;
      }
    }
    // A success reply with exactly this message counts as a fetch that worked: it clears an older
    // error and shows no toast.
    if (reply.value(QLatin1String("status")) == QJsonValue(QStringLiteral("success")) &&
        reply.value(QLatin1String("message")) == QJsonValue(QStringLiteral("No chat history found"))) {
      loadError.set(QString());
      isLoading.set(false);
      co_return;
    }
    // Parsed whole before any list changes, so a malformed reply leaves them as they were.
    const NewUserHistoryResponse parsed = NewUserHistoryResponse::fromJson(reply, raw.body);
    historyResponse.set(parsed);
    // Threads whose first prompt is empty or only white space are left out of the lists, and a
    // bucket holding nothing else disappears; historyResponse above keeps the reply unfiltered.
    const ChatGroups groups =
        filtered(parsed.response, [](const ChatItem& item) { return !item.firstMessage.trimmed().isEmpty(); });
    groupedChats.set(groups);
    if (!groups.isEmpty()) {
      QList<ChatItem> flat;
      for (const ChatGroup& g : groups) flat += g.items;
      chatItems.set(flat);
      allChatItems.set(flat);
      allGroupedChats = groups;
    }
    loadError.set(QString());
    isLoading.set(false);
  } catch (const std::exception& e) {
    // An outdated request stays silent when it fails too; otherwise its error would cover the
    // state of the newer one.
    if (!ticket.current()) co_return;
    logE(QStringLiteral("Exception ") + errorText(e));
    failed(QStringLiteral("Can't load this chat now"));
  }
}

// Writes without looking at the ticket, so callers must have checked that it is still current.
void ChatHistoryController::failed(const QString& message) {
  MyToast::myShowToast(message);
  loadError.set(message);
  isLoading.set(false);
}

// Only the search page's list is filtered: the history list (the shell's panels, the phone
// drawer) keeps every thread, so a search never hides the history elsewhere.
void ChatHistoryController::searchInChatHistory(const QString& query) {
  searchQuery.set(query);
  if (query.isEmpty()) {
    chatItems.set(allChatItems());
    return;
  }
  // Each search starts from the full list, not from the last result, so shortening "cats" to "cat"
  // brings rows back.
  const QString q = query.toLower();
  auto matches = [&q](const ChatItem& item) { return item.firstMessage.toLower().contains(q); };
  QList<ChatItem> flat;
  for (const ChatItem& item : allChatItems())
    if (matches(item)) flat.append(item);
  chatItems.set(flat);
}

QCoro::Task<> ChatHistoryController::callGetChatByChatIdApi(QString chatId) {
  // Emptied before any exit, so that after an empty id or a failed fetch a caller finds no turns
  // instead of those of the thread read before.
  historyMessages.clear();
  if (chatId.isEmpty()) co_return;
  // Turns null if the controller is deleted during the wait; it is tested after the wait, on
  // success and on failure, before a member is used.
  QPointer<ChatHistoryController> self(this);
  try {
    const GetChatByChatIdResponse thread = co_await ChatHistoryRepository::fetchChatById(chatId);
    if (!self) co_return;
    openedChat.set(thread);
    const QString threadId = thread.chatInfo ? thread.chatInfo->id : QString();
    // The turn's index is taken from the size of historyMessages, so rows have to be converted and
    // appended one at a time: the first gets 0, the second 1.
    for (const Datalist& row : thread.datalist) historyMessages.append(_processHtml(row, threadId));
  } catch (const std::exception& e) {
    if (!self) co_return;
    logE(QStringLiteral("Error in callGetChatByChatIdApi: ") + errorText(e) + QStringLiteral(" & Stacktrace: "));
    // Only a message: the page the user is on stays where it is.
    MyToast::myShowToast(QStringLiteral("Can't load this conversation"), 3);
  }
}

// Works on two forms of the same text: the cleaned one is the starting answer, the unescaped one
// is parsed as HTML to take the blocks out. Once the source block, the source list or the related
// section has been detached, the answer is the inner HTML of what remains. A row without an answer
// uses its prompt as the text.
MessageModelPtr ChatHistoryController::_processHtml(const Datalist& turn, const QString& threadId) const {
  const bool hasAnswer = turn.response && !turn.response->aiResponse.isEmpty();
  const QString source = hasAnswer ? turn.response->aiResponse : turn.search;
  const QString clean = chatIdCleanResponse(source).trimmed();
  QString answer = clean;
  QString sources, allSources, banner;
  try {
    QString work = unescapeC(source);
    static const QString listStart = QStringLiteral("<div class=\"source-link-list\">");
    static const QString listEnd = QStringLiteral("<div class=\"source-link-end\"></div>");
    const qsizetype a = work.indexOf(listStart);
    const qsizetype b = work.indexOf(listEnd);
    // Cut as text because the list's end is marked by a separate element. The cut includes that
    // marker, which is 35 characters long: with the list at 100 and the marker at 400, 335
    // characters go. Markers missing or in the wrong order leave the text whole.
    if (a >= 0 && b >= 0 && a < b) {
      allSources = work.mid(a, b + listEnd.size() - a);
      work.remove(a, b + listEnd.size() - a);
    }
    html::Document doc = html::Document::parse(work);
    html::Node* sourceBlock = doc.querySelector(QStringLiteral(".ai-source-link-block"));
    html::Node* sourceList = doc.querySelector(QStringLiteral(".source-link-list"));
    html::Node* ads = doc.querySelector(QStringLiteral(".ai-ads-block"));
    html::Node* related = doc.querySelector(QStringLiteral(".related-section-area"));
    html::Node* body = doc.body();
    // Removed nodes stay alive until the end, so that a block found inside another one that went
    // first can still be read.
    std::vector<std::unique_ptr<html::Node>> removed;
    auto detach = [&removed](html::Node* node) {
      // remove() hands over ownership and the vector keeps it, so the raw pointers found above
      // stay valid until the block ends. A node without a parent is already detached and is
      // skipped.
      if (node && node->parent()) removed.push_back(node->remove());
    };
    // The banner goes first, so that one nested in a source block or list is not repeated in the
    // HTML read from them afterwards.
    if (ads) {
      banner = ads->outerHtml();
      detach(ads);
    }
    if (sourceBlock) {
      sources = sourceBlock->outerHtml();
      detach(sourceBlock);
      answer = body ? body->innerHtml() : clean;
    }
    if (sourceList) {
      allSources = sourceList->outerHtml();
      detach(sourceList);
      if (body) answer = body->innerHtml();
    }
    if (related) {
      detach(related);
      if (body) answer = body->innerHtml();
    }
  } catch (const std::exception& e) {
    // A parse error does not lose the turn: it is still built below from whatever had been
    // gathered by then, at least the cleaned text.
    logE(QStringLiteral("HTML parse error: ") + errorText(e), errorText(e));
  }

  MessageModelOptions named;
  named.sourceHtml = sources;
  named.allsourceHtml = allSources;
  named.shoppingBannerHtml = banner;
  named.imageList = turn.images;
  named.mapList = turn.mapData;
  named.isDeepResearch = turn.isDeepResearch;
  named.deepResearchTitle = turn.deepResearchTitle;
  named.deepResearchDescription = turn.deepResearchDescription;
  named.isCanvas = turn.isCanvas;
  named.canvasTitle = turn.canvasTitle;
  named.canvasDescription = turn.canvasDescription;
  const int feedback = turn.feedbackType == QLatin1String("like")      ? MessageModel::kLiked
                       : turn.feedbackType == QLatin1String("dislike") ? MessageModel::kDisliked
                                                                       : MessageModel::kNoFeedback;
  return std::make_shared<MessageModel>(threadId, MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                        int(historyMessages.size()), feedback, answer, turn.search, UserType::bot,
                                        named);
}

QString ChatHistoryController::chatIdCleanResponse(const QString& text) {
  const QString trimmed = text.trimmed();
  // The brackets make a bare JSON string a document that QJsonDocument accepts. The size check
  // rejects text such as "a","b", which would parse as two items.
  const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(trimmed).toUtf8());
  if (doc.isArray() && doc.array().size() == 1 && doc.array().first().isString()) return doc.array().first().toString();
  // Reached when the text is not one JSON string. For example :"Hello", loses the colon and quote
  // in front and the quote and comma behind, leaving Hello.
  static const QRegularExpression leading(QStringLiteral("^[:\"]+"));
  static const QRegularExpression trailing(QStringLiteral("[\"\\s,]+$"));
  QString s = text;
  s.remove(leading);
  s.remove(trailing);
  s.replace(QStringLiteral("\\\""), QStringLiteral("\""));
  // The form with two backslashes must go before the one with a single backslash; the other way
  // round, the shorter match would leave a stray backslash behind.
  s.remove(QStringLiteral("\\\\n"));
  s.remove(QStringLiteral("\\n"));
  s.remove(QStringLiteral("\\\\"));
  return s.trimmed();
}

QCoro::Task<bool> ChatHistoryController::callDeleteChatByChatIdApi(QString chatId) {
  if (chatId.isEmpty()) co_return false;
  try {
    co_return co_await ChatHistoryRepository::deleteChatById(chatId);
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error in callDeleteChatByChatIdApi: ") + errorText(e) + QStringLiteral(" & Stacktrace: "));
  }
  // Reached only after an exception. A refusal has already returned false above, so this toast is
  // not added to one the repository showed.
  MyToast::myShowToast(QStringLiteral("Can't Delete this conversation"), 3);
  co_return false;
}

// The id is taken by value, as a reference could dangle once the coroutine is suspended.
QCoro::Task<std::optional<QJsonObject>> ChatHistoryController::setSharedContentApi(QString chatId) {
  co_return co_await thread_calls::shareRecord(std::move(chatId));
}

QCoro::Task<> ChatHistoryController::callDownloadPromptApi(QString response, QString prompt) {
  co_await thread_calls::downloadDocument(std::move(response), std::move(prompt), QStringLiteral("pdf"));
}
