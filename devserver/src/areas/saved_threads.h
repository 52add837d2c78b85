// Saved threads and sharing: a thread's content, its deletion, its share record and the hand-over
// of a guest's thread to the account that signs in. The threads are filed by the chat history.
#pragma once

#include "devserver/src/area.h"

namespace devserver {

class AnswerActionsArea;
class ChatHistoryArea;
class SpacesArea;

class SavedThreadsArea : public Area {
 public:
  SavedThreadsArea(Context& context, ChatHistoryArea& history, SpacesArea& spaces, AnswerActionsArea& answers)
      : Area(context), history_(history), spaces_(spaces), answers_(answers) {}
  void routes(Router& api) override;

 private:
  void chatContent(const Incoming& in, httplib::Response& res);
  void deleteChat(const Incoming& in, httplib::Response& res);
  void sharedContent(const Incoming& in, httplib::Response& res);
  void assignSessionChat(const Incoming& in, httplib::Response& res);

  ChatHistoryArea& history_;
  SpacesArea& spaces_;
  AnswerActionsArea& answers_;
};

}  // namespace devserver
