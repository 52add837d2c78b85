// The user's own data that belongs to no other area: the deletion of the whole chat history.
#include "devserver/src/areas/user_data.h"

#include "devserver/src/areas/chat_history.h"

namespace devserver {

void UserDataArea::routes(Router& api) {
  api.on({"GET"}, "/app/delete_chat_history", Expect::queryOf({"uid"}).afterSession(), this,
         &UserDataArea::deleteChatHistory);
}

// Only the account's own uid may be named; the count of deletions is the user's state.
void UserDataArea::deleteChatHistory(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const auto account = sessions.findByEmail(session->email);
  const std::string uid = in.request.queryValue("uid");
  QJsonObject reply;
  if (!account || uid.empty() || uid != account->uid) {
    reply = QJsonObject{{"success", false}, {"message", "You can only delete your own chat history"}};
  } else {
    users.with(session->userKey(), [](Mine& mine) { ++mine.historyDeletions; });
    history_.forgetHistory(session->userKey());
    reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "Chat history deleted successfully"}};
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

}  // namespace devserver
