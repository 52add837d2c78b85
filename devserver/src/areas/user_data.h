// The user's own data that belongs to no other area: the deletion of the whole chat history.
#pragma once

#include "devserver/src/area.h"

namespace devserver {

class ChatHistoryArea;

class UserDataArea : public Area {
 public:
  UserDataArea(Context& context, ChatHistoryArea& history) : Area(context), history_(history) {}
  void routes(Router& api) override;

 private:
  void deleteChatHistory(const Incoming& in, httplib::Response& res);

  struct Mine {
    int historyDeletions = 0;  // the times the whole history was deleted
  };
  PerUser<Mine> users;
  ChatHistoryArea& history_;
};

}  // namespace devserver
