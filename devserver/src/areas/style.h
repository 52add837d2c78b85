// The style questionnaire's endpoint: POST /app/redesignStyle, a multipart form of the answers in
// the men's or the women's keys with the photo as a file part. Every field is checked; the reply
// is a recommended look with products picked from the clothing types asked for. A signed-in
// user's latest answers are kept.
#pragma once

#include "devserver/src/area.h"

#include <map>
#include <string>

namespace devserver {

class StyleArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;

 private:
  void redesignStyle(const Incoming& in, httplib::Response& res);

  // The answers of the user's latest questionnaire, as sent (field name to value; the photo as
  // its file name and size), and how many were sent.
  struct Mine {
    std::map<std::string, std::string> answers;
    int requests = 0;
  };
  PerUser<Mine> users;
};

}  // namespace devserver
