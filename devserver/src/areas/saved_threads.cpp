// Saved threads and sharing: a thread's content, its deletion, its share record and the hand-over
// of a guest's thread to the account that signs in. The threads are filed by areas/chat_history.cpp.
#include "devserver/src/areas/saved_threads.h"

#include "devserver/src/areas/answer_actions.h"
#include "devserver/src/areas/chat_history.h"
#include "devserver/src/areas/spaces.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace devserver {

namespace {

QString isoTime(long long at) { return QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate); }

// The text of the first `tag` element of an answer's HTML, without markup; "" when there is none.
std::string firstText(const std::string& html, const std::string& tag) {
  const auto open = html.find("<" + tag);
  if (open == std::string::npos) return {};
  const auto start = html.find('>', open);
  const auto end = html.find("</" + tag, start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::string text;
  bool inTag = false;
  for (char c : html.substr(start + 1, end - start - 1)) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  if (text.size() > 160) {
    // Cut in place: GCC 12 warns falsely (-Warray-bounds) on a substring joined to a literal.
    text.resize(157);
    text += "...";
  }
  return text;
}

// A deep-research or canvas answer's card: its first heading as the title, its first paragraph as
// the description, the question when the answer has no heading.
std::pair<std::string, std::string> cardOf(const SavedTurn& turn) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(turn.response));
  const std::string html = doc.isObject() ? doc.object().value("ai_response").toString().toStdString() : turn.response;
  std::string title;
  for (const char* tag : {"h1", "h2", "h3"}) {
    title = firstText(html, tag);
    if (!title.empty()) break;
  }
  if (title.empty()) title = turn.prompt;
  return {title, firstText(html, "p")};
}

QJsonObject contentReply(const SavedThread& t) {
  QJsonArray rows;
  for (const SavedTurn& turn : t.turns) {
    QJsonObject row{{"search", qs(turn.prompt)},
                    {"action", "search"},
                    {"timestamp", isoTime(turn.at)},
                    {"feedback_type", qs(turn.feedback)},
                    {"images", QJsonDocument::fromJson(QByteArray::fromStdString(turn.images)).array()},
                    {"map_data", QJsonDocument::fromJson(QByteArray::fromStdString(turn.mapData)).array()},
                    {"is_deepResearch", turn.deepResearch},
                    {"is_canvas", turn.canvas ? QJsonValue("True") : QJsonValue(false)}};
    if (!turn.response.empty()) row.insert("response", qs(turn.response));
    if (turn.deepResearch || turn.canvas) {
      const auto [title, description] = cardOf(turn);
      const char* titleKey = turn.deepResearch ? "deep_research_title" : "canvas_title";
      const char* descriptionKey = turn.deepResearch ? "deep_research_description" : "canvas_description";
      row.insert(titleKey, qs(title));
      row.insert(descriptionKey, qs(description));
    }
    rows.append(row);
  }
  return QJsonObject{{"success", true},
                     {"status", "success"},
                     {"message", "ok"},
                     {"chatInfo", QJsonObject{{"id", qs(t.id)},
                                              {"name", qs(t.name)},
                                              {"created_at", isoTime(t.createdAt)},
                                              {"updated_at", isoTime(t.updatedAt)},
                                              {"message_count", static_cast<int>(t.turns.size())}}},
                     {"datalist", rows}};
}

QJsonObject chatNotFound() {
  return QJsonObject{{"success", false}, {"status", "error"}, {"message", "Chat not found"}};
}

}  // namespace

void SavedThreadsArea::routes(Router& api) {
  const Expect thread =
      Expect::queryOf({"key", "auth", "share", "uid", "chatId", "request_source"}).inOrder().afterSession();
  api.on({"GET"}, "/app/getchatcontent", thread, this, &SavedThreadsArea::chatContent);
  api.on({"GET"}, "/app/delete_user_chatid", Expect::queryOf({"uid", "chatid"}).inOrder().afterSession(), this,
         &SavedThreadsArea::deleteChat);
  api.on({"GET"}, "/setSharedContent", thread, this, &SavedThreadsArea::sharedContent);
  api.on({"POST"}, "/assignSessionChatToUser",
         Expect::multipart({"uid", "sessionChatId", "temp_sess_id"}).inOrder().afterSession(), this,
         &SavedThreadsArea::assignSessionChat);
}

// The thread with its turns, for its owner; a guest's thread for anyone who has its id.
void SavedThreadsArea::chatContent(const Incoming& in, httplib::Response& res) {
  bool ok = false;
  const auto session = optionalSession(in, res, ok);
  if (!ok) return;
  std::optional<SavedThread> found;
  {
    std::lock_guard lock(history_.threads.mutex);
    found = history_.threads.visible(in.request.queryValue("chatId"), session ? session->userKey() : std::string());
  }
  if (!found && session) found = spaces_.sharedThreadForMember(in.request.queryValue("chatId"), *session);
  // The reader's own like or dislike of each answer.
  if (found && session) {
    for (std::size_t i = 0; i < found->turns.size(); ++i) {
      const std::string mine = answers_.feedbackOf(session->userKey(), found->id, static_cast<long long>(i));
      if (!mine.empty()) found->turns[i].feedback = mine;
    }
  }
  QJsonObject reply = found ? contentReply(*found) : chatNotFound();
  if (session) addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

void SavedThreadsArea::deleteChat(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string id = in.request.queryValue("chatid");
  QJsonObject reply = chatNotFound();
  {
    std::lock_guard lock(history_.threads.mutex);
    const auto it = history_.threads.byId.find(id);
    const bool own = it != history_.threads.byId.end() && it->second.ownerKey == session->userKey();
    const bool sample =
        it == history_.threads.byId.end() && ThreadStore::isSampleId(id) && !history_.threads.deleted.count(id);
    if (own || sample) {
      if (own) history_.threads.byId.erase(it);
      history_.threads.deleted.insert(id);
      reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "Chat deleted successfully"}};
    }
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// The share record: the public id of the thread (the thread id itself here).
void SavedThreadsArea::sharedContent(const Incoming& in, httplib::Response& res) {
  bool ok = false;
  const auto session = optionalSession(in, res, ok);
  if (!ok) return;
  const std::string id = in.request.queryValue("chatId");
  bool found = false;
  {
    std::lock_guard lock(history_.threads.mutex);
    found = history_.threads.visible(id, session ? session->userKey() : std::string()).has_value();
  }
  QJsonObject reply = found ? QJsonObject{{"status", true}, {"message", "Shared"}, {"chatId", qs(id)}}
                            : QJsonObject{{"status", false}, {"message", "Chat not found"}};
  if (session) addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// A multipart form with uid, sessionChatId and temp_sess_id, from a signed-in user.
void SavedThreadsArea::assignSessionChat(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  QJsonObject reply;
  if (in.field("uid").empty() || !isThreadId(in.field("sessionChatId")) || in.field("temp_sess_id").empty()) {
    reply = QJsonObject{{"success", false}, {"message", "uid, sessionChatId and temp_sess_id are required"}};
  } else {
    // The guest's thread becomes the account's.
    std::lock_guard lock(history_.threads.mutex);
    const auto it = history_.threads.byId.find(in.field("sessionChatId"));
    if (it != history_.threads.byId.end() && it->second.ownerKey.empty()) it->second.ownerKey = session->userKey();
    reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "Chat saved to your account"}};
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

}  // namespace devserver
