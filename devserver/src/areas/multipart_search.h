// POST app/search: the chat's question with an image tool or an attachment, as one multipart form,
// answered whole. The question is filed in the asker's thread, and in a space when one is named.
#pragma once

#include "devserver/src/area.h"

namespace devserver {

class ChatHistoryArea;
class SpacesArea;

class MultipartSearchArea : public Area {
 public:
  MultipartSearchArea(Context& context, ChatHistoryArea& history, SpacesArea& spaces)
      : Area(context), history_(history), spaces_(spaces) {}
  void routes(Router& api) override;

 private:
  void multipartSearch(const Incoming& in, httplib::Response& res);

  ChatHistoryArea& history_;
  SpacesArea& spaces_;
};

}  // namespace devserver
