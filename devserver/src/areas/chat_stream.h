// The streamed answer of GET /search: a scenario file replayed chunk by chunk. The question is
// filed in the asker's thread, and in a space when one is named.
#pragma once

#include "devserver/src/area.h"
#include "devserver/src/scenario.h"

namespace devserver {

class ChatHistoryArea;
class SpacesArea;

class ChatStreamArea : public Area {
 public:
  ChatStreamArea(Context& context, ChatHistoryArea& history, SpacesArea& spaces)
      : Area(context), history_(history), spaces_(spaces) {}
  void routes(Router& api) override;

 private:
  void search(const Incoming& in, httplib::Response& res);
  bool play(const StreamPlan& plan, httplib::DataSink& sink);

  ChatHistoryArea& history_;
  SpacesArea& spaces_;
};

}  // namespace devserver
