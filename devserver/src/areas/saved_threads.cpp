// Saved threads and sharing: a thread's content, its deletion, its share record and the hand-over
// of a guest's thread to the account that signs in.
#include "devserver/src/server_impl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace devserver {

bool Server::Impl::threadExists(const std::string& id) {
  std::lock_guard lock(threads.mutex);
  return isThreadId(id) && !threads.deleted.count(id);
}

// Any well-formed thread id names a thread of two turns, until it is deleted.
void Server::Impl::chatContent(const Incoming& in, httplib::Response& res) {
  bool ok = false;
  const auto session = optionalSession(in, res, ok);
  if (!ok) return;
  const std::string id = in.request.queryValue("chatId");
  if (!threadExists(id)) {
    sendJson(res, 200, QJsonObject{{"success", false}, {"status", "error"}, {"message", "Chat not found"}});
    return;
  }
  const QString answer =
      QJsonDocument(QJsonObject{{"ai_response", "<p>A saved answer.</p>"}}).toJson(QJsonDocument::Compact);
  QJsonArray rows{QJsonObject{{"search", "What is a saved thread?"},
                              {"response", answer},
                              {"action", "search"},
                              {"timestamp", "2026-01-02T10:00:00Z"},
                              {"feedback_type", ""},
                              {"images", QJsonArray{}},
                              {"map_data", QJsonArray{}},
                              {"is_deepResearch", false},
                              {"is_canvas", false}},
                  QJsonObject{{"search", "And a second question?"},
                              {"response", QJsonObject{{"ai_response", "<p>A second answer.</p>"}}},
                              {"action", "search"},
                              {"timestamp", "2026-01-02T10:01:00Z"},
                              {"feedback_type", "like"},
                              {"images", QJsonArray{}},
                              {"map_data", QJsonArray{}},
                              {"is_deepResearch", "False"},
                              {"is_canvas", "True"},
                              {"canvas_title", "Canvas"},
                              {"canvas_description", "A canvas answer"}}};
  QJsonObject reply{{"success", true},
                    {"status", "success"},
                    {"message", "ok"},
                    {"chatInfo", QJsonObject{{"id", qs(id)},
                                             {"name", "What is a saved thread?"},
                                             {"created_at", "2026-01-02T10:00:00Z"},
                                             {"updated_at", "2026-01-02T10:01:00Z"},
                                             {"message_count", 2}}},
                    {"datalist", rows}};
  if (session) addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

void Server::Impl::deleteChat(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string id = in.request.queryValue("chatid");
  QJsonObject reply;
  {
    std::lock_guard lock(threads.mutex);
    if (isThreadId(id) && threads.deleted.insert(id).second) {
      reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "Chat deleted successfully"}};
    } else {
      reply = QJsonObject{{"success", false}, {"status", "error"}, {"message", "Chat not found"}};
    }
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// The share record: the public id of the thread (the thread id itself here).
void Server::Impl::sharedContent(const Incoming& in, httplib::Response& res) {
  bool ok = false;
  const auto session = optionalSession(in, res, ok);
  if (!ok) return;
  const std::string id = in.request.queryValue("chatId");
  QJsonObject reply = threadExists(id) ? QJsonObject{{"status", true}, {"message", "Shared"}, {"chatId", qs(id)}}
                                       : QJsonObject{{"status", false}, {"message", "Chat not found"}};
  if (session) addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// A multipart form with uid, sessionChatId and temp_sess_id, from a signed-in user.
void Server::Impl::assignSessionChat(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  QJsonObject reply;
  if (in.field("uid").empty() || !isThreadId(in.field("sessionChatId")) || in.field("temp_sess_id").empty()) {
    reply = QJsonObject{{"success", false}, {"message", "uid, sessionChatId and temp_sess_id are required"}};
  } else {
    reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "Chat saved to your account"}};
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

}  // namespace devserver
